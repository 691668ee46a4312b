/*
 * Keeps the notification centre's requests in step with the reminder lists it is handed, and
 * routes the answers back. update stores a list while the centre is not ready, or passes it to
 * updateNow, which compares the centre's own pending and delivered entries with the list and
 * changes what differs. Identifiers join the project's prefix and the reminder's key, so a pass
 * for one project leaves the others alone. An answer brings project and key back in its user info,
 * and handleAnswer picks the handler.
 */
#include "Quorvel/Reminders/ReminderNotifications.h"

#include "QuorvelCore/Notifications/NotificationCenter.h"
#include "QuorvelShared/Foundation/LocalTime.h"
#include "QuorvelShared/Foundation/UuidText.h"

#include <QHash>
#include <QSet>
#include <QTimeZone>

namespace quorvel {

namespace {

// updateNow also compares this text with pending requests, so new wording here replaces the ones
// already scheduled at the project's next update.
QString reminderNotificationBody(const Reminder &reminder)
{
    return (reminder.toClaude ? QStringLiteral("For Claude: ") : QStringLiteral("Reminder: ")) + reminder.text;
}

} // namespace

ReminderNotifications::ReminderNotifications(NotificationCenter *center, Clock now, QObject *parent)
    : QObject(parent), m_center(center), m_now(now ? std::move(now) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
{
    // With no centre nothing is connected, and the handlers are reached through direct calls of
    // handleAnswer only.
    if (!center)
        return;
    connect(center, &NotificationCenter::answered, this, &ReminderNotifications::answered);
    connect(center, &NotificationCenter::ready, this, &ReminderNotifications::centerReady);
}

NotificationCenter *ReminderNotifications::center() const
{
    // The QPointer turns null once the centre is destroyed, and usability is asked anew at each
    // call, so callers must not keep the result.
    return m_center && m_center->isUsable() ? m_center.data() : nullptr;
}

QString ReminderNotifications::prefix(const QUuid &projectID)
{
    return QStringLiteral("reminder-") + uuidText(projectID) + QLatin1Char('-');
}

void ReminderNotifications::setUp(Handler onDone, Handler onSnooze, Handler onSendToClaude, OpenHandler onOpen)
{
    // The handlers are stored before the centre is checked, so handleAnswer can use them without a
    // usable centre.
    m_onDone = std::move(onDone);
    m_onSnooze = std::move(onSnooze);
    m_onSendToClaude = std::move(onSendToClaude);
    m_onOpen = std::move(onOpen);
    NotificationCenter *usable = center();
    if (!usable)
        return;
    const NotificationAction done {QStringLiteral("done"), QStringLiteral("Done"), false};
    const NotificationAction snooze {QStringLiteral("snooze"), QStringLiteral("In 1 hour"), false};
    const NotificationAction send {QStringLiteral("send"), QStringLiteral("Send to Claude"), true};
    // These names are used again elsewhere: updateNow chooses the category by toClaude, and
    // handleAnswer compares the action identifiers. Change them together.
    usable->setCategories({{QStringLiteral("reminder"), {done, snooze}},
                           {QStringLiteral("reminder-claude"), {send, snooze, done}}});
}

void ReminderNotifications::update(const QUuid &projectID, const QString &projectName,
                                   const QList<Reminder> &reminders)
{
    if (!center())
        return;
    if (!m_center->isReady()) {
        // A project keeps its first place in the order while its list is replaced by the newest.
        // Updates for A, B and A again leave the order A, B, with A's second list.
        if (!m_deferred.contains(projectID))
            m_deferredOrder.append(projectID);
        m_deferred.insert(projectID, Deferred {projectName, reminders});
        return;
    }
    updateNow(projectID, projectName, reminders);
}

void ReminderNotifications::centerReady()
{
    // Both members are emptied before the loop, so an update that has to wait again fills fresh
    // containers and not the ones being walked.
    const QList<QUuid> order = std::exchange(m_deferredOrder, {});
    QHash<QUuid, Deferred> deferred = std::exchange(m_deferred, {});
    for (const QUuid &projectID : order) {
        const Deferred waiting = deferred.take(projectID);
        // Through update and not updateNow, so that the centre is checked again for each project.
        update(projectID, waiting.name, waiting.reminders);
    }
}

void ReminderNotifications::updateNow(const QUuid &projectID, const QString &projectName,
                                      const QList<Reminder> &reminders)
{
    NotificationCenter &center = *m_center;
    const QString prefix = ReminderNotifications::prefix(projectID);
    const QDateTime now = m_now();

    // Wanted: the upcoming reminders by identifier, the first of a shared key winning, in
    // list order. Known: every reminder of the list, past ones too.
    QHash<QString, qsizetype> wanted;
    // A QHash has no order of its own; this list lets the requests be added in list order.
    QList<QString> wantedOrder;
    QSet<QString> known;
    for (qsizetype i = 0; i < reminders.size(); ++i) {
        const QString identifier = prefix + reminders[i].key;
        known.insert(identifier);
        // Strictly later than now: a reminder due at this very moment is known but not wanted, so
        // it is no longer scheduled.
        if (reminders[i].date > now && !wanted.contains(identifier)) {
            wanted.insert(identifier, i);
            wantedOrder.append(identifier);
        }
    }
    if (!wanted.isEmpty() && !m_askedForPermission) {
        // Set before the call, so an update started from within it would not ask twice.
        m_askedForPermission = true;
        center.requestAuthorization();
    }

    // Pending requests that are not wanted, or whose body is not the one wanted now.
    QSet<QString> kept;
    QStringList stale;
    for (const NotificationRequest &request : center.pendingRequests(prefix)) {
        const auto found = wanted.constFind(request.identifier);
        if (found != wanted.cend() && request.body == reminderNotificationBody(reminders[*found]))
            kept.insert(request.identifier);
        else
            stale.append(request.identifier);
    }
    // A request whose body has changed is removed here and, not being in kept, added again below
    // under the same identifier.
    if (!stale.isEmpty())
        center.removePendingRequests(stale);

    QStringList unknown;
    // Measured against known, not wanted: the notification of a reminder that has come due stays
    // for as long as the reminder is in the list.
    for (const QString &identifier : center.deliveredIdentifiers(prefix))
        if (!known.contains(identifier))
            unknown.append(identifier);
    if (!unknown.isEmpty())
        center.removeDeliveredNotifications(unknown);

    const QTimeZone zone = userTimeZone();
    const QString projectText = uuidText(projectID);
    for (const QString &identifier : std::as_const(wantedOrder)) {
        if (kept.contains(identifier))
            continue;
        const Reminder &reminder = reminders[wanted.value(identifier)];
        // An invalid zone falls back to Qt's local time.
        const QDateTime local = zone.isValid() ? reminder.date.toTimeZone(zone) : reminder.date.toLocalTime();
        NotificationRequest request;
        request.identifier = identifier;
        request.title = projectName;
        request.body = reminderNotificationBody(reminder);
        request.threadIdentifier = projectText;
        request.categoryIdentifier = reminder.toClaude ? QStringLiteral("reminder-claude") : QStringLiteral("reminder");
        // handleAnswer reads both back and drops the answer unless both are strings.
        request.userInfo = {{QStringLiteral("projectID"), projectText}, {QStringLiteral("key"), reminder.key}};
        request.date = local.date();
        // The seconds are cut off: a reminder for 09:15:40 is requested for 09:15.
        request.time = QTime(local.time().hour(), local.time().minute());
        // One that is refused is tried again at the project's next update.
        center.add(request);
    }
}

void ReminderNotifications::answered(const NotificationAnswer &answer)
{
    handleAnswer(answer.actionIdentifier, answer.request.userInfo, answer.activationToken);
}

void ReminderNotifications::handleAnswer(const QString &actionIdentifier, const QJsonObject &userInfo,
                                         const QByteArray &activationToken)
{
    const QJsonValue projectValue = userInfo.value(QStringLiteral("projectID"));
    const QJsonValue keyValue = userInfo.value(QStringLiteral("key"));
    if (!projectValue.isString() || !keyValue.isString())
        return;
    const std::optional<QUuid> projectID = parseUuid(projectValue.toString());
    if (!projectID)
        return;
    const QString key = keyValue.toString();
    // The window is raised with the desktop's token, as for a second start.
    if (!activationToken.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", activationToken);
    // Each named action has its own branch, so one without a handler does nothing and does not
    // fall through to opening. Any other identifier opens the project.
    if (actionIdentifier == u"done") {
        if (m_onDone)
            m_onDone(*projectID, key);
    } else if (actionIdentifier == u"snooze") {
        if (m_onSnooze)
            m_onSnooze(*projectID, key);
    } else if (actionIdentifier == u"send") {
        if (m_onSendToClaude)
            m_onSendToClaude(*projectID, key);
    } else if (m_onOpen) {
        m_onOpen(*projectID);
    }
}

} // namespace quorvel
