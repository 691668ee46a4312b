#pragma once

#include "Quorvel/Chats/RunningChat.h"

#include <QWidget>

class QPainter;

namespace quorvel {

// The mark of a chat that runs now: a 7-pixel dot and one word ("Running", "Working",
// "Ready", "Needs you"), with a help text that says more. Never truncated; one element for
// assistive technologies, whose name is the word (the dot only repeats it). Drawn in one
// piece, so the chat lists' delegates can paint the same mark with `paint`. GUI thread.
class RunningLabel : public QWidget {
    Q_OBJECT
public:
    explicit RunningLabel(const RunningChat &running, QWidget *parent = nullptr);

    void setRunning(const RunningChat &running);
    const RunningChat &running() const { return m_running; }

    static QString word(const RunningChat &running);
    static QString help(const RunningChat &running);
    // The dot's colour: the agent's activity in a tab, the secondary colour elsewhere.
    static QColor dotColor(const RunningChat &running, const QPalette &palette);
    static QColor dotColor(const RunningChat &running, const QColor &secondary);

    // The mark's whole size in `font` (the caption font for the label).
    static QSize naturalSize(const RunningChat &running, const QFont &font);
    // Paints the mark at the top left of `rect`, centred vertically in it.
    static void paint(
        QPainter &painter, const QRect &rect, const RunningChat &running, const QFont &font, const QPalette &palette);
    // The same with the colour of the word and of the elsewhere dot given (a selected list
    // row draws them in its highlighted text colour).
    static void paint(
        QPainter &painter, const QRect &rect, const RunningChat &running, const QFont &font, const QColor &secondary);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void describe();

    RunningChat m_running;
};

} // namespace quorvel
