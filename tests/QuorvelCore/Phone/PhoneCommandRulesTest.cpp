/*
 * Checks how PhoneCommandRules::decide turns a command and a description of the computer's state
 * into one decision, and how cleaned normalises message text. A table test builds commands from
 * small field sets, runs them against a common context and compares the whole decision, payload
 * included. Times are offsets from a fixed now, so limits are tested to the second. Separate tests
 * cover a command without a valid time and the local minute of a reminder. The printer at the top
 * lets a failed comparison name the decision and show its text.
 */
#include "QuorvelCore/Phone/PhoneCommandRules.h"

#include "support/QStringPrinter.h"
#include "support/TimeZoneGuard.h"

#include <gtest/gtest.h>

#include <ostream>

namespace quorvel::PhoneCommandDecision {
// Shows a decision as its case and payload in test failures.
template<typename T>
    requires std::is_constructible_v<PhoneCommandDecisionValue, T>
void PrintTo(const T &value, std::ostream *out)
{
    // The order must match the alternatives of PhoneCommandDecisionValue, one name for each,
    // because the variant's index picks the entry.
    static const char *const names[] = {"start", "resume", "send", "wait", "addTask", "taskChat", "addReminder",
        "reminderDone", "snoozeReminder", "sendReminder", "refuse"};
    *out << names[PhoneCommandDecisionValue(value).index()] << ' ';
    if constexpr (requires { value.text; })
        ::PrintTo(value.text, out);
    if constexpr (std::is_same_v<T, Refuse>)
        ::PrintTo(value.message, out);
    // The key carries the reminder's local minute, its agent prefix and its text, so one string
    // shows what was decided.
    if constexpr (std::is_same_v<T, AddReminder>)
        ::PrintTo(value.reminder.key, out);
}
} // namespace quorvel::PhoneCommandDecision

namespace quorvel::phone_rules_test {

using namespace PhoneCommandDecision;
using Action = PhoneCommand::Action;

namespace {

// This is 2027-01-15 08:00:00 UTC, a whole minute.
const QDateTime rulesTestNow = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
const QUuid rulesTestProject = QUuid::fromString(QStringLiteral("11111111-1111-4111-8111-111111111111"));
// Left out of the context's projectIDs, so a command naming it is refused even when nothing else
// is wrong.
const QUuid rulesTestOtherProject = QUuid::fromString(QStringLiteral("22222222-2222-4222-8222-222222222222"));
// Tabs pair with the sessions below in order, first with first. An expected Send names the tab, an
// expected Wait the session.
const QUuid rulesTestReadyTab = QUuid::fromString(QStringLiteral("a0000000-0000-4000-8000-000000000001"));
const QUuid rulesTestBusyTab = QUuid::fromString(QStringLiteral("a0000000-0000-4000-8000-000000000002"));
const QUuid rulesTestAskingTab = QUuid::fromString(QStringLiteral("a0000000-0000-4000-8000-000000000003"));
const QUuid rulesTestElsewhereTab = QUuid::fromString(QStringLiteral("a0000000-0000-4000-8000-000000000004"));
// Sessions: ready, working, needing the user, running in another project, only in history.
const QString rulesTestReady = QStringLiteral("b0000000-0000-4000-8000-00000000000a");
// Running but absent from the resumable history, so a resume of it is refused as outside the
// history and not as already open.
const QString rulesTestBusy = QStringLiteral("b0000000-0000-4000-8000-00000000000b");
const QString rulesTestAsking = QStringLiteral("b0000000-0000-4000-8000-00000000000c");
const QString rulesTestElsewhere = QStringLiteral("b0000000-0000-4000-8000-00000000000d");
// Has history but no tab: it can be resumed, while a send to it is refused as not running.
const QString rulesTestClosed = QStringLiteral("b0000000-0000-4000-8000-00000000000e");

// The common starting state. Callers get a fresh copy and change just the fields they are about,
// so one case can't affect the next.
PhoneCommandRules::Context rulesTestContext()
{
    PhoneCommandRules::Context context;
    context.isAllowed = true;
    context.now = rulesTestNow;
    context.projectIDs = {rulesTestProject};
    // The busy entry is a codex agent and the asking one a claude agent, yet a send to either
    // gives Wait: their activity decides.
    context.claudes = {
        {rulesTestReadyTab, rulesTestProject, rulesTestReady, ClaudeActivity::ready(), CodingAgent::claude},
        {rulesTestBusyTab, rulesTestProject, rulesTestBusy, ClaudeActivity::working(), CodingAgent::codex},
        {rulesTestAskingTab, rulesTestProject, rulesTestAsking, ClaudeActivity::needsYou(QStringLiteral("Allow?")),
            CodingAgent::claude},
        {rulesTestElsewhereTab, rulesTestOtherProject, rulesTestElsewhere, ClaudeActivity::ready(),
            CodingAgent::claude},
    };
    // The ready session is both in the history and open, which leads to the already-open refusal.
    // Other projects get an empty set.
    context.resumableSessions = [](const QUuid &projectID) {
        return projectID == rulesTestProject ? QSet<QString>{rulesTestReady, rulesTestClosed} : QSet<QString>{};
    };
    return context;
}

// The defaults make a fresh start command in the test project, so a case names just what it
// changes. Designated initialisers must follow the declaration order, so moving a field breaks the
// table below.
struct RulesTestCommand {
    Action action = Action::start;
    std::optional<QString> sessionID = std::nullopt;
    std::optional<QString> text = std::nullopt;
    std::optional<QString> section = std::nullopt;
    std::optional<QDateTime> date = std::nullopt;
    // Seconds before now the command was made; negative for the future.
    qint64 age = 0;
    int formatVersion = 1;
    QUuid projectID = rulesTestProject;

    // Turns the relative age into a creation time: age 301 gives 301 seconds before now, age -300
    // gives 300 seconds after it. The random ID does no harm because no expected decision contains
    // it.
    PhoneCommand make() const
    {
        PhoneCommand command(QUuid::createUuid(), action, projectID, sessionID, text, section, date,
            rulesTestNow.addSecs(-age));
        command.formatVersion = formatVersion;
        return command;
    }
};

QString rulesTestRepeated(const QString &piece, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Emoji with a skin tone, letters with combining marks, flags and letters; nothing that
// cleaning drops.
QString rulesTestLongMessage(int characters)
{
    // These four pieces are 4 visible characters but 8 code points and 12 UTF-16 units, so 4,000
    // characters come to 12,000 units. A limit that counted units or code points would refuse the
    // 4,000-character case.
    static const QStringList pieces = {QStringLiteral("👍🏽"), QStringLiteral("e\u0301\u0323"), QStringLiteral("🇩🇪"),
        QStringLiteral("x")};
    QString text;
    for (int i = 0; i < characters; ++i)
        text += pieces[i % pieces.size()];
    return text;
}

} // namespace


// Rows that break several rules at once show which is answered first: the switch before the format
// version, and both the format version and the age before the project. Other rows sit just inside
// or just outside a limit.
TEST(PhoneCommandRulesTest, TheFirstFailingRuleDecides)
{
    // Session IDs match in either case: this one finds the ready tab for a send and the open
    // session for a resume. An accepted resume hands back the lower-case form.
    const QString upperReady = rulesTestReady.toUpper();
    const QDateTime reminderAt = rulesTestNow.addSecs(3600);
    // Shared by addTask and taskChat, which measure differently. As a task, 400 spaces plus an x
    // is refused although trimming would leave one character; as a chat, 300 spaces plus 200
    // letters passes because the trimmed text counts.
    const QString taskText = QStringLiteral("The task must be one line of plain text, up to 200 characters.");
    // Also the answer when nothing is left after the agent prefix, as with “cLaUdE: ”.
    const QString reminderText = QStringLiteral("The reminder must be one line of plain text, up to 200 characters.");
    // Also the answer to a send with no text at all. Text that is present but cleans down to
    // nothing, such as a lone line break, is refused as empty instead.
    const Refuse tooLong{QStringLiteral("The message is longer than 4000 characters.")};
    // Judged on the cleaned text, so leading spaces, line breaks or a zero-width space can't hide
    // the sign. It comes before the session lookup: “/x” to the closed session gets this answer,
    // not the one for a session that isn't running.
    const Refuse startsAsCommand{QStringLiteral("The message can’t start with “!” or “/”.")};
    // The check looks past the agent prefix: “claude: /x” is refused because “/x” is what remains.
    const Refuse reminderStartsAsCommand{QStringLiteral("The reminder can’t start with “!” or “/”.")};
    // The window runs from 86,400 seconds before now to 31,622,400 seconds after it, which is 366
    // days, both ends included. A missing date gets the same answer, for a new reminder and for a
    // snooze.
    const Refuse badTime{QStringLiteral("The reminder’s time isn’t valid.")};
    // Answers a key that is missing, holds a line break or has 401 characters. An accepted key
    // passes through unchanged, outer spaces included.
    const Refuse badKey{QStringLiteral("The reminder isn’t valid.")};
    // The same answer serves a session found just in the history and one running in another
    // project.
    const Refuse notRunning{QStringLiteral("That Claude isn’t running in Quorvel.")};
    // For tasks, 3 × 86,400 = 259,200 seconds still passes and 259,201 doesn't. A creation time up
    // to 300 seconds ahead is accepted; 301 seconds ahead gets this answer too.
    const Refuse threeDays{QStringLiteral("The command is more than 3 days old.")};
    // The shorter limit covers start, taskChat and sendReminder: a start 300 seconds old passes, a
    // chat 301 seconds old doesn't. Being 301 seconds ahead is refused with the same words.
    const Refuse fiveMinutes{QStringLiteral("The command is more than 5 minutes old.")};

    struct Case {
        const char *name;
        RulesTestCommand command;
        PhoneCommandDecisionValue expected;
        bool allowed = true;
    };
    // Section names must match exactly, so “now” is accepted and “Now” is not. The agent prefix of
    // a reminder is matched in either case and after leading spaces: “ CLAUDE: Run the tests”
    // becomes “Run the tests” with the agent flag set.
    const QList<Case> cases = {
        {"switched off, even for a newer format", {.formatVersion = 2},
            Refuse{QStringLiteral("Commands from the sync folder are off.")}, false},
        {"newer format before the project", {.formatVersion = 2, .projectID = rulesTestOtherProject},
            Refuse{QStringLiteral("This command needs a newer Quorvel on this computer.")}},
        {"age before the project", {.action = Action::start, .age = 301, .projectID = rulesTestOtherProject},
            fiveMinutes},
        {"task exactly three days old", {.action = Action::addTask, .text = QStringLiteral("Fix it"), .age = 259200},
            AddTask{rulesTestProject, QStringLiteral("Fix it")}},
        {"task a second older", {.action = Action::addTask, .text = QStringLiteral("Fix it"), .age = 259201},
            threeDays},
        {"task 300 s ahead", {.action = Action::addTask, .text = QStringLiteral("Fix it"), .age = -300},
            AddTask{rulesTestProject, QStringLiteral("Fix it")}},
        {"task 301 s ahead", {.action = Action::addTask, .text = QStringLiteral("Fix it"), .age = -301}, threeDays},
        {"start 300 s old", {.action = Action::start, .age = 300}, Start{rulesTestProject}},
        {"chat 301 s old",
            {.action = Action::taskChat, .text = QStringLiteral("x"), .section = QStringLiteral("now"), .age = 301},
            fiveMinutes},
        {"sending a reminder 301 s ahead", {.action = Action::sendReminder, .text = QStringLiteral("k"), .age = -301},
            fiveMinutes},
        {"project not on Today", {.action = Action::start, .projectID = rulesTestOtherProject},
            Refuse{QStringLiteral("The project isn’t on Today on this computer, or its folder is missing.")}},
        {"resume without a session", {.action = Action::resume}, Refuse{QStringLiteral("The session isn’t valid.")}},
        {"resume of a braced id", {.action = Action::resume, .sessionID = "{" + rulesTestClosed + "}"},
            Refuse{QStringLiteral("The session isn’t valid.")}},
        {"resume outside the history", {.action = Action::resume, .sessionID = rulesTestBusy},
            Refuse{QStringLiteral("The session isn’t in this project’s Claude history.")}},
        {"resume of an open session", {.action = Action::resume, .sessionID = upperReady},
            Refuse{QStringLiteral("The session is already open on this computer.")}},
        {"resume in upper case", {.action = Action::resume, .sessionID = rulesTestClosed.toUpper()},
            Resume{rulesTestProject, rulesTestClosed}},
        {"send to no session", {.action = Action::send, .sessionID = QStringLiteral("x"), .text = QStringLiteral("hi")},
            Refuse{QStringLiteral("The session isn’t valid.")}},
        {"send without text", {.action = Action::send, .sessionID = rulesTestReady}, tooLong},
        {"send of 4,001 characters",
            {.action = Action::send, .sessionID = rulesTestReady, .text = rulesTestLongMessage(4001)}, tooLong},
        {"send of 4,000 characters",
            {.action = Action::send, .sessionID = rulesTestReady, .text = rulesTestLongMessage(4000)},
            Send{rulesTestReadyTab, rulesTestLongMessage(4000)}},
        {"send of a line break only",
            {.action = Action::send, .sessionID = rulesTestReady, .text = QStringLiteral("\r\n")},
            Refuse{QStringLiteral("The message is empty.")}},
        {"send of controls and spaces",
            {.action = Action::send, .sessionID = rulesTestReady, .text = QStringLiteral("\u0001 \u200B\u00A0 \u0007")},
            Refuse{QStringLiteral("The message is empty.")}},
        {"send starting with ! after the trim",
            {.action = Action::send, .sessionID = rulesTestReady, .text = QStringLiteral(" \r\n!x")}, startsAsCommand},
        {"send of a slash command", {.action = Action::send, .sessionID = rulesTestReady, .text = QStringLiteral("/path")},
            startsAsCommand},
        {"send of a slash behind a format character",
            {.action = Action::send, .sessionID = rulesTestReady, .text = QStringLiteral("\u200B/logout")},
            startsAsCommand},
        {"slash command to no agent",
            {.action = Action::send, .sessionID = rulesTestClosed, .text = QStringLiteral("/x")}, startsAsCommand},
        {"send with ! inside", {.action = Action::send, .sessionID = upperReady, .text = QStringLiteral("a!b")},
            Send{rulesTestReadyTab, QStringLiteral("a!b")}},
        {"send with a full-width !", {.action = Action::send, .sessionID = rulesTestReady, .text = QStringLiteral("！x")},
            Send{rulesTestReadyTab, QStringLiteral("！x")}},
        {"send is cleaned",
            {.action = Action::send, .sessionID = rulesTestReady, .text = QStringLiteral("\n a\r\nb\rc\td\u200D\u0000 \n")},
            Send{rulesTestReadyTab, QStringLiteral("a\nb\nc\td")}},
        {"send to a working agent", {.action = Action::send, .sessionID = rulesTestBusy, .text = QStringLiteral("go")},
            Wait{rulesTestBusy, QStringLiteral("go")}},
        {"send to an agent that asks", {.action = Action::send, .sessionID = rulesTestAsking, .text = QStringLiteral("y")},
            Wait{rulesTestAsking, QStringLiteral("y")}},
        {"send to a session of another project",
            {.action = Action::send, .sessionID = rulesTestElsewhere, .text = QStringLiteral("hi")}, notRunning},
        {"send to a closed session", {.action = Action::send, .sessionID = rulesTestClosed, .text = QStringLiteral("hi")},
            notRunning},
        {"task of two lines", {.action = Action::addTask, .text = QStringLiteral("a\nb")}, Refuse{taskText}},
        {"task of 401 characters", {.action = Action::addTask, .text = rulesTestRepeated(QStringLiteral(" "), 400) + "x"},
            Refuse{taskText}},
        {"task without text", {.action = Action::addTask}, Refuse{taskText}},
        {"task trimmed", {.action = Action::addTask, .text = QStringLiteral(" \tFix it\t ")},
            AddTask{rulesTestProject, QStringLiteral("Fix it")}},
        {"chat in Now", {.action = Action::taskChat, .text = QStringLiteral("x"), .section = QStringLiteral("Now")},
            Refuse{QStringLiteral("The task’s section isn’t valid.")}},
        {"chat without a section", {.action = Action::taskChat, .text = QStringLiteral("x")},
            Refuse{QStringLiteral("The task’s section isn’t valid.")}},
        {"chat of blanks", {.action = Action::taskChat, .text = QStringLiteral(" \t"), .section = QStringLiteral("now")},
            Refuse{taskText}},
        {"chat of 201 characters",
            {.action = Action::taskChat, .text = rulesTestRepeated(QStringLiteral("é"), 201),
                .section = QStringLiteral("done")},
            Refuse{taskText}},
        {"chat padded beyond 400 characters",
            {.action = Action::taskChat,
                .text = rulesTestRepeated(QStringLiteral(" "), 300) + rulesTestRepeated(QStringLiteral("a"), 200),
                .section = QStringLiteral("next")},
            PhoneCommandDecision::TaskChat{
                rulesTestProject, rulesTestRepeated(QStringLiteral("a"), 200), QuorvelFile::Section::next}},
        {"chat trimmed of spaces and tabs",
            {.action = Action::taskChat, .text = QStringLiteral("\t a task "), .section = QStringLiteral("blocked")},
            PhoneCommandDecision::TaskChat{rulesTestProject, QStringLiteral("a task"), QuorvelFile::Section::blocked}},
        {"reminder without a time", {.action = Action::addReminder, .text = QStringLiteral("x")}, badTime},
        {"reminder 366 days ahead",
            {.action = Action::addReminder, .text = QStringLiteral("x"), .date = rulesTestNow.addSecs(31622400)},
            AddReminder{rulesTestProject, Reminder(rulesTestNow.addSecs(31622400), QStringLiteral("x"), false)}},
        {"reminder a second later",
            {.action = Action::addReminder, .text = QStringLiteral("x"), .date = rulesTestNow.addSecs(31622401)},
            badTime},
        {"reminder a day ago",
            {.action = Action::addReminder, .text = QStringLiteral("x"), .date = rulesTestNow.addSecs(-86400)},
            AddReminder{rulesTestProject, Reminder(rulesTestNow.addSecs(-86400), QStringLiteral("x"), false)}},
        {"reminder a second earlier",
            {.action = Action::addReminder, .text = QStringLiteral("x"), .date = rulesTestNow.addSecs(-86401)},
            badTime},
        {"reminder without text", {.action = Action::addReminder, .date = reminderAt}, Refuse{reminderText}},
        {"reminder for the agent",
            {.action = Action::addReminder, .text = QStringLiteral(" CLAUDE: Run the tests"), .date = reminderAt},
            AddReminder{rulesTestProject, Reminder(reminderAt, QStringLiteral("Run the tests"), true)}},
        {"reminder prefix only", {.action = Action::addReminder, .text = QStringLiteral("cLaUdE: "), .date = reminderAt},
            Refuse{reminderText}},
        {"reminder of a slash command for the agent",
            {.action = Action::addReminder, .text = QStringLiteral("claude: /x"), .date = reminderAt},
            reminderStartsAsCommand},
        {"reminder of a shell command",
            {.action = Action::addReminder, .text = QStringLiteral("!rm -rf ~"), .date = reminderAt},
            reminderStartsAsCommand},
        {"reminder with ! inside",
            {.action = Action::addReminder, .text = QStringLiteral("Call Bo!"), .date = reminderAt},
            AddReminder{rulesTestProject, Reminder(reminderAt, QStringLiteral("Call Bo!"), false)}},
        {"key with a line break", {.action = Action::reminderDone, .text = QStringLiteral("a\nb")}, badKey},
        {"key of 401 characters", {.action = Action::sendReminder, .text = rulesTestRepeated(QStringLiteral("k"), 401)},
            badKey},
        {"key without text", {.action = Action::snoozeReminder, .date = reminderAt}, badKey},
        {"key kept untrimmed", {.action = Action::reminderDone, .text = QStringLiteral(" k ")},
            ReminderDone{rulesTestProject, QStringLiteral(" k ")}},
        {"sending a reminder", {.action = Action::sendReminder, .text = QStringLiteral("k")},
            SendReminder{rulesTestProject, QStringLiteral("k")}},
        {"snooze without a time", {.action = Action::snoozeReminder, .text = QStringLiteral("k")}, badTime},
        {"snooze", {.action = Action::snoozeReminder, .text = QStringLiteral("k"), .date = reminderAt},
            SnoozeReminder{rulesTestProject, QStringLiteral("k"), reminderAt}},
    };

    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PhoneCommandRules::Context context = rulesTestContext();
        context.isAllowed = testCase.allowed;
        int historyReads = 0;
        // The init-capture copies the original reader before the assignment replaces it, so the
        // wrapper calls that reader and not itself.
        context.resumableSessions = [&historyReads, history = context.resumableSessions](const QUuid &projectID) {
            ++historyReads;
            return history(projectID);
        };
        // The variants are compared as a whole, so the right kind of decision with a wrong tab,
        // text or date still fails.
        EXPECT_EQ(PhoneCommandRules::decide(testCase.command.make(), context), testCase.expected);
        // At most one rather than exactly one, so commands decided without the history pass too.
        EXPECT_LE(historyReads, 1);
    }
}

// A null creation time must count as too old, not as fresh. The task is otherwise valid, so the
// refusal can come from the time alone.
TEST(PhoneCommandRulesTest, ACommandWithoutAValidTimeIsTooOld)
{
    PhoneCommand command = RulesTestCommand{.action = Action::addTask, .text = QStringLiteral("x")}.make();
    command.createdAt = QDateTime();
    EXPECT_EQ(PhoneCommandRules::decide(command, rulesTestContext()),
        PhoneCommandDecisionValue(Refuse{QStringLiteral("The command is more than 3 days old.")}));
}

// The reminder is cut to the whole minute and its key shows that minute in local time: 10:00:45
// UTC becomes 15:30 in the key and 10:00:00 UTC in the date.
TEST(PhoneCommandRulesTest, AReminderTakesTheLocalMinuteOfItsTime)
{
    // Must be in place before decide runs, because the key depends on the local zone. The
    // half-hour offset shows that minutes are converted as well as hours.
    const test::TimeZoneGuard zone("Asia/Kolkata");
    // 2027-01-15 10:00:45 UTC is 15:30:45 in India.
    const QDateTime at = QDateTime(QDate(2027, 1, 15), QTime(10, 0, 45), Qt::UTC);
    PhoneCommandRules::Context context = rulesTestContext();
    // Puts the reminder one day ahead and the command's age at zero, so neither limit interferes.
    context.now = at.addDays(-1);
    // No space follows the colon here, yet the key expected below has one: the prefix is rewritten
    // in a fixed form.
    PhoneCommand command(QUuid::createUuid(), Action::addReminder, rulesTestProject, std::nullopt,
        QStringLiteral("Claude:Check the build"), std::nullopt, at, context.now);

    const PhoneCommandDecisionValue decision = PhoneCommandRules::decide(command, context);
    // Stops the test on another decision, for which std::get would throw.
    ASSERT_TRUE(std::holds_alternative<AddReminder>(decision));
    const Reminder &reminder = std::get<AddReminder>(decision).reminder;
    EXPECT_EQ(reminder.key, QStringLiteral("2027-01-15 15:30 Claude: Check the build"));
    // QDateTime compares instants, so this UTC value also equals the same moment held in local
    // time.
    EXPECT_EQ(reminder.date, QDateTime(QDate(2027, 1, 15), QTime(10, 0), Qt::UTC));
    EXPECT_TRUE(reminder.toClaude);
}

// A carriage return, alone or with its line feed, becomes one line feed, so “a\r\rb” keeps two
// breaks. Other controls and format characters vanish, and white space is trimmed at both ends.
TEST(PhoneCommandRulesTest, CleaningKeepsTabsAndInnerLineFeedsOnly)
{
    struct Case {
        QString text;
        QString expected;
    };
    const QList<Case> cases = {
        {QStringLiteral("a\r\n\r\nb"), QStringLiteral("a\n\nb")},
        {QStringLiteral("a\r\rb"), QStringLiteral("a\n\nb")},
        {QStringLiteral("\t a\tb \t"), QStringLiteral("a\tb")},
        // Zero-width joiner, BOM, soft hyphen, DEL, NEL, a C1 control and a tag character.
        {QStringLiteral("x\u200D\uFEFF\u00AD\u007F\u0085\u009By") + QString::fromUcs4(U"\U000E0041z"), QStringLiteral("xyz")},
        // Marks, emoji and an unpaired surrogate are not controls.
        {QStringLiteral("e\u0301 👍🏽 ") + QChar(0xD800), QStringLiteral("e\u0301 👍🏽 ") + QChar(0xD800)},
        {QStringLiteral("\u2028 a \u2029\u3000"), QStringLiteral("a")},
        {QString(), QString()},
    };
    for (const Case &testCase : cases) {
        // The trace is UTF-8, which can't hold the unpaired surrogate; the comparison below works
        // on the QStrings and still checks it exactly.
        SCOPED_TRACE(testCase.text.toStdString());
        EXPECT_EQ(PhoneCommandRules::cleaned(testCase.text), testCase.expected);
    }
}

} // namespace quorvel::phone_rules_test
