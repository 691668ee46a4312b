#include "QuorvelCore/Notifications/NotificationStore.h"

#include "QuorvelShared/Foundation/StrictJson.h"

namespace quorvel {

namespace {

const QString notificationDateFormat = QStringLiteral("yyyy-MM-dd");
const QString notificationTimeFormat = QStringLiteral("HH:mm");

} // namespace

QByteArray notificationRequestsJson(const QList<NotificationRequest> &requests)
{
    QJsonArray list;
    for (const NotificationRequest &request : requests)
        list.append(QJsonObject {
            {QStringLiteral("identifier"), request.identifier},
            {QStringLiteral("title"), request.title},
            {QStringLiteral("body"), request.body},
            {QStringLiteral("thread"), request.threadIdentifier},
            {QStringLiteral("category"), request.categoryIdentifier},
            {QStringLiteral("userInfo"), request.userInfo},
            {QStringLiteral("date"), request.date.toString(notificationDateFormat)},
            {QStringLiteral("time"), request.time.toString(notificationTimeFormat)},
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
        if (!item.ok())
            break;
        request.date = QDate::fromString(date, notificationDateFormat);
        request.time = QTime::fromString(time, notificationTimeFormat);
        if (!request.date.isValid() || !request.time.isValid()) {
            item.fail(request.date.isValid() ? QStringLiteral("time") : QStringLiteral("date"),
                      QStringLiteral("expected a date and a minute"));
            break;
        }
        requests.append(std::move(request));
    }
    if (!reader.ok()) {
        if (error)
            *error = reader.error();
        return std::nullopt;
    }
    return requests;
}

} // namespace quorvel
