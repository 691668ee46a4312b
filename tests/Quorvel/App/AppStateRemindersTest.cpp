/*
 * Checks what the application state does with the reminders in a project's QUORVEL.md: adding,
 * snoozing, moving, finishing and handing one to Claude. An edit goes to the file, and the
 * insights cache and the pending notifications follow in the same call, so the tests compare all
 * three right after it. A reminder is addressed by its key, the text of its line without the list
 * dash, and a key changes whenever the time does. Failures surface through the state's alert, or
 * stay silent, depending on who asked. The clock stands at 2030-01-02 10:00 UTC, which decides
 * what is overdue.
 */
#include "AppStateFixture.h"
#include "ReminderProjectFixture.h"

#include "Quorvel/Analysis/InsightsStore.h"
#include "Quorvel/Reminders/ReminderNotifications.h"
#include "Quorvel/Terminal/TerminalSessions.h"
#include "QuorvelCore/ProjectFile/QuorvelFileOnDisk.h"

#include "support/EnvironmentGuard.h"
#include "support/QStringPrinter.h"
#include "support/StubPrograms.h"
#include "support/TimeZoneGuard.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Relative to the fixture's data folder; app is the project's folder.
const QString reminderActionsFile = QStringLiteral("app/QUORVEL.md");

// A moment in January 2030 in UTC, so day and hour read the same as in the reminder lines.
QDateTime reminderActionsAt(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2030, 1, day), QTime(hour, minute), QTimeZone::utc());
}

struct ReminderActionsFixture : ReminderProjectFixture {
    explicit ReminderActionsFixture(const QStringList &lines, const QString &shell = QStringLiteral("/bin/sh"))
        : ReminderProjectFixture(reminderActionsAt(2, 10))
    {
        // Set before open, so that the state and its terminal tabs start with this shell.
        environment.set("SHELL", shell);
        open(lines);
    }
    // With stub programs first on the tabs' PATH, the environment set before the state exists.
    ReminderActionsFixture(const QStringList &lines, const QString &shell, std::optional<StubPrograms> &programs)
        : ReminderProjectFixture(reminderActionsAt(2, 10))
    {
        environment.set("SHELL", shell);
        // Filled in here and not by the caller, because the stubs need the data folder and the
        // environment, which exist only once the base is built. They must be in place before open
        // creates the state.
        programs.emplace(app.data, environment, QStringList {"claude"});
        open(lines);
    }

    QStringList cachedKeys() const
    {
        // The keys as the cache holds them, without reading the file. A project without a result
        // or without a file gives an empty list.
        QStringList keys;
        const auto result = app.state->insights().insights(project());
        for (const Reminder &reminder : result && result->file ? result->file->reminders : QList<Reminder>())
            keys.append(reminder.key);
        return keys;
    }
    QStringList pendingKeys() const
    {
        // The keys of the project's notifications waiting in the centre.
        const QString prefix = ReminderNotifications::prefix(id);
        QStringList keys;
        // An identifier is the project's prefix followed by the key, so cutting the prefix off
        // leaves text that compares directly with a line of the file.
        for (const NotificationRequest &request : app.notifications->pendingRequests(prefix))
            keys.append(request.identifier.mid(prefix.size()));
        return keys;
    }
    qsizetype tabCount() const { return app.state->terminals().tabs(id).tabs().size(); }
    void removeFolder()
    {
        QDir(app.data.filePath("app")).removeRecursively();
        // Tells the library at once that the folder has gone, so the tests need not wait for it to
        // notice.
        app.library->refreshFolderAvailability(id);
    }
};

TEST(AppStateReminders, EditsReachTheFileTheCacheAndTheNotificationsAtOnce)
{
    // At 10:00 on 2 January the first is ten minutes overdue and the second is due the next day.
    ReminderActionsFixture f({"2030-01-02 09:50 Call the bank", "2030-01-03 09:00 Pay rent"});
    AppState &state = f.state();
    QSignalSpy alerts(&state, &AppState::alertChanged);

    // Added: written, cached and scheduled before any rescan.
    EXPECT_TRUE(
        state.addReminder(Reminder(reminderActionsAt(4, 8, 30), QStringLiteral("Water plants"), true), f.project()));
    // The true passed above becomes the Claude: mark in the line, and the mark is part of the key.
    EXPECT_TRUE(f.file().contains("- 2030-01-04 08:30 Claude: Water plants\n"));
    EXPECT_TRUE(f.cachedKeys().contains("2030-01-04 08:30 Claude: Water plants"));
    EXPECT_TRUE(f.pendingKeys().contains("2030-01-04 08:30 Claude: Water plants"));

    // Snoozed: one due ten minutes ago moves to an hour from now, one due tomorrow at 9:00
    // to tomorrow at 10:00.
    state.snoozeReminder(QStringLiteral("2030-01-02 09:50 Call the bank"), f.id);
    // The hour is counted from the later of now and the due time. 09:50 is past, so 10:00 plus one
    // hour gives 11:00; counting from the due time would give 10:50.
    EXPECT_TRUE(f.file().contains("- 2030-01-02 11:00 Call the bank\n")) << f.file().toStdString();
    state.snoozeReminder(QStringLiteral("2030-01-03 09:00 Pay rent"), f.id);
    EXPECT_TRUE(f.file().contains("- 2030-01-03 10:00 Pay rent\n")) << f.file().toStdString();

    // Moved by hand, then done.
    EXPECT_TRUE(state.reschedule(QStringLiteral("2030-01-03 10:00 Pay rent"), reminderActionsAt(5, 7), f.project()));
    EXPECT_TRUE(f.cachedKeys().contains("2030-01-05 07:00 Pay rent"));
    EXPECT_TRUE(state.reminderDone(QStringLiteral("2030-01-05 07:00 Pay rent"), f.id));
    EXPECT_FALSE(f.file().contains("Pay rent"));
    // Joined into one text so that the search finds the reminder under any of its times.
    EXPECT_FALSE(f.pendingKeys().join('|').contains("Pay rent"));
    EXPECT_EQ(alerts.count(), 0);

    // A key the cache does not hold, or a project the library does not, does nothing.
    const QString before = f.file();
    state.snoozeReminder(QStringLiteral("2030-01-02 09:00 Unknown"), f.id);
    EXPECT_FALSE(state.reminderDone(QStringLiteral("2030-01-02 11:00 Call the bank"), QUuid::createUuid()));
    EXPECT_EQ(f.file(), before);
    EXPECT_EQ(alerts.count(), 0);

    // The forced rescan that follows agrees with what was shown.
    const QStringList cached = f.cachedKeys();
    ASSERT_TRUE(finish(state.scanInsights(f.project(), true)));
    EXPECT_EQ(f.cachedKeys(), cached);
}

TEST(AppStateReminders, AFailedEditSaysWhatWentWrong)
{
    const QString start = QStringLiteral("Quorvel couldn’t update QUORVEL.md. ");
    const QString changed = start + QStringLiteral("The reminder was changed or removed in the meantime.");
    const QString added = QStringLiteral("The reminder couldn’t be added.");
    const QString removed = QStringLiteral("The reminder couldn’t be removed.");
    const QString moved = QStringLiteral("The reminder couldn’t be moved.");
    // Built from the error types' own messages, so the test checks which error is shown and how it
    // is joined, not its wording.
    const QString refused = start + QuorvelFileOnDisk::TextRefused {QuorvelFileOnDisk::TextRefused::reminder}.message();
    const QString noFile = start + QuorvelFile::MoveError {QuorvelFile::MoveError::noFile}.message() + u' '
        + QuorvelFile::MoveError {QuorvelFile::MoveError::noFile}.recoverySuggestion();
    const QString line = QStringLiteral("2030-01-03 09:00 Pay rent");

    // An edit takes the fixture as a parameter because every case runs on a new one made in the
    // loop; the title and message are what the alert must then hold.
    const struct {
        const char *name;
        std::function<bool(ReminderActionsFixture &)> edit;
        QString title, message;
    } cases[] = {
        {"a text that would not read back",
            [](ReminderActionsFixture &f) {
                // The asterisks are emphasis marks in the file, so the text read back would not be
                // the one given. It is refused before it is written.
                return f.state().addReminder(
                    Reminder(reminderActionsAt(4, 8), QStringLiteral("**bold**"), false), f.project());
            },
            added, refused},
        {"the file has gone",
            [&](ReminderActionsFixture &f) {
                // Deleted behind the state's back: the cache still knows the reminder, but the
                // file to change is missing.
                QFile::remove(f.app.data.filePath(reminderActionsFile));
                return f.state().reminderDone(line, f.id);
            },
            removed, noFile.trimmed()},
        {"a key no longer in the file",
            [](ReminderActionsFixture &f) {
                // The file is there, but no line in it has this key.
                return f.state().reschedule(
                    QStringLiteral("2030-01-03 09:00 Elsewhere"), reminderActionsAt(5, 7), f.project());
            },
            moved, changed},
        {"a snooze after another program changed the line",
            [&](ReminderActionsFixture &f) {
                // The cache still holds the line with 09:00 while the file now has 09:30. The
                // snooze gets past the cache and must fail at the file, leaving the other
                // program's change alone.
                f.writeLines({QStringLiteral("2030-01-03 09:30 Pay rent")});
                f.state().snoozeReminder(line, f.id);
                // snoozeReminder returns nothing, so false is given for it to fit the check in the
                // loop; the alert is the real evidence.
                return false;
            },
            moved, changed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ReminderActionsFixture f({line});
        QSignalSpy alerts(&f.state(), &AppState::alertChanged);
        EXPECT_FALSE(c.edit(f));
        // One failed edit, one alert: a second signal would mean that it was reported twice.
        ASSERT_EQ(alerts.count(), 1);
        ASSERT_TRUE(f.state().alert());
        EXPECT_EQ(f.state().alert()->title, c.title);
        EXPECT_EQ(f.state().alert()->message, c.message);
    }
}

TEST(AppStateReminders, AMissingFolderIsSilentForTheCardButSaidOnANotificationsAnswer)
{
    const QString line = QStringLiteral("2030-01-02 09:00 Claude: Check the build");
    ReminderActionsFixture f({line});
    AppState &state = f.state();
    // A starting view other than the Dashboard with its panels, so that the change made by a
    // notification's answer can be seen.
    state.setWorkspaceTab(WorkspaceTab::code);
    state.setShowsOnlyTerminal(true);
    f.removeFolder();

    // The operations themselves: nothing happens, nothing is said.
    EXPECT_FALSE(state.reminderDone(line, f.id));
    EXPECT_FALSE(state.startClaude(line, f.id, true));
    EXPECT_FALSE(state.addReminder(Reminder(reminderActionsAt(4, 8), QStringLiteral("New"), false), f.project()));
    EXPECT_FALSE(state.alert());
    // A refused operation does not bring the project to the front either.
    EXPECT_FALSE(state.selection() == SidebarItem::project(f.id));

    // Each answer of a notification says so and opens the project's Dashboard.
    const AppState::ReminderAnswers answers = state.reminderAnswers();
    // Alert, selection and tab are reset before each answer, so none can pass on what the one
    // before it left.
    for (const auto &answer : {answers.onDone, answers.onSnooze, answers.onSendToClaude}) {
        state.setAlert(std::nullopt);
        state.setSelection(std::nullopt);
        state.setWorkspaceTab(WorkspaceTab::code);
        answer(f.id, line);
        ASSERT_TRUE(state.alert());
        EXPECT_EQ(state.alert()->title, "The project folder can’t be found.");
        EXPECT_EQ(state.alert()->message, "Locate the folder first, then try again.");
        EXPECT_EQ(state.selection(), SidebarItem::project(f.id));
        EXPECT_EQ(state.workspaceTab(), WorkspaceTab::overview);
        EXPECT_FALSE(state.showsOnlyTerminal());
    }
    // No terminal was opened by any of the attempts, neither the direct start nor the
    // notification's.
    EXPECT_EQ(f.tabCount(), 0);

    // Open on a project the library no longer holds does nothing.
    state.setSelection(std::nullopt);
    // The project can be removed while its notification is still waiting, so the identifier may
    // lead nowhere.
    answers.onOpen(QUuid::createUuid());
    EXPECT_FALSE(state.selection());
}

TEST(AppStateReminders, ATextThatCannotBeAPromptIsRefused)
{
    const QString hiddenMessage = QStringLiteral(
        "Its text starts with a dash, or has a hidden character in it. Start Claude and paste the reminder instead.");
    // Claude would take the last two as a slash or a shell command.
    const QString commandMessage = QStringLiteral("The reminder can’t start with “!” or “/”.");
    // Results are matched to these by position. The times rise from 09:00 to 12:00, so the order
    // of the lines and the order by time are the same.
    const struct {
        QString line;
        QString message;
    } cases[] = {
        {QStringLiteral("2030-01-02 09:00 Claude: -rf everything"), hiddenMessage},
        {QStringLiteral("2030-01-02 10:00 Claude: a\u200Bb"), hiddenMessage},
        {QStringLiteral("2030-01-02 11:00 Claude: /logout"), commandMessage},
        {QStringLiteral("2030-01-02 12:00 Claude: !touch pwned"), commandMessage},
    };
    QStringList lines;
    for (const auto &c : cases)
        lines.append(c.line);
    // A stub named claude goes first on the PATH, so a start that slipped through would not run
    // the real program.
    std::optional<StubPrograms> programs;
    ReminderActionsFixture f(lines, QStringLiteral("/bin/sh"), programs);
    AppState &state = f.state();
    const AppState::ReminderAnswers answers = state.reminderAnswers();
    const QStringList keys = f.cachedKeys();
    // Stops here if a reminder is missing, before the loop pairs keys and cases by index.
    ASSERT_EQ(keys.size(), qsizetype(std::size(cases)));
    for (qsizetype i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(keys[i].toStdString());
        // The phone asked: nothing is said.
        EXPECT_FALSE(state.startClaude(keys[i], f.id, false));
        EXPECT_FALSE(state.alert());
        // Send to Claude on its notification: the alert.
        answers.onSendToClaude(f.id, keys[i]);
        ASSERT_TRUE(state.alert());
        EXPECT_EQ(state.alert()->title, "Claude can’t be started with this reminder.");
        EXPECT_EQ(state.alert()->message, cases[i].message);
        // Cleared so that the silent start of the next round is checked against no alert.
        state.setAlert(std::nullopt);
    }
    // A refused reminder stays where it was; its line is taken out just for a start that goes
    // ahead.
    EXPECT_EQ(f.cachedKeys(), keys);
    EXPECT_EQ(f.tabCount(), 0);
    EXPECT_TRUE(f.file().contains("-rf everything"));
    EXPECT_TRUE(f.file().contains("!touch pwned"));
}

// Takes the path of the shell that the terminal tabs run.
class AppStateRemindersToClaude : public testing::TestWithParam<const char *> { };

// Texts that a shell would read otherwise if they were not quoted for it: fish reads
// backslashes inside single quotes, the others expand $(…) and braces. (A reminder's text
// never holds a backtick: the file's plain-text rule strips them as code marks.)
TEST_P(AppStateRemindersToClaude, TheTextArrivesUnchangedAndLeavesTheFile)
{
    const QStringList texts {QStringLiteral("foo\\' ; echo INJECTED ; #"), QStringLiteral("it's"),
        QStringLiteral("a\\\\b"), QStringLiteral("ends in \\"), QStringLiteral("$(touch pwned)"),
        QStringLiteral("x && touch pwned | cat > \"y\" <z"), QStringLiteral("%self"), QStringLiteral("{a,b}")};
    QStringList lines;
    // The days run from 03 to 10 for the eight texts, so no two keys share a date. The number is
    // filled in first and the text last, which keeps a % in a text such as %self from being
    // searched for place markers.
    for (qsizetype i = 0; i < texts.size(); ++i)
        lines.append(QStringLiteral("2030-01-%1 09:00 Claude: %2").arg(i + 3, 2, 10, QLatin1Char('0')).arg(texts[i]));
    std::optional<StubPrograms> programs;
    ReminderActionsFixture f(lines, QString::fromLatin1(GetParam()), programs);
    AppState &state = f.state();
    // Claude Code starts even when Codex is the chosen agent.
    state.setCodingAgent(CodingAgent::codex);
    // Hidden panel and Code tab: the checks after the loop show that the panel was opened while
    // the tab was left alone.
    state.setShowsTerminalPanel(false);
    state.setWorkspaceTab(WorkspaceTab::code);

    for (qsizetype i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i].toStdString());
        ASSERT_TRUE(f.cachedKeys().contains(lines[i])) << f.cachedKeys().join('\n').toStdString();
        // The last argument is true for the first text alone. That start opens the panel and
        // selects the project; the later ones, with false, must still open a tab and run.
        ASSERT_TRUE(state.startClaude(lines[i], f.id, i == 0));
        // The line has left the file, the cache and the notifications before Claude starts.
        EXPECT_FALSE(f.file().contains(lines[i]));
        EXPECT_FALSE(f.cachedKeys().contains(lines[i]));
        EXPECT_FALSE(f.pendingKeys().contains(lines[i]));
        EXPECT_EQ(f.tabCount(), i + 1);
        // The new tab is the last one, and it is the selected one as well.
        EXPECT_EQ(state.terminals().tabs(f.id).selectedID(), state.terminals().tabs(f.id).tabs().last().id);
        // What the stub was really started with, after the shell had read the command line.
        const std::optional<ProgramRun> run = programs->next();
        ASSERT_TRUE(run);
        EXPECT_EQ(run->program, "claude");
        EXPECT_EQ(run->folder, f.project().folderPath);
        // The whole text must arrive as a single argument, the last. For an empty argument list
        // value gives an empty string, so the comparison fails and the test does not crash.
        EXPECT_EQ(run->arguments.value(run->arguments.size() - 1), texts[i]);
    }
    EXPECT_TRUE(state.showsTerminalPanel());
    EXPECT_EQ(state.selection(), SidebarItem::project(f.id));
    EXPECT_EQ(state.workspaceTab(), WorkspaceTab::code);
    // Texts with touch pwned would create this file in the project folder if a shell ran them and
    // not just passed them on.
    EXPECT_FALSE(QFileInfo::exists(f.project().folderPath + "/pwned"));
    EXPECT_FALSE(state.alert());
}

// The shell's file name becomes the test's suffix, such as fish, because a test name may not
// contain the slashes of a path.
INSTANTIATE_TEST_SUITE_P(Shells, AppStateRemindersToClaude, testing::Values("/bin/dash", "/bin/bash", "/usr/bin/fish"),
    [](const auto &info) { return QFileInfo(info.param).fileName().toStdString(); });

TEST(AppStateReminders, AProjectIsRescannedWhenItsAgentStopsWorking)
{
    ReminderActionsFixture f({});
    AppState &state = f.state();
    // One tab throughout, since a change is found by comparing a tab's activity with the one it
    // had in the call before.
    const QUuid tab = QUuid::createUuid();
    const auto claude = [&](const QUuid &tabID, const ClaudeActivity &activity) {
        return RunningClaude {tabID, f.id, QString(), activity, CodingAgent::claude};
    };
    // Whether a rescan took the new line over (a scan started by the calls lands within
    // the wait).
    const auto rescanned = [&](const QString &line, int milliseconds) {
        // The line is written directly to the file, so its notification can appear only through a
        // rescan.
        f.writeLines({line});
        // A rescan that is expected gets up to 30 seconds but ends the wait as soon as it lands.
        // One that must not happen is watched for 300 ms, as that time is spent in full.
        return waitUntil([&] { return f.pendingKeys().contains(line); }, milliseconds);
    };

    // Seen for the first time while working, or while ready: no rescan.
    state.rescanProjectsOfFinishedClaudes({claude(tab, ClaudeActivity::working())});
    state.rescanProjectsOfFinishedClaudes(
        {claude(tab, ClaudeActivity::working()), claude(QUuid::createUuid(), ClaudeActivity::ready())});
    // Working → needs you: rescanned once.
    state.rescanProjectsOfFinishedClaudes({claude(tab, ClaudeActivity::needsYou(QStringLiteral("Allow?")))});
    EXPECT_TRUE(rescanned(QStringLiteral("2030-01-05 09:00 First"), 30000));
    // Still needing the user: no further rescan.
    state.rescanProjectsOfFinishedClaudes({claude(tab, ClaudeActivity::needsYou(QStringLiteral("Allow?")))});
    EXPECT_FALSE(rescanned(QStringLiteral("2030-01-05 09:00 Second"), 300));
    // A tab that left the list is forgotten: working, gone, then ready is no change.
    state.rescanProjectsOfFinishedClaudes({claude(tab, ClaudeActivity::working())});
    state.rescanProjectsOfFinishedClaudes({});
    // The empty list in between removed the memory of working; had it stayed, this would count as
    // finished and take the third line over.
    state.rescanProjectsOfFinishedClaudes({claude(tab, ClaudeActivity::ready())});
    EXPECT_FALSE(rescanned(QStringLiteral("2030-01-05 09:00 Third"), 300));
    // Working → ready: rescanned.
    state.rescanProjectsOfFinishedClaudes({claude(tab, ClaudeActivity::working())});
    state.rescanProjectsOfFinishedClaudes({claude(tab, ClaudeActivity::ready())});
    EXPECT_TRUE(rescanned(QStringLiteral("2030-01-05 09:00 Fourth"), 30000));
}

} // namespace
