#pragma once

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace quorvel {

// Runs `work` once, after the widget has been painted for the first time, so that the
// loads a page starts (Git, folder scans) never delay what the user sees first.
inline void afterFirstPaint(QWidget *widget, std::function<void()> work)
{
    class Watcher : public QObject {
    public:
        Watcher(QWidget *widget, std::function<void()> work) : QObject(widget), m_work(std::move(work))
        {
            widget->installEventFilter(this);
        }

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Paint) {
                watched->removeEventFilter(this);
                QTimer::singleShot(0, watched, [work = std::move(m_work)] { work(); });
                deleteLater();
            }
            return false;
        }

    private:
        std::function<void()> m_work;
    };
    new Watcher(widget, std::move(work));
}

} // namespace quorvel
