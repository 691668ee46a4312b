// The yardstick of quorvel's start-up: a Qt Widgets main window of quorvel's size with
// nothing in it. It says when it was first painted, on the monotonic clock and in quorvel's
// words, and runs until it is ended.
#include <QApplication>
#include <QEvent>
#include <QMainWindow>

#include <cstdio>
#include <ctime>

namespace {

class Window : public QMainWindow {
protected:
    bool event(QEvent *event) override
    {
        const bool handled = QMainWindow::event(event);
        if (!m_painted && event->type() == QEvent::UpdateRequest) {
            m_painted = true;
            timespec now {};
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            std::fprintf(stderr, "quorvel: first paint at %lld ns\n",
                         static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
            std::fflush(stderr);
        }
        return handled;
    }

private:
    bool m_painted = false;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Window window;
    window.resize(1440, 900);
    window.show();
    return app.exec();
}
