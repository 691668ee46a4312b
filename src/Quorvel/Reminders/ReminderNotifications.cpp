#include "Quorvel/Reminders/ReminderNotifications.h"

namespace quorvel {

ReminderNotifications::ReminderNotifications(QObject *parent)
    : QObject(parent)
{
}

void ReminderNotifications::setUp(Handler onDone, Handler onSnooze, Handler onSendToClaude, OpenHandler onOpen)
{
    m_onDone = std::move(onDone);
    m_onSnooze = std::move(onSnooze);
    m_onSendToClaude = std::move(onSendToClaude);
    m_onOpen = std::move(onOpen);
}

void ReminderNotifications::update(const QUuid &projectID, const QString &projectName,
                                   const QList<Reminder> &reminders)
{
    const bool changed = m_pending.value(projectID) != reminders || m_names.value(projectID) != projectName;
    if (reminders.isEmpty()) {
        m_pending.remove(projectID);
        m_names.remove(projectID);
    } else {
        m_pending.insert(projectID, reminders);
        m_names.insert(projectID, projectName);
    }
    if (changed)
        emit pendingChanged(projectID);
}

} // namespace quorvel
