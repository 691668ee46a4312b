/*
 * Builds records by encoding a value and, if the payload is too large, encoding a shortened copy
 * in its place. The four builders share one template and differ in the type they pass and in how
 * they shorten the value. Encoding failures come back as the error text, without a record.
 */
#include "QuorvelCore/Sync/SyncRecord.h"

#include "QuorvelShared/Sync/ClaudeAlert.h"
#include "QuorvelShared/Sync/ClaudeSnapshot.h"
#include "QuorvelShared/Sync/ProjectSnapshot.h"
#include "QuorvelShared/Sync/SyncOverview.h"

#include <optional>

namespace quorvel {

namespace {

// Absent text stays absent instead of turning into an empty string.
std::optional<QString> syncRecordCut(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    return SyncSchema::cutToUtf8Bytes(*text, SyncSchema::cutTextBytes);
}

// The record of `value` under its own name; when its payload is too large, that of the value
// `cut` makes instead.
template<typename Value, typename Cut>
Expected<SyncRecord, QString> syncRecordMade(const Value &value, const QString &type, Cut cut)
{
    Expected<QByteArray, QString> payload = SyncSchema::encode(value);
    // A payload of exactly maxPayloadBytes stays uncut. A failed first encoding skips the cut, and
    // a failed second one replaces the first result, so the check below catches both.
    if (payload && payload->size() > SyncSchema::maxPayloadBytes)
        payload = SyncSchema::encode(cut(value));
    if (!payload)
        return unexpected(payload.error());
    // The name is taken from the uncut value, so shortening can't change which stored record this
    // one replaces.
    return SyncRecord {value.recordName(), type, std::move(payload).value()};
}

} // namespace

const QString &SyncRecord::projectType()
{
    static const QString type = SyncSchema::projectType();
    return type;
}

const QString &SyncRecord::overviewType()
{
    static const QString type = SyncSchema::overviewType();
    return type;
}

const QString &SyncRecord::overviewName()
{
    static const QString name = SyncSchema::overviewName();
    return name;
}

Expected<SyncRecord, QString> SyncRecord::project(const ProjectSnapshot &snapshot)
{
    return syncRecordMade(snapshot, projectType(),
        [](const ProjectSnapshot &large) { return large.withTextsCutTo(SyncSchema::cutTextBytes); });
}

Expected<SyncRecord, QString> SyncRecord::overview(const SyncOverview &overview)
{
    // An overview has no shortened form: its cut returns the same value.
    return syncRecordMade(overview, overviewType(), [](const SyncOverview &same) { return same; });
}

Expected<SyncRecord, QString> SyncRecord::claude(const ClaudeSnapshot &snapshot)
{
    // The session id names the record, so it stays whole.
    return syncRecordMade(snapshot, SyncSchema::claudeType(), [](ClaudeSnapshot large) {
        // `large` is a copy, so the caller's snapshot keeps its full texts.
        large.title = syncRecordCut(large.title);
        large.question = syncRecordCut(large.question);
        large.lastReply = syncRecordCut(large.lastReply);
        return large;
    });
}

Expected<SyncRecord, QString> SyncRecord::alert(const ClaudeAlert &alert)
{
    return syncRecordMade(alert, SyncSchema::alertType(), [](ClaudeAlert large) {
        large.projectName = SyncSchema::cutToUtf8Bytes(large.projectName, SyncSchema::cutTextBytes);
        large.text = syncRecordCut(large.text);
        return large;
    });
}

} // namespace quorvel
