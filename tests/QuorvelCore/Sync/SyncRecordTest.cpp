/*
 * Follows records from a snapshot or alert through the SyncRecord builders to a payload and back
 * through decode. The first test fixes names, types, payload bytes and the reporting of encoding
 * errors; the second feeds texts that are short in characters but huge in bytes and checks what
 * remains after cutting. The last goes the other way: a phone command with an out-of-range number
 * passes through PhoneCommandInbox::sort and PhoneCommandRules::decide, which must refuse it as
 * too new.
 */
#include "QuorvelCore/Sync/SyncRecord.h"

#include "QuorvelCore/Phone/PhoneCommandInbox.h"
#include "QuorvelCore/Phone/PhoneCommandRules.h"

#include "QuorvelShared/Foundation/UuidText.h"
#include "QuorvelShared/Sync/ClaudeAlert.h"
#include "QuorvelShared/Sync/ClaudeSnapshot.h"
#include "QuorvelShared/Sync/PhoneCommand.h"
#include "QuorvelShared/Sync/ProjectSnapshot.h"
#include "QuorvelShared/Sync/SyncOverview.h"

#include "support/QStringPrinter.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <limits>

using namespace quorvel;

namespace {

// Written in upper case on purpose for the checks below, which expect the record name in lower
// case. The result is dereferenced unchecked during static initialization, so the literal must
// stay one that parseUuid accepts.
const QUuid syncRecordProject = *parseUuid(QStringLiteral("6F1C2D3E-4A5B-4C6D-8E7F-9A0B1C2D3E4F"));
const QUuid syncRecordAlert = *parseUuid(QStringLiteral("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"));
// A fixed UTC time keeps the encoded payloads independent of the clock and time zone of the
// machine.
const QDateTime syncRecordWhen(QDate(2026, 5, 4), QTime(9, 30), Qt::UTC);

ProjectSnapshot syncRecordSnapshot()
{
    ProjectSnapshot snapshot;
    snapshot.id = syncRecordProject;
    snapshot.name = QStringLiteral("<b>Quorvel</b>");
    snapshot.updatedAt = syncRecordWhen;
    return snapshot;
}

ClaudeSnapshot syncRecordClaude(const QString &reply)
{
    return ClaudeSnapshot(QStringLiteral("Sess-1"), syncRecordProject, QStringLiteral("Title"),
        ClaudeSnapshot::State::ready, std::nullopt, reply, syncRecordWhen, CodingAgent::codex);
}

// One user-perceived character of many code points: a letter under `marks` accents.
QString syncRecordHeavyCharacter(qsizetype marks)
{
    // U+0301 takes two bytes in UTF-8, so 1,000 marks make 2,001 bytes that still count as one
    // character. This is how a text stays within a count limit while its size grows without bound.
    return QStringLiteral("e") + QString(marks, QChar(0x0301));
}

} // namespace

TEST(SyncRecord, BuildersNameTypeAndEncodeEachRecord)
{
    EXPECT_EQ(SyncRecord::projectType(), "Project");
    EXPECT_EQ(SyncRecord::overviewType(), "Overview");
    EXPECT_EQ(SyncRecord::overviewName(), "overview");

    const ProjectSnapshot project = syncRecordSnapshot();
    const SyncOverview overview(syncRecordWhen, {ProjectStatus::active}, 1, true, true, true, CodingAgent::claude);
    const ClaudeSnapshot claude = syncRecordClaude(QStringLiteral("Done"));
    const ClaudeAlert alert(syncRecordAlert, ClaudeAlert::Kind::done, syncRecordProject, QStringLiteral("P"),
        QStringLiteral("Sess-1"), QStringLiteral("All green"), syncRecordWhen, std::nullopt);
    // The expected payload comes from calling SyncSchema::encode directly, so a builder must pass
    // small records on unaltered. The expected names show that UUIDs are put in lower case while
    // the session id "Sess-1" keeps its capital.
    const struct Case {
        Expected<SyncRecord, QString> record;
        QString name;
        QString type;
        Expected<QByteArray, QString> payload;
    } cases[] = {
        {SyncRecord::project(project), "project-6f1c2d3e-4a5b-4c6d-8e7f-9a0b1c2d3e4f", "Project",
            SyncSchema::encode(project)},
        {SyncRecord::overview(overview), "overview", "Overview", SyncSchema::encode(overview)},
        {SyncRecord::claude(claude), "claude-Sess-1", "Claude", SyncSchema::encode(claude)},
        {SyncRecord::alert(alert), "alert-0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d", "Alert", SyncSchema::encode(alert)},
    };
    for (const Case &c : cases) {
        // Stops the test before the record is dereferenced, since a failed builder holds an error
        // instead.
        ASSERT_TRUE(c.record.hasValue()) << c.name.toStdString();
        EXPECT_EQ(c.record->name, c.name);
        EXPECT_EQ(c.record->type, c.type);
        EXPECT_EQ(c.record->payload, *c.payload);
    }
    // The default snapshot stands in when decoding fails, so a failure shows up as an inequality
    // rather than as access to a missing value.
    EXPECT_EQ(SyncRecord::decode<ProjectSnapshot>(cases[0].record->payload).valueOr(ProjectSnapshot()), project);

    // An encoding failure reaches the caller.
    ProjectSnapshot undated = project;
    // A null date cannot be encoded, and the error has to name the field at fault.
    undated.updatedAt = QDateTime();
    const Expected<SyncRecord, QString> failed = SyncRecord::project(undated);
    ASSERT_FALSE(failed.hasValue());
    EXPECT_TRUE(failed.error().contains("updatedAt")) << failed.error().toStdString();
    EXPECT_FALSE(
        SyncRecord::claude(ClaudeSnapshot(QStringLiteral("s"), syncRecordProject, std::nullopt,
                               ClaudeSnapshot::State::working, std::nullopt, std::nullopt, QDateTime(), std::nullopt))
            .hasValue());

    // Equal only byte for byte.
    SyncRecord other = *cases[0].record;
    // Replaces the byte before the last, leaving name, type and length alike, so only a comparison
    // of the payload bytes can tell the two apart. The byte must not already be '1' for this to
    // hold.
    other.payload[other.payload.size() - 2] = '1';
    EXPECT_FALSE(other == *cases[0].record);
}

TEST(SyncRecord, APayloadTooLargeIsBuiltAgainWithItsTextsCut)
{
    // Texts within every count limit that still make a payload over a megabyte: characters
    // of many code points.
    ProjectSnapshot crafted = syncRecordSnapshot();
    // Each task is a number, a space and one heavy character: "t0 e" and its accents come to
    // 80,004 bytes of UTF-8 but only four characters.
    for (int i = 0; i < ProjectSnapshot::maxTasksPerSection; ++i)
        crafted.now.append({QStringLiteral("t%1 ").arg(i) + syncRecordHeavyCharacter(40'000), false});
    crafted.reminders = QList<Reminder> {Reminder(syncRecordWhen, syncRecordHeavyCharacter(1000), false)};
    const Expected<SyncRecord, QString> project = SyncRecord::project(crafted);
    ASSERT_TRUE(project.hasValue()) << project.error().toStdString();
    EXPECT_LE(project->payload.size(), SyncSchema::maxPayloadBytes);
    const ProjectSnapshot read = SyncRecord::decode<ProjectSnapshot>(project->payload).valueOr(ProjectSnapshot());
    // The cut falls between characters, never inside one. The heavy character does not fit whole,
    // so it goes entirely and the ellipsis follows the "t0 " that did fit.
    EXPECT_EQ(read.now.first().text, QStringLiteral("t0 \u2026"));
    // Cutting the texts must leave a reminder's key as it was in the full snapshot.
    EXPECT_EQ(read.reminders->first().key, crafted.reminders->first().key);
    EXPECT_EQ(read.name, crafted.name);
    EXPECT_EQ(project->name, "project-6f1c2d3e-4a5b-4c6d-8e7f-9a0b1c2d3e4f");

    // A reply of 20,000 characters, each with twenty accents.
    QString reply;
    // Each character is one letter and twenty accents, 41 bytes, which makes 820,000 bytes in all.
    for (int i = 0; i < 20'000; ++i)
        reply += syncRecordHeavyCharacter(20);
    const Expected<SyncRecord, QString> claude = SyncRecord::claude(syncRecordClaude(reply));
    ASSERT_TRUE(claude.hasValue()) << claude.error().toStdString();
    EXPECT_LE(claude->payload.size(), SyncSchema::maxPayloadBytes);
    const ClaudeSnapshot readClaude = SyncRecord::decode<ClaudeSnapshot>(claude->payload).valueOr(ClaudeSnapshot());
    // The expectation uses the same cutting function and bound as the schema offers, so it follows
    // a change of the bound. The short title beside it comes through whole.
    EXPECT_EQ(readClaude.lastReply, SyncSchema::cutToUtf8Bytes(reply, SyncSchema::cutTextBytes));
    EXPECT_EQ(readClaude.title, "Title");
    EXPECT_EQ(claude->name, "claude-Sess-1");

    // An alert's project name of 200 characters, each with 2,000 accents.
    QString projectName;
    for (int i = 0; i < ClaudeAlert::maxProjectNameLength; ++i)
        projectName += syncRecordHeavyCharacter(2000);
    const ClaudeAlert heavyAlert(syncRecordAlert, ClaudeAlert::Kind::needsYou, syncRecordProject, projectName,
        std::nullopt, QStringLiteral("Allow?"), syncRecordWhen, std::nullopt);
    const Expected<SyncRecord, QString> alert = SyncRecord::alert(heavyAlert);
    ASSERT_TRUE(alert.hasValue()) << alert.error().toStdString();
    EXPECT_LE(alert->payload.size(), SyncSchema::maxPayloadBytes);
    const ClaudeAlert readAlert = SyncRecord::decode<ClaudeAlert>(alert->payload).valueOr(ClaudeAlert());
    // One character here takes 4,001 bytes, more than the cut leaves room for, so not even the
    // first survives and the ellipsis stands alone.
    EXPECT_EQ(readAlert.projectName, QStringLiteral("\u2026"));
    EXPECT_EQ(readAlert.text, "Allow?");

    // Below the bound nothing is cut.
    const QString longReply(ClaudeSnapshot::maxReplyLength, u'x');
    const Expected<SyncRecord, QString> plain = SyncRecord::claude(syncRecordClaude(longReply));
    EXPECT_EQ(SyncRecord::decode<ClaudeSnapshot>(plain->payload).valueOr(ClaudeSnapshot()).lastReply, longReply);
}

TEST(SyncRecord, ACommandBeyondWhatThisProgramHoldsIsRefusedAsANewerOne)
{
    const PhoneCommand command(*parseUuid(QStringLiteral("3C4D5E6F-7A8B-4C9D-8E0F-1A2B3C4D5E6F")),
        PhoneCommand::Action::addReminder, syncRecordProject, std::nullopt, QStringLiteral("Call back"), std::nullopt,
        syncRecordWhen.addDays(1), syncRecordWhen);
    // A valid command serves as the base; each case overwrites a single key in its own copy, so
    // the other fields stay readable.
    const QJsonObject written = command.payload();
    const struct {
        const char *what;
        QString key;
        // A double can hold numbers no int can. 4294967297 is 2^32 + 1, which would shrink to 1 if
        // it were simply cut to 32 bits and would then no longer look out of range.
        double value;
    } cases[] = {
        {"a format version beyond 32 bits", QStringLiteral("formatVersion"), 4294967297.0},
        {"a format version far below", QStringLiteral("formatVersion"), -1e20},
        {"a creation time beyond the calendar", QStringLiteral("createdAt"), 1e300},
        {"a reminder time before any calendar", QStringLiteral("date"), -1e300},
    };
    // The context allows commands, knows the project and sets the time to the moment of creation,
    // so that the refusal expected below stems from the version and not from one of these.
    PhoneCommandRules::Context context;
    context.isAllowed = true;
    context.now = syncRecordWhen;
    context.projectIDs = {syncRecordProject};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QJsonObject object = written;
        object.insert(c.key, c.value);
        const SyncRecord record {
            command.recordName(), SyncSchema::commandType(), QJsonDocument(object).toJson(QJsonDocument::Compact)};
        // The inbox hands it over rather than deleting it unread...
        const PhoneCommandInbox::Sorted sorted = PhoneCommandInbox::sort({record});
        // The record is listed for deletion and its command is handed over as well, so the caller
        // gets to act on it although the record goes.
        EXPECT_EQ(sorted.namesToDelete, QStringList {record.name});
        ASSERT_EQ(sorted.commands.size(), 1);
        const PhoneCommand &read = sorted.commands.first();
        // Every case ends at the largest int, also the negative version and the two impossible
        // dates: a number that cannot be held marks the whole command as newer, while its id and
        // text are still read.
        EXPECT_EQ(read.formatVersion, std::numeric_limits<int>::max());
        EXPECT_EQ(read.id, command.id);
        EXPECT_EQ(read.text, command.text);
        // ...and the rules refuse it, with the sentence the log shows.
        EXPECT_EQ(PhoneCommandRules::decide(read, context),
            PhoneCommandDecisionValue(
                PhoneCommandDecision::Refuse {QStringLiteral("This command needs a newer Quorvel on this computer.")}));
        // What it reads as is written and read again alike.
        const Expected<QByteArray, QString> again = SyncSchema::encode(read);
        // Encoding has to succeed even where the date was impossible, so decoding must have left
        // only values that can be written. The second reading then equals the first.
        ASSERT_TRUE(again.hasValue());
        EXPECT_EQ(SyncSchema::decode<PhoneCommand>(*again).valueOr(PhoneCommand()), read);
    }
}
