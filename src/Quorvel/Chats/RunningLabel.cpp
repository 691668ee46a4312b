#include "Quorvel/Chats/RunningLabel.h"

namespace quorvel {

RunningLabel::RunningLabel(const RunningChat &running, QWidget *parent)
    : QWidget(parent), m_running(running)
{
}

void RunningLabel::setRunning(const RunningChat &running)
{
    m_running = running;
}

QString RunningLabel::word(const RunningChat &)
{
    return QStringLiteral("Running");
}

QString RunningLabel::help(const RunningChat &)
{
    return {};
}

} // namespace quorvel
