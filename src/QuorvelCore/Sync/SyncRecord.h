#pragma once

#include "QuorvelShared/Foundation/Expected.h"
#include "QuorvelShared/Sync/SyncSchema.h"

#include <QByteArray>
#include <QString>

namespace quorvel {

struct ClaudeAlert;
struct ClaudeSnapshot;
struct ProjectSnapshot;
struct SyncOverview;

// One shared record as it travels between the application and the sync store: its name
// (unique within the zone), its type and its payload bytes, with nothing of the store in
// it. Equal when all three are equal, the payload byte for byte.
//
// The builders encode a value under the name and type the schema gives it and pass an
// encoding failure on. Everything here is pure and may be called from any thread.
struct SyncRecord {
    QString name;
    QString type;
    QByteArray payload;

    friend bool operator==(const SyncRecord &, const SyncRecord &) = default;

    // The schema's values of the same names.
    static const QString &projectType();
    static const QString &overviewType();
    static const QString &overviewName();

    // A project or agent-session payload larger than SyncSchema::maxPayloadBytes is built
    // again with its texts cut to SyncSchema::cutTextBytes, so that one huge task or reply
    // cannot make the store refuse the record, and with it every later send.
    static Expected<SyncRecord, QString> project(const ProjectSnapshot &snapshot);
    static Expected<SyncRecord, QString> overview(const SyncOverview &overview);
    static Expected<SyncRecord, QString> claude(const ClaudeSnapshot &snapshot);
    // The same bound holds for an alert.
    static Expected<SyncRecord, QString> alert(const ClaudeAlert &alert);

    // SyncSchema::encode and SyncSchema::decode.
    template<typename Record> static Expected<QByteArray, QString> encode(const Record &record)
    {
        return SyncSchema::encode(record);
    }
    template<typename Record> static Expected<Record, QString> decode(const QByteArray &bytes)
    {
        return SyncSchema::decode<Record>(bytes);
    }
};

} // namespace quorvel
