#pragma once

#include <QByteArray>
#include <QString>

namespace quorvel {

// One shared record as it travels between the application and the sync store: its name
// (unique within the zone), its type and its payload bytes, with nothing of the store in
// it. Equal when all three are equal, the payload byte for byte.
struct SyncRecord {
    QString name;
    QString type;
    QByteArray payload;

    friend bool operator==(const SyncRecord &, const SyncRecord &) = default;
};

} // namespace quorvel
