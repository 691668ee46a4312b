// The payload decoders of the records shared with the phone: any bytes either decode or fail
// with a reason, and a record that decodes writes bytes that decode to an equal record and
// write the same bytes again.
#include "support/FuzzTarget.h"

#include "QuorvelShared/Foundation/StrictJson.h"
#include "QuorvelShared/Sync/ClaudeAlert.h"
#include "QuorvelShared/Sync/ClaudeSnapshot.h"
#include "QuorvelShared/Sync/PhoneCommand.h"
#include "QuorvelShared/Sync/ProjectSnapshot.h"
#include "QuorvelShared/Sync/SyncOverview.h"
#include "QuorvelShared/Sync/SyncSchema.h"

using namespace quorvel;

namespace {

template<typename Record> void checkRoundTrip(const QByteArray &bytes)
{
    const Expected<Record, QString> decoded = SyncSchema::decode<Record>(bytes);
    if (!decoded) {
        FUZZ_CHECK(!decoded.error().isEmpty());
        return;
    }
    const Expected<QByteArray, QString> encoded = SyncSchema::encode(*decoded);
    FUZZ_CHECK(encoded.hasValue());
    const Expected<Record, QString> again = SyncSchema::decode<Record>(*encoded);
    FUZZ_CHECK(again.hasValue());
    FUZZ_CHECK(*again == *decoded);
    FUZZ_CHECK(SyncSchema::encode(*again).valueOr(QByteArray()) == *encoded);
    // The reading rule accepts the record under the name its own id gives.
    FUZZ_CHECK(SyncSchema::decodeNamed<Record>(decoded->recordName(), bytes).has_value());
}

// The nested record has no record name of its own; it is read out of its object.
void checkRecentSession(const QByteArray &bytes)
{
    const std::optional<QJsonObject> object = parseJsonObject(bytes);
    if (!object)
        return;
    JsonReader reader(*object);
    const ProjectSnapshot::RecentSession session = ProjectSnapshot::RecentSession::fromPayload(reader);
    if (!reader.ok())
        return;
    const Expected<QByteArray, QString> encoded = SyncSchema::encodeObject(session.payload());
    FUZZ_CHECK(encoded.hasValue());
    const std::optional<QJsonObject> again = parseJsonObject(*encoded);
    FUZZ_CHECK(again.has_value());
    JsonReader againReader(*again);
    FUZZ_CHECK(ProjectSnapshot::RecentSession::fromPayload(againReader) == session);
    FUZZ_CHECK(againReader.ok());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    checkRoundTrip<ClaudeSnapshot>(bytes);
    checkRoundTrip<ClaudeAlert>(bytes);
    checkRoundTrip<PhoneCommand>(bytes);
    checkRoundTrip<SyncOverview>(bytes);
    checkRoundTrip<ProjectSnapshot>(bytes);
    checkRecentSession(bytes);
    return 0;
}
