#pragma once

#include "Quorvel/Chats/RunningChat.h"

#include <QWidget>

namespace quorvel {

// The mark of a chat that runs now: a 7-pixel dot and one word ("Running", "Working",
// "Ready", "Needs you"), with a help text that says more. Never truncated; one element for
// assistive technologies. GUI thread.
class RunningLabel : public QWidget {
    Q_OBJECT
public:
    explicit RunningLabel(const RunningChat &running, QWidget *parent = nullptr);

    void setRunning(const RunningChat &running);
    const RunningChat &running() const { return m_running; }

    static QString word(const RunningChat &running);
    static QString help(const RunningChat &running);

private:
    RunningChat m_running;
};

} // namespace quorvel
