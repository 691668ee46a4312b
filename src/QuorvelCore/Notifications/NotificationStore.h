#pragma once

#include "QuorvelCore/Notifications/NotificationCenter.h"

#include <QByteArray>

#include <optional>

namespace quorvel {

// notifications.json: the requests waiting for their minute, kept between runs.
//   {"requests": [{"identifier", "title", "body", "thread", "category", "userInfo",
//                  "date": "YYYY-MM-DD", "time": "HH:mm"}, ...]}
QByteArray notificationRequestsJson(const QList<NotificationRequest> &requests);
// Nothing (with `error` saying why) when the text is not such a file; every request with a
// valid date and minute.
std::optional<QList<NotificationRequest>> readNotificationRequests(const QByteArray &bytes,
                                                                   QString *error = nullptr);

} // namespace quorvel
