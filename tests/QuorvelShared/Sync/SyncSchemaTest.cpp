/*
 * Pins the JSON that sync records are stored as, together with the zone, type and record names
 * around it. Records built from the shared constants go through encoded(), and the bytes are
 * compared with literal text, run through a Python reference writer, or decoded again. Other tests
 * take valid bytes, change one thing in the parsed object and check whether decode refuses or
 * tolerates it. The last tests cover values that cannot be written and records found under the
 * wrong name. The shared constants do not change, so the tests need no set order.
 */
#include "QuorvelShared/Sync/SyncSchema.h"
#include "QuorvelShared/Foundation/UuidText.h"
#include "QuorvelShared/Sync/ClaudeAlert.h"
#include "QuorvelShared/Sync/ClaudeSnapshot.h"
#include "QuorvelShared/Sync/PhoneCommand.h"
#include "QuorvelShared/Sync/ProjectSnapshot.h"
#include "QuorvelShared/Sync/SyncOverview.h"

#include "support/PythonJson.h"
#include "support/QStringPrinter.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace quorvel;

namespace {

// One literal is in upper case and the other in lower case, so the expected names and payloads
// below show that the output case comes from the schema and not from the input. Both are
// dereferenced during static initialisation, so the text must stay a valid UUID.
const QUuid syncSchemaProject = *parseUuid(QStringLiteral("6F1C2D3E-4A5B-4C6D-8E7F-9A0B1C2D3E4F"));
const QUuid syncSchemaRecord = *parseUuid(QStringLiteral("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"));
// 799,579,800.25 seconds after 2001-01-01 UTC.
const QDateTime syncSchemaWhen(QDate(2026, 5, 4), QTime(9, 30, 0, 250), Qt::UTC);

// Uses EXPECT because an ASSERT macro needs a function that returns void. After a failed encode
// the caller goes on with empty bytes, so one fault may be reported more than once.
template<typename Record> QByteArray encoded(const Record &record)
{
    const Expected<QByteArray, QString> bytes = SyncSchema::encode(record);
    EXPECT_TRUE(bytes.hasValue()) << (bytes ? std::string() : bytes.error().toStdString());
    return bytes ? *bytes : QByteArray();
}

// ASSERT leaves only this helper; the calling test goes on with its next record.
template<typename Record> void expectRoundTrip(const Record &record)
{
    const QByteArray bytes = encoded(record);
    const Expected<Record, QString> decoded = SyncSchema::decode<Record>(bytes);
    ASSERT_TRUE(decoded.hasValue()) << decoded.error().toStdString() << " in " << bytes.toStdString();
    EXPECT_TRUE(*decoded == record) << bytes.toStdString();
    // Equality of records is not enough: writing the decoded record again must also give the same
    // bytes.
    EXPECT_EQ(encoded(*decoded), bytes);
}

// Fills every constructor argument, with a quote, a line break and characters beyond the 16-bit
// range in the texts. The tests on decoding start from this payload, so changing a value here also
// means changing the expected bytes and the "claude-sess-AB1" name below.
ClaudeSnapshot fullSnapshot()
{
    return ClaudeSnapshot(QStringLiteral("sess-AB1"), syncSchemaProject, QStringLiteral("Fix \"build\""),
        ClaudeSnapshot::State::needsYou, QStringLiteral("Allow rm -rf?\nReally"),
        QStringLiteral("Done \u2713 \U0001F44D\U0001F3FD"), syncSchemaWhen, CodingAgent::codex);
}

// The smallest command used here: session id, text, section and date are empty and must leave no
// key in the payload.
PhoneCommand startCommand()
{
    return PhoneCommand(syncSchemaRecord, PhoneCommand::Action::start, syncSchemaProject, std::nullopt, std::nullopt,
        std::nullopt, std::nullopt, syncSchemaWhen);
}

} // namespace

TEST(SyncSchema, NamesTheZoneTypesAndRecords)
{
    // The names are spelled out as literals, so that renaming one in the schema fails here instead
    // of silently pointing at other records.
    EXPECT_EQ(SyncSchema::zoneName(), "Quorvel");
    EXPECT_EQ(SyncSchema::payloadField(), "payload");
    const QStringList types {SyncSchema::projectType(), SyncSchema::overviewType(), SyncSchema::claudeType(),
        SyncSchema::commandType(), SyncSchema::alertType()};
    EXPECT_EQ(types, QStringList({"Project", "Overview", "Claude", "Command", "Alert"}));
    EXPECT_EQ(SyncSchema::overviewName(), "overview");

    // Lower case in names, upper case inside payloads; a session id keeps its case.
    EXPECT_EQ(SyncSchema::projectRecordName(syncSchemaProject), "project-6f1c2d3e-4a5b-4c6d-8e7f-9a0b1c2d3e4f");
    EXPECT_EQ(SyncSchema::commandRecordName(syncSchemaRecord), "command-0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
    EXPECT_EQ(SyncSchema::alertRecordName(syncSchemaRecord), "alert-0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
    // A session id is not parsed as a UUID, so its capitals must survive in the record name.
    EXPECT_EQ(SyncSchema::claudeRecordName("Sess-AB1"), "claude-Sess-AB1");
    EXPECT_EQ(SyncSchema::uuidValue(syncSchemaRecord).toString(), "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
}

TEST(SyncSchema, TheAlertSubscriptionFiresOnNewAlertsOfTheZoneOnly)
{
    // Two ids show that the id is passed through as given and that the other settings do not
    // depend on it.
    for (const QString &id : {SyncSchema::alertSubscriptionID(), QStringLiteral("check-1")}) {
        const AlertSubscription subscription = SyncSchema::alertSubscription(id);
        EXPECT_EQ(subscription.id, id);
        EXPECT_EQ(subscription.recordType, "Alert");
        EXPECT_EQ(subscription.zoneName, "Quorvel");
        EXPECT_TRUE(subscription.firesOnCreate);
        EXPECT_FALSE(subscription.firesOnUpdate);
        EXPECT_FALSE(subscription.firesOnDelete);
        EXPECT_EQ(subscription.title, ClaudeAlert::genericTitle());
        EXPECT_EQ(subscription.body, ClaudeAlert::genericBody());
        EXPECT_EQ(subscription.soundName, "default");
        EXPECT_TRUE(subscription.mutableContent);
    }
    EXPECT_EQ(SyncSchema::alertSubscriptionID(), "claude-alerts");
}

TEST(SyncSchema, WritesCanonicalBytes)
{
    // One second before 2000-12-31 00:00:00.500 is 2000-12-30 23:59:59.500, which lies 86400.5
    // seconds before 2001 and is written as -86400.5.
    ClaudeAlert alert(syncSchemaRecord, ClaudeAlert::Kind::done, syncSchemaProject, QStringLiteral("Quorvel"),
        std::nullopt, std::nullopt, QDateTime(QDate(2000, 12, 31), QTime(0, 0, 0, 500), Qt::UTC).addSecs(-1),
        std::nullopt);
    // Taking off 250 ms leaves a whole number of seconds, which must be written as 799579800 with
    // no decimal point. The id goes in as upper case and is expected in lower case.
    auto session = ProjectSnapshot::RecentSession::make(QStringLiteral("6F1C2D3E-4A5B-4C6D-8E7F-9A0B1C2D3E4F"),
        QStringLiteral("Tidy"), syncSchemaWhen.addMSecs(-250), CodingAgent::claude);
    ASSERT_TRUE(session);
    // Adding 3600 seconds moves the date from 799579800.25 to 799583400.25, while createdAt keeps
    // the first value.
    const PhoneCommand snooze(syncSchemaRecord, PhoneCommand::Action::snoozeReminder, syncSchemaProject,
        QStringLiteral("s"), QStringLiteral("Call Anna"), QStringLiteral("next"), syncSchemaWhen.addSecs(3600),
        syncSchemaWhen);
    struct Case {
        const char *name;
        QByteArray bytes;
        const char *expected;
    };
    const Case cases[] = {
        {"snapshot", encoded(fullSnapshot()),
            "{\"agent\":\"codex\",\"formatVersion\":1,\"id\":\"sess-AB1\",\"lastReply\":\"Done \u2713 "
            "\U0001F44D\U0001F3FD\","
            "\"projectID\":\"6F1C2D3E-4A5B-4C6D-8E7F-9A0B1C2D3E4F\",\"question\":\"Allow rm -rf?\\nReally\","
            "\"state\":\"needsYou\",\"title\":\"Fix \\\"build\\\"\",\"updatedAt\":799579800.25}"},
        // Absent fields leave no key; a date before 2001 is negative.
        {"alert", encoded(alert),
            "{\"createdAt\":-86400.5,\"formatVersion\":1,\"id\":\"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D\","
            "\"kind\":\"done\",\"projectID\":\"6F1C2D3E-4A5B-4C6D-8E7F-9A0B1C2D3E4F\",\"projectName\":\"Quorvel\"}"},
        {"start", encoded(startCommand()),
            "{\"action\":\"start\",\"createdAt\":799579800.25,\"formatVersion\":1,"
            "\"id\":\"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D\",\"projectID\":\"6F1C2D3E-4A5B-4C6D-8E7F-9A0B1C2D3E4F\"}"},
        {"snooze", encoded(snooze),
            "{\"action\":\"snoozeReminder\",\"createdAt\":799579800.25,\"date\":799583400.25,\"formatVersion\":1,"
            "\"id\":\"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D\",\"projectID\":\"6F1C2D3E-4A5B-4C6D-8E7F-9A0B1C2D3E4F\","
            "\"section\":\"next\",\"sessionID\":\"s\",\"text\":\"Call Anna\"}"},
        // Booleans that say no are written, not left out; a list keeps its order.
        {"overview",
            encoded(SyncOverview(syncSchemaWhen, {ProjectStatus::paused, ProjectStatus::active}, 3, false, false, false,
                CodingAgent::codex)),
            "{\"acceptsReminders\":false,\"acceptsTasks\":false,\"allowsCommands\":false,\"formatVersion\":1,"
            "\"projectCount\":3,\"sentAt\":799579800.25,\"startsAgent\":\"codex\",\"todayStatuses\":[\"paused\","
            "\"active\"]}"},
        {"bare overview",
            encoded(SyncOverview(syncSchemaWhen, {}, 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt)),
            "{\"formatVersion\":1,\"projectCount\":0,\"sentAt\":799579800.25,\"todayStatuses\":[]}"},
        // A nested record has no format version; its id stays lower case.
        {"session", SyncSchema::encodeObject(session->payload()).valueOr(QByteArray()),
            "{\"agent\":\"claude\",\"id\":\"6f1c2d3e-4a5b-4c6d-8e7f-9a0b1c2d3e4f\",\"lastActivityAt\":799579800,"
            "\"title\":\"Tidy\"}"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.bytes, QByteArray(c.expected)) << c.name;
        // The literal shows what the bytes are; this shows that the Python writer, given the same
        // JSON, agrees with them byte for byte.
        EXPECT_EQ(test::pythonCanonicalJson(c.bytes), c.bytes) << c.name;
    }
}

TEST(SyncSchema, EscapesOutsideTextAsTheReferenceWriterDoes)
{
    // Mixes markup, quotes, a backslash and a slash, since writers differ in which of these they
    // escape.
    QString hostile = QStringLiteral("<b>x</b> \"q\" \\ / \t\r\n\b\f");
    // Adds all 32 control characters, the null character included, so text handling that stops at
    // a zero would lose the rest.
    for (char16_t c = 0; c < 0x20; ++c)
        hostile += QChar(c);
    // Holds an accented letter both as one character and as a letter with a combining mark.
    // QString compares code units, so the round trip fails if either form is normalised into the
    // other. The line separators, the byte order mark and the joined emoji must come through
    // unchanged too.
    hostile
        += QStringLiteral("\u007f \u00e9 e\u0301 \u2028 \u2029 \ufeff \U0001F468\u200D\U0001F469 \U0001F44D\U0001F3FD");
    // The same text serves as id, title, question and last reply, so each of these fields goes
    // through the escaping.
    const ClaudeSnapshot snapshot(hostile, syncSchemaProject, hostile, ClaudeSnapshot::State::working, hostile, hostile,
        syncSchemaWhen, std::nullopt);
    const QByteArray bytes = encoded(snapshot);
    EXPECT_EQ(test::pythonCanonicalJson(bytes), bytes);
    expectRoundTrip(snapshot);
    // The same value always gives the same bytes.
    EXPECT_EQ(encoded(snapshot), bytes);
}

TEST(SyncSchema, RecordsReadBackEqual)
{
    expectRoundTrip(fullSnapshot());
    // One millisecond before 1970 is -978307200.001 seconds from 2001: a negative number with a
    // fraction that must still come back to the same millisecond.
    ClaudeSnapshot bare("s", syncSchemaProject, std::nullopt, ClaudeSnapshot::State::ready, std::nullopt, std::nullopt,
        QDateTime::fromMSecsSinceEpoch(-1, Qt::UTC), std::nullopt);
    expectRoundTrip(bare);
    expectRoundTrip(ClaudeAlert(syncSchemaRecord, ClaudeAlert::Kind::needsYou, syncSchemaProject, "P", "s1", "Allow?",
        syncSchemaWhen.addMSecs(7), CodingAgent::claude));
    expectRoundTrip(startCommand());
    // Most millisecond fractions have no exact binary form, so reading must round to the nearest
    // millisecond and not cut off. With 123, date is written as about 799579800.123 and createdAt
    // as about 0.123; with -4321, createdAt is about -4.321, on the other side of the reference
    // date.
    for (const qint64 msecs : {qint64(1), qint64(123), qint64(999), qint64(-4321)}) {
        PhoneCommand command = startCommand();
        command.date = QDateTime::fromMSecsSinceEpoch(1'777'887'000'000 + msecs, Qt::UTC);
        command.createdAt = QDateTime::fromMSecsSinceEpoch(978'307'200'000 + msecs, Qt::UTC);
        expectRoundTrip(command);
    }

    const auto session = ProjectSnapshot::RecentSession::make(uuidText(syncSchemaRecord), "Tidy", syncSchemaWhen, {});
    const QByteArray sessionBytes = SyncSchema::encodeObject(session->payload()).valueOr(QByteArray());
    // A nested session has no format version, so it is read through its own fromPayload and a
    // JsonReader instead of SyncSchema::decode.
    JsonReader reader(QJsonDocument::fromJson(sessionBytes).object());
    EXPECT_EQ(ProjectSnapshot::RecentSession::fromPayload(reader), *session);
    // The reader keeps the state of the whole read, so it is asked after fromPayload has taken its
    // fields.
    EXPECT_TRUE(reader.ok());
}

TEST(SyncSchema, DecodingIsStrictAboutRequiredFieldsAndKinds)
{
    // A valid payload of each top-level record and one change that makes it undecodable.
    const QByteArray snapshot = encoded(fullSnapshot());
    const QByteArray alert = encoded(ClaudeAlert(syncSchemaRecord, ClaudeAlert::Kind::done, syncSchemaProject, "P",
        std::nullopt, std::nullopt, syncSchemaWhen, std::nullopt));
    const QByteArray command = encoded(startCommand());
    // Parses the bytes afresh on each call, so changes never add up from one case to the next.
    // Undefined removes the key, whereas Null stays in the object as a value.
    const auto changed = [](const QByteArray &bytes, const QString &key, const QJsonValue &value) {
        QJsonObject object = QJsonDocument::fromJson(bytes).object();
        if (value.isUndefined())
            object.remove(key);
        else
            object.insert(key, value);
        return QJsonDocument(object).toJson(QJsonDocument::Compact);
    };
    // The record type is a template argument and must be known at compile time; this tag lets the
    // table pick one of the three decode calls at run time.
    enum Kind { snapshotKind, alertKind, commandKind };
    struct Case {
        const char *name;
        Kind kind;
        QByteArray bytes;
    };
    // Each row breaks one thing. "cut short" loses just the closing brace, and 1e300 is a valid
    // JSON number that no date can hold. Rows such as date, text, title and agent change optional
    // fields, which may be missing but may not have the wrong type.
    const Case cases[] = {
        {"empty bytes", commandKind, QByteArray()},
        {"not JSON", commandKind, "formatVersion: 1"},
        {"cut short", commandKind, command.left(command.size() - 1)},
        {"an array", commandKind, "[" + command + "]"},
        {"null", commandKind, "null"},
        {"no formatVersion", commandKind, changed(command, "formatVersion", QJsonValue::Undefined)},
        {"no createdAt", commandKind, changed(command, "createdAt", QJsonValue::Undefined)},
        {"null id", commandKind, changed(command, "id", QJsonValue::Null)},
        {"fractional formatVersion", commandKind, changed(command, "formatVersion", 1.5)},
        {"formatVersion as text", commandKind, changed(command, "formatVersion", "1")},
        {"unknown action", commandKind, changed(command, "action", "reboot")},
        {"action in another case", commandKind, changed(command, "action", "Start")},
        {"action as a number", commandKind, changed(command, "action", 0)},
        {"projectID with braces", commandKind, changed(command, "projectID", "{6f1c2d3e-4a5b-4c6d-8e7f-9a0b1c2d3e4f}")},
        {"projectID not a UUID", commandKind, changed(command, "projectID", "6f1c2d3e")},
        {"date as ISO text", commandKind, changed(command, "date", "2026-05-04T09:30:00Z")},
        {"text as a number", commandKind, changed(command, "text", 3)},
        {"unknown state", snapshotKind, changed(snapshot, "state", "sleeping")},
        {"session id as a number", snapshotKind, changed(snapshot, "id", 7)},
        {"agent as a number", snapshotKind, changed(snapshot, "agent", 1)},
        {"null updatedAt", snapshotKind, changed(snapshot, "updatedAt", QJsonValue::Null)},
        {"title as an object", snapshotKind, changed(snapshot, "title", QJsonObject())},
        {"date beyond any calendar", snapshotKind, changed(snapshot, "updatedAt", 1e300)},
        {"unknown kind", alertKind, changed(alert, "kind", "info")},
        {"no projectName", alertKind, changed(alert, "projectName", QJsonValue::Undefined)},
        {"agent as true", alertKind, changed(alert, "agent", true)},
    };
    for (const Case &c : cases) {
        // Stays empty when a decode succeeds, so the check after the switch demands both a failure
        // and a message that explains it.
        QString error;
        switch (c.kind) {
        case snapshotKind:
            if (const auto decoded = SyncSchema::decode<ClaudeSnapshot>(c.bytes); !decoded)
                error = decoded.error();
            break;
        case alertKind:
            if (const auto decoded = SyncSchema::decode<ClaudeAlert>(c.bytes); !decoded)
                error = decoded.error();
            break;
        case commandKind:
            if (const auto decoded = SyncSchema::decode<PhoneCommand>(c.bytes); !decoded)
                error = decoded.error();
            break;
        }
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
}

// One object is changed step by step, so the order matters: decoded is taken before the version
// loop and keeps the values set up to that point.
TEST(SyncSchema, DecodingToleratesWhatLaterVersionsAndOtherWritersMayAdd)
{
    QJsonObject object = QJsonDocument::fromJson(encoded(fullSnapshot())).object();
    object.insert("formatVersion", 2);
    object.insert("mood", "curious");
    object.insert("question", QJsonValue::Null);
    // An unknown agent name reads as claude, not as an empty field; only a missing key leaves the
    // field empty, as the end of this test shows.
    object.insert("agent", "gemini");
    object.insert("projectID", "6f1c2d3e-4a5b-4c6d-8e7f-9a0b1c2d3e4f");
    object.insert("title", QString(500, u't'));
    // toJson() without an argument writes indented text, so the reader must also accept whitespace
    // that the canonical form does not have.
    const auto decoded = SyncSchema::decode<ClaudeSnapshot>(QJsonDocument(object).toJson());
    ASSERT_TRUE(decoded.hasValue()) << decoded.error().toStdString();
    EXPECT_EQ(decoded->formatVersion, 2);
    // A version beyond an int reads as the largest one.
    for (const double huge : {4294967297.0, -4294967297.0, 1e30}) {
        object.insert("formatVersion", huge);
        // 4294967297 is 2^32 + 1, which would become 1 if it were simply narrowed to 32 bits and
        // so pass for a known version. The negative value must give the largest int as well.
        const auto beyond = SyncSchema::decode<ClaudeSnapshot>(QJsonDocument(object).toJson());
        ASSERT_TRUE(beyond.hasValue()) << huge;
        EXPECT_EQ(beyond->formatVersion, std::numeric_limits<int>::max()) << huge;
    }
    // Puts back an ordinary version, because the same object is decoded once more below.
    object.insert("formatVersion", 2);
    EXPECT_EQ(decoded->question, std::nullopt);
    EXPECT_EQ(decoded->agent, CodingAgent::claude);
    EXPECT_EQ(decoded->projectID, syncSchemaProject);
    // Decoding keeps what it finds: no cut.
    EXPECT_EQ(decoded->title, QString(500, u't'));

    object.remove("agent");
    const auto withoutAgent = SyncSchema::decode<ClaudeSnapshot>(QJsonDocument(object).toJson());
    ASSERT_TRUE(withoutAgent.hasValue());
    // The field reports what the payload said, and codingAgent() supplies the default on top of
    // it.
    EXPECT_EQ(withoutAgent->agent, std::nullopt);
    EXPECT_EQ(withoutAgent->codingAgent(), CodingAgent::claude);
}

TEST(SyncSchema, RefusesToWriteWhatJsonCannotHold)
{
    ClaudeSnapshot snapshot = fullSnapshot();
    // An invalid date has no number of seconds, so the encode must fail and name the field instead
    // of writing a made-up value.
    snapshot.updatedAt = QDateTime();
    const Expected<QByteArray, QString> bytes = SyncSchema::encode(snapshot);
    ASSERT_FALSE(bytes.hasValue());
    EXPECT_TRUE(bytes.error().startsWith("updatedAt:")) << bytes.error().toStdString();

    // JSON has no form for NaN, and Qt's own writer would turn it into null. The bad value sits
    // inside an object in a list, to show that the check reaches nested values.
    QJsonObject nested {{"list", QJsonArray {1, QJsonObject {{"x", std::nan("")}}}}};
    const Expected<QByteArray, QString> inner = SyncSchema::encodeObject(nested);
    ASSERT_FALSE(inner.hasValue());
    // The error gives the path to the value, with list positions counted from zero: [1] is the
    // second element.
    EXPECT_TRUE(inner.error().startsWith("list[1].x:")) << inner.error().toStdString();
}

// The record name is worked out again from the decoded payload and must match exactly, so a valid
// payload under another name is refused.
TEST(SyncSchema, ReadersAcceptARecordOnlyUnderTheNameItsPayloadGives)
{
    const QByteArray command = encoded(startCommand());
    const QString upper = QStringLiteral("command-0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
    struct Case {
        QString name;
        bool accepted;
    };
    // The refused names differ in letter case, in the UUID, in the type prefix or by one trailing
    // space; the payload is the same each time.
    const Case cases[] = {
        {SyncSchema::commandRecordName(syncSchemaRecord), true},
        {upper, false},
        {SyncSchema::commandRecordName(syncSchemaProject), false},
        {SyncSchema::alertRecordName(syncSchemaRecord), false},
        {"command-0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d ", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SyncSchema::decodeNamed<PhoneCommand>(c.name, command).has_value(), c.accepted)
            << c.name.toStdString();
    // A correct name does not help when the payload itself cannot be decoded.
    EXPECT_FALSE(SyncSchema::decodeNamed<PhoneCommand>(SyncSchema::commandRecordName(syncSchemaRecord), "{}"));

    const QByteArray snapshot = encoded(fullSnapshot());
    EXPECT_TRUE(SyncSchema::decodeNamed<ClaudeSnapshot>("claude-sess-AB1", snapshot));
    // Session ids keep their case, so "ab1" and "AB1" are different sessions.
    EXPECT_FALSE(SyncSchema::decodeNamed<ClaudeSnapshot>("claude-sess-ab1", snapshot));

    const QByteArray overview
        = encoded(SyncOverview(syncSchemaWhen, {}, 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt));
    // An overview carries no id, so its one fixed name is all there is to compare, again by exact
    // case.
    EXPECT_TRUE(SyncSchema::decodeNamed<SyncOverview>("overview", overview));
    EXPECT_FALSE(SyncSchema::decodeNamed<SyncOverview>("Overview", overview));
}
