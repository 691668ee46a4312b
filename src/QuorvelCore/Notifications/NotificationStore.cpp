/*
 * Turns notification requests into JSON bytes and back. Writing makes one object per request
 * inside a "requests" array. Reading is all or nothing: the first bad entry ends the loop and the
 * caller gets no list at all. Both directions share the same key names and the same date and
 * minute forms, so a change on one side needs the same change on the other.
 */
#include "QuorvelCore/Notifications/NotificationStore.h"

#include "QuorvelShared/Foundation/StrictJson.h"

namespace quorvel {

namespace {

// ISO 8601 through Qt's fast paths (a format string builds a parser per call), held to
// exactly "YYYY-MM-DD" and "HH:mm".
QDate notificationStoreDate(const QString &text)
{
    // The length test turns away longer text, such as a date followed by a time, before Qt parses
    // it.
    return text.size() == 10 ? QDate::fromString(text, Qt::ISODate) : QDate();
}

QTime notificationStoreTime(const QString &text)
{
    // "07:30" passes, while "07:30:00" has eight characters and gives an invalid time.
    return text.size() == 5 ? QTime::fromString(text, Qt::ISODate) : QTime();
}

} // namespace

QByteArray notificationRequestsJson(const QList<NotificationRequest> &requests)
{
    QJsonArray list;
    // Seconds are cut off: 07:30:45 is written as "07:30". The date and time must be valid, since
    // an invalid one becomes empty text that the reader refuses together with the whole list.
    for (const NotificationRequest &request : requests)
        list.append(QJsonObject {
            {QStringLiteral("identifier"), request.identifier},
            {QStringLiteral("title"), request.title},
            {QStringLiteral("body"), request.body},
            {QStringLiteral("thread"), request.threadIdentifier},
            {QStringLiteral("category"), request.categoryIdentifier},
            {QStringLiteral("userInfo"), request.userInfo},
            {QStringLiteral("date"), request.date.toString(Qt::ISODate)},
            {QStringLiteral("time"), request.time.toString(Qt::ISODate).left(5)},
        });
    return compactJsonText(QJsonObject {{QStringLiteral("requests"), list}});
}

std::optional<QList<NotificationRequest>> readNotificationRequests(const QByteArray &bytes, QString *error)
{
    const std::optional<QJsonObject> object = parseJsonObject(bytes, error);
    if (!object)
        return std::nullopt;
    JsonReader reader(*object);
    QList<NotificationRequest> requests;
    for (JsonReader &item : reader.requiredObjectArray(QStringLiteral("requests"))) {
        NotificationRequest request;
        request.identifier = item.requiredString(QStringLiteral("identifier"));
        request.title = item.requiredString(QStringLiteral("title"));
        request.body = item.requiredString(QStringLiteral("body"));
        request.threadIdentifier = item.requiredString(QStringLiteral("thread"));
        request.categoryIdentifier = item.requiredString(QStringLiteral("category"));
        request.userInfo = item.requiredObject(QStringLiteral("userInfo")).object();
        const QString date = item.requiredString(QStringLiteral("date"));
        const QString time = item.requiredString(QStringLiteral("time"));
        // Checked before parsing, so fail() below is used only for text that is present but
        // malformed.
        if (!item.ok())
            break;
        request.date = notificationStoreDate(date);
        request.time = notificationStoreTime(time);
        if (!request.date.isValid() || !request.time.isValid()) {
            item.fail(request.date.isValid() ? QStringLiteral("time") : QStringLiteral("date"),
                      QStringLiteral("expected a date and a minute"));
            break;
        }
        requests.append(std::move(request));
    }
    // Requests read before the failure are dropped too.
    if (!reader.ok()) {
        if (error)
            *error = reader.error();
        return std::nullopt;
    }
    return requests;
}

} // namespace quorvel
