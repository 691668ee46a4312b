#pragma once

#include <QString>

namespace quorvel {

// The phone's subscription to new alert records: which records it watches and the notification
// each new one raises. A plain value; the store keeps it as one row under its id.
struct AlertSubscription {
    QString id;
    // The record type and zone it watches; every record of them matches.
    QString recordType;
    QString zoneName;
    // It fires only when a record is created, never when one is changed or deleted.
    bool firesOnCreate = true;
    bool firesOnUpdate = false;
    bool firesOnDelete = false;
    // The notification: no badge, no silent push, no record fields.
    QString title;
    QString body;
    QString soundName;
    // The receiving device may change the notification before showing it.
    bool mutableContent = true;

    friend bool operator==(const AlertSubscription &, const AlertSubscription &) = default;
};

} // namespace quorvel
