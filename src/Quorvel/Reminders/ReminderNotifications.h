#pragma once

#include "QuorvelShared/ProjectFile/Reminder.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QUuid>

#include <functional>

namespace quorvel {

// The reminders of every project's QUORVEL.md that are waiting to be shown as
// notifications. Each update brings a project's list in line with its file; an empty
// list withdraws the project's reminders. Showing them on the desktop is the
// notification service's, which reads what is kept here. GUI thread.
class ReminderNotifications : public QObject {
    Q_OBJECT
public:
    // What the user chose on a reminder's notification: its project and the reminder's key.
    using Handler = std::function<void(const QUuid &projectID, const QString &key)>;
    // The notification itself was clicked.
    using OpenHandler = std::function<void(const QUuid &projectID)>;

    explicit ReminderNotifications(QObject *parent = nullptr);

    // Stores the handlers of the answers, replacing earlier ones.
    void setUp(Handler onDone, Handler onSnooze, Handler onSendToClaude, OpenHandler onOpen);

    void update(const QUuid &projectID, const QString &projectName, const QList<Reminder> &reminders);

    // The reminders kept for a project (none when withdrawn).
    QList<Reminder> pending(const QUuid &projectID) const { return m_pending.value(projectID); }
    // Every project with reminders waiting.
    QList<QUuid> projects() const { return m_pending.keys(); }

signals:
    void pendingChanged(const QUuid &projectID);

private:
    Handler m_onDone;
    Handler m_onSnooze;
    Handler m_onSendToClaude;
    OpenHandler m_onOpen;
    QHash<QUuid, QList<Reminder>> m_pending;
    QHash<QUuid, QString> m_names;
};

} // namespace quorvel
