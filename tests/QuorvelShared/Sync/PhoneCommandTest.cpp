/*
 * Checks the commands a phone writes for the computer: the text form of their actions, how old
 * they may get, and how they pass through SyncSchema::encode and decode. A helper builds them with
 * a fixed project and creation time, so a test varies just the action and the text. The tests
 * encode such a command, decode the bytes and compare the result with the object that was encoded.
 */
#include "QuorvelShared/Sync/PhoneCommand.h"
#include "QuorvelShared/Foundation/UuidText.h"
#include "QuorvelShared/Sync/SyncSchema.h"

#include "support/QStringPrinter.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace std::chrono_literals;

namespace {

const QUuid phoneCommandProject = *parseUuid(QStringLiteral("6f1c2d3e-4a5b-4c6d-8e7f-9a0b1c2d3e4f"));
const QDateTime phoneCommandWhen(QDate(2026, 5, 4), QTime(9, 30), Qt::UTC);

PhoneCommand phoneCommand(PhoneCommand::Action action, std::optional<QString> text = std::nullopt)
{
    // The id is random on each call, so a decoded command has to be compared with the object that
    // was encoded, not with a second one built alike.
    return PhoneCommand(QUuid::createUuid(), action, phoneCommandProject, std::nullopt, std::move(text), std::nullopt,
        std::nullopt, phoneCommandWhen);
}

} // namespace

TEST(PhoneCommand, ActionsThatWaitForTheComputerMayBeDaysOld)
{
    using Action = PhoneCommand::Action;
    struct Case {
        Action action;
        const char *raw;
        bool waits;
    };
    const Case cases[] = {
        {Action::start, "start", false},
        {Action::resume, "resume", false},
        {Action::send, "send", false},
        {Action::addTask, "addTask", true},
        {Action::taskChat, "taskChat", false},
        {Action::addReminder, "addReminder", true},
        {Action::reminderDone, "reminderDone", true},
        {Action::snoozeReminder, "snoozeReminder", true},
        {Action::sendReminder, "sendReminder", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(PhoneCommand::rawValue(c.action), c.raw);
        EXPECT_EQ(PhoneCommand::actionFromRawValue(c.raw), c.action) << c.raw;
        EXPECT_EQ(PhoneCommand::waitsForTheMac(c.action), c.waits) << c.raw;
        // 259200 s is three days (3 * 86400), 300 s is five minutes.
        EXPECT_EQ(phoneCommand(c.action).maxAge(), c.waits ? 259200s : 300s) << c.raw;

        // Every action's command reads back as written.
        const PhoneCommand command = phoneCommand(c.action, QStringLiteral("x"));
        const auto decoded = SyncSchema::decode<PhoneCommand>(SyncSchema::encode(command).valueOr(QByteArray()));
        // Ends the whole test on failure, because the next line reads the decoded value.
        ASSERT_TRUE(decoded.hasValue()) << c.raw;
        EXPECT_EQ(*decoded, command) << c.raw;
    }
    // Raw names are matched by case, and an unknown one gives no action instead of a default.
    EXPECT_EQ(PhoneCommand::actionFromRawValue("addtask"), std::nullopt);
    EXPECT_EQ(PhoneCommand::kMaxAge, 300s);
    EXPECT_EQ(PhoneCommand::maxTaskAge, 259200s);
    EXPECT_EQ(PhoneCommand::maxTextLength, 4000);
}

TEST(PhoneCommand, StoresWhatItIsGivenAndWritesOnlyWhatIsThere)
{
    const PhoneCommand start = phoneCommand(PhoneCommand::Action::start);
    EXPECT_EQ(start.formatVersion, 1);
    const QJsonObject written = QJsonDocument::fromJson(SyncSchema::encode(start).valueOr(QByteArray())).object();
    // The four optional values left empty write no key at all; keys() lists the rest sorted.
    EXPECT_EQ(written.keys(), QStringList({"action", "createdAt", "formatVersion", "id", "projectID"}));
    EXPECT_EQ(start.recordName(), SyncSchema::commandRecordName(start.id));

    // The length limit belongs to the desktop's checks, not to the record.
    const QString longMessage(5000, u'm');
    const PhoneCommand send = phoneCommand(PhoneCommand::Action::send, longMessage);
    EXPECT_EQ(send.text, longMessage);
    const auto decoded = SyncSchema::decode<PhoneCommand>(SyncSchema::encode(send).valueOr(QByteArray()));
    ASSERT_TRUE(decoded.hasValue());
    EXPECT_EQ(decoded->text, longMessage);

    // One second's difference in createdAt is enough to make two commands unequal.
    PhoneCommand later = send;
    later.createdAt = phoneCommandWhen.addSecs(1);
    EXPECT_NE(later, send);
}

TEST(PhoneCommand, ALaterFormatVersionStillDecodes)
{
    QJsonObject object = phoneCommand(PhoneCommand::Action::addTask, QStringLiteral("Ship it")).payload();
    // Version 2 with a null section stands for a newer sender: the number is kept, not refused,
    // and null reads as absent.
    object.insert("formatVersion", 2);
    object.insert("section", QJsonValue::Null);
    const auto decoded = SyncSchema::decode<PhoneCommand>(QJsonDocument(object).toJson());
    ASSERT_TRUE(decoded.hasValue()) << decoded.error().toStdString();
    EXPECT_EQ(decoded->formatVersion, 2);
    EXPECT_EQ(decoded->section, std::nullopt);
    EXPECT_EQ(decoded->text, "Ship it");
}
