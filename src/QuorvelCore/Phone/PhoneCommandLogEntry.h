#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

namespace quorvel {

// One command from the sync folder as the Sync page's log shows it: what it asked for, what
// this computer did (or why it did nothing), and when.
struct PhoneCommandLogEntry {
    QUuid id;
    QDateTime date;
    // What was asked for: a prefix by action and the project's name.
    QString summary;
    QString outcome;
    // Carried out or queued; false for a refusal or a failure.
    bool ran = false;

    friend bool operator==(const PhoneCommandLogEntry &, const PhoneCommandLogEntry &) = default;
};

} // namespace quorvel
