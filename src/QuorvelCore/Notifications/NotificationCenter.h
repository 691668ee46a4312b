#pragma once

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTime>

namespace quorvel {

// A button on a notification: its identifier comes back with the answer.
struct NotificationAction {
    QString identifier;
    QString title;
    // Choosing it brings the application to the front.
    bool foreground = false;

    bool operator==(const NotificationAction &) const = default;
};

// A named set of actions that a request refers to by its identifier.
struct NotificationCategory {
    QString identifier;
    QList<NotificationAction> actions;

    bool operator==(const NotificationCategory &) const = default;
};

// A notification to show once, at a minute of the user's calendar.
struct NotificationRequest {
    QString identifier;
    QString title;
    QString body;
    // Groups a sender's notifications; kept, though the desktop groups by application.
    QString threadIdentifier;
    QString categoryIdentifier;
    // Comes back with an answer as it was given.
    QJsonObject userInfo;
    // The trigger: the local date and the minute (seconds are zero) in the user's time
    // zone at the moment it comes due.
    QDate date;
    QTime time;

    bool operator==(const NotificationRequest &) const = default;
};

// The user's answer to a shown notification.
struct NotificationAnswer {
    NotificationRequest request;
    // An action's identifier, or "default" for a click on the notification itself.
    QString actionIdentifier;
    // The desktop's activation token that came with the answer (empty when none).
    QByteArray activationToken;
};

// The desktop's notifications as the reminders see them: requests waiting for their
// minute, notifications already delivered, and the answers to them. Every operation
// runs whole before it returns. GUI thread.
class NotificationCenter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Whether anything can be shown at all; an unusable centre keeps nothing.
    virtual bool isUsable() const = 0;
    // Whether the stored requests have been read and the desktop may be reached; a
    // change comes with `ready`.
    virtual bool isReady() const = 0;

    // The categories of actions, replacing earlier ones.
    virtual void setCategories(const QList<NotificationCategory> &categories) = 0;
    // Asks for permission to show alerts and play sounds; the answer is not reported.
    virtual void requestAuthorization() = 0;

    // The requests not yet due whose identifiers begin with `prefix` (all for an empty one).
    virtual QList<NotificationRequest> pendingRequests(const QString &prefix = {}) const = 0;
    virtual void removePendingRequests(const QStringList &identifiers) = 0;
    // The identifiers of the delivered notifications that begin with `prefix`.
    virtual QStringList deliveredIdentifiers(const QString &prefix = {}) const = 0;
    // Withdraws delivered notifications from the screen and forgets them.
    virtual void removeDeliveredNotifications(const QStringList &identifiers) = 0;
    // Adds a request, replacing one of the same identifier; false when it was refused.
    virtual bool add(const NotificationRequest &request) = 0;

signals:
    void ready();
    void answered(const quorvel::NotificationAnswer &answer);
};

} // namespace quorvel

Q_DECLARE_METATYPE(quorvel::NotificationAnswer)
