// The command inbox's sorting of a batch of records: no command whose record name is not the
// one its own id gives ever comes out, every Command record's name (and no other) is to be
// deleted, in batch order, and the commands come out by creation time.
//
// Input: records one after another, each a choice byte and its payload up to a NUL. The
// choice byte's low two bits pick the name (0 the name the payload's id gives, 1 that name
// in upper case, 2 another command's name, 3 the next NUL-ended part as it is), bit 4 makes
// the record a Project record instead of a Command record.
#include "support/FuzzTarget.h"

#include "QuorvelCore/Phone/PhoneCommandInbox.h"
#include "QuorvelShared/Sync/PhoneCommand.h"
#include "QuorvelShared/Sync/SyncSchema.h"

#include <QUuid>

using namespace quorvel;

namespace {

const QUuid phoneCommandSortOther = QUuid::fromString(QStringLiteral("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"));

QString phoneCommandSortOwnName(const QByteArray &payload)
{
    const Expected<PhoneCommand, QString> command = SyncSchema::decode<PhoneCommand>(payload);
    return command ? command->recordName() : SyncSchema::commandRecordName(phoneCommandSortOther);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::FuzzInput input(data, size);
    QList<SyncRecord> records;
    while (!input.atEnd() && records.size() < 64) {
        const uint8_t choice = input.byte();
        const QByteArray payload = input.part();
        QString name;
        switch (choice & 3) {
        case 0:
            name = phoneCommandSortOwnName(payload);
            break;
        case 1:
            name = phoneCommandSortOwnName(payload).toUpper();
            break;
        case 2:
            name = SyncSchema::commandRecordName(phoneCommandSortOther);
            break;
        default:
            name = input.textPart();
            break;
        }
        const QString type = (choice & 0x10) ? SyncSchema::projectType() : SyncSchema::commandType();
        records.append({name, type, payload});
    }

    const PhoneCommandInbox::Sorted sorted = PhoneCommandInbox::sort(records);

    QStringList commandNames;
    qsizetype readable = 0;
    for (const SyncRecord &record : records) {
        if (record.type != SyncSchema::commandType())
            continue;
        commandNames.append(record.name);
        if (SyncSchema::decodeNamed<PhoneCommand>(record.name, record.payload))
            ++readable;
    }
    FUZZ_CHECK(sorted.namesToDelete == commandNames);
    FUZZ_CHECK(sorted.commands.size() == readable);

    for (qsizetype i = 0; i < sorted.commands.size(); ++i) {
        const PhoneCommand &command = sorted.commands[i];
        if (i > 0)
            FUZZ_CHECK(!(command.createdAt < sorted.commands[i - 1].createdAt));
        // It came from a Command record named after its own id that decodes to it.
        bool found = false;
        for (const SyncRecord &record : records) {
            if (record.type != SyncSchema::commandType() || record.name != SyncSchema::commandRecordName(command.id))
                continue;
            const Expected<PhoneCommand, QString> decoded = SyncSchema::decode<PhoneCommand>(record.payload);
            found = found || (decoded && *decoded == command);
        }
        FUZZ_CHECK(found);
    }
    return 0;
}
