#pragma once

#include "QuorvelShared/ProjectFile/Reminder.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <functional>

namespace quorvel {

class NotificationCenter;
struct NotificationAnswer;

// Turns the reminders of each project's QUORVEL.md into notifications of the desktop, with
// the actions Done, In 1 hour and Send to Claude, and hands the user's answers to the
// handlers. It keeps no list of reminders: each update brings the centre's requests of one
// project in line with the list it is given. GUI thread.
class ReminderNotifications : public QObject {
    Q_OBJECT
public:
    // What the user chose on a reminder's notification: its project and the reminder's key.
    using Handler = std::function<void(const QUuid &projectID, const QString &key)>;
    // The notification itself was clicked.
    using OpenHandler = std::function<void(const QUuid &projectID)>;
    using Clock = std::function<QDateTime()>;

    // Without a centre, or with one that is not usable, nothing is scheduled.
    explicit ReminderNotifications(NotificationCenter *center = nullptr, Clock now = {}, QObject *parent = nullptr);

    // Stores the handlers of the answers, replacing earlier ones, and with a usable centre
    // registers the categories "reminder" and "reminder-claude".
    void setUp(Handler onDone, Handler onSnooze, Handler onSendToClaude, OpenHandler onOpen);

    // Brings the project's pending and delivered notifications in line with `reminders`.
    // Before the centre is ready the last list of each project waits for it.
    void update(const QUuid &projectID, const QString &projectName, const QList<Reminder> &reminders);

    // Acts on an answer as if it came from the centre: the action's identifier and the
    // answered request's user info.
    void handleAnswer(const QString &actionIdentifier, const QJsonObject &userInfo,
                      const QByteArray &activationToken = {});

    // Whether this run asked the centre for permission (once, at the first update with an
    // upcoming reminder).
    bool askedForPermission() const { return m_askedForPermission; }
    NotificationCenter *center() const;

    // "reminder-" + the project's id in upper case + "-".
    static QString prefix(const QUuid &projectID);

private:
    struct Deferred {
        QString name;
        QList<Reminder> reminders;
    };

    void updateNow(const QUuid &projectID, const QString &projectName, const QList<Reminder> &reminders);
    void answered(const NotificationAnswer &answer);
    void centerReady();

    QPointer<NotificationCenter> m_center;
    Clock m_now;
    Handler m_onDone;
    Handler m_onSnooze;
    Handler m_onSendToClaude;
    OpenHandler m_onOpen;
    bool m_askedForPermission = false;
    QList<QUuid> m_deferredOrder;
    QHash<QUuid, Deferred> m_deferred;
};

} // namespace quorvel
