/*
 * Runs TerminalSessions against real shells and the real hook command, and checks tabs, views,
 * agent states and typed command lines. Each test starts with a Fixture, which points the
 * environment at temporary folders before it makes the sessions. Agent records reach a tab through
 * its events file, and shell output through its view; both arrive while the event loop runs, so
 * the tests act, wait for a condition and only then compare. Where nothing is expected to happen,
 * some let the loop run for a fixed time instead.
 */
#include "Quorvel/Terminal/TerminalSessions.h"

#include "QuorvelCore/Agents/ClaudeHooks.h"
#include "QuorvelCore/Terminal/TerminalSurface.h"
#include "QuorvelShared/Foundation/UuidText.h"
#include "QuorvelShared/Projects/RunCommand.h"

#include "support/EnvironmentGuard.h"
#include "support/EventLoopWait.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// A data folder of its own, bash as the login shell and a home without start-up files.
struct Fixture {
    // Members are destroyed from last to first, so the sessions go while the changed environment
    // and the folder object still exist. Keep these two above the sessions.
    TempDir dir;
    EnvironmentGuard environment;
    Project project;
    ProjectFolder extra;
    std::unique_ptr<TerminalSessions> sessions;
    // Calls of onClaudeChange so far. Tests compare it before and after a step to see one report
    // or none.
    int claudeChanges = 0;

    explicit Fixture(const char *shell = "/bin/bash")
    {
        // The environment has to be complete before the sessions are made at the end:
        // prepareHooksFolder depends on QUORVEL_DATA_DIR, and the shells get their HOME, SHELL and
        // PATH from here.
        environment.set("QUORVEL_DATA_DIR", dir.mkdir("data"));
        environment.set("HOME", dir.mkdir("home"));
        environment.set("SHELL", shell);
        environment.set("PATH", "/usr/bin:/bin");
        // Unset, so that the LANG=C.UTF-8 expected of the shell environment can't come from the
        // machine that runs the tests.
        environment.unset("LANG");
        project.id = QUuid::createUuid();
        project.folderPath = dir.mkdir("main");
        extra = {QUuid::createUuid(), "api", dir.mkdir("api"), {}, {}, {}};
        project.extraFolders = QList<ProjectFolder> {extra};
        // hook() dereferences claudeFolder(), so the hooks folder has to be there for the tests
        // that send records.
        sessions = std::make_unique<TerminalSessions>(ClaudeHooks::prepareHooksFolder());
        sessions->onClaudeChange = [this] { ++claudeChanges; };
    }

    // Appends a record the way the agent's hook does: the real hook command run by sh
    // with the payload on its standard input.
    void hook(const QUuid &tab, const QByteArray &payload)
    {
        QProcess process;
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        // This variable alone ties a record to its tab: the command is the same for all tabs and
        // finds the events file through it.
        variables.insert(ClaudeHooks::eventsVariable, ClaudeHooks::eventsFile(*sessions->claudeFolder(), tab));
        process.setProcessEnvironment(variables);
        process.start("/bin/sh", {"-c", ClaudeHooks::wholePayloadCommand()});
        process.write(payload);
        // Ends the command's input. A command that reads its whole input would otherwise wait for
        // more until the five seconds are over.
        process.closeWriteChannel();
        // A fatal assertion returns from this helper only; the calling test goes on.
        ASSERT_TRUE(process.waitForFinished(5000));
    }
    // Text of the scrollback and the visible rows together. Row 0 is the first visible one and
    // older rows count below it, so ten rows of scrollback make the range start at -10. A tab
    // without a view gives an empty text, which lets waits poll before the view exists.
    QString screen(const QUuid &tab)
    {
        ProjectTerminalView *view = sessions->existingView(tab);
        if (!view)
            return {};
        return view->withSurface([&](TerminalSurface &surface) {
            return surface.text(-surface.scrollbackSize(), 0, view->rows() - 1, view->columns() - 1);
        });
    }
    // Waits for the sign of a prompt, $ or for root #, anywhere on the screen. Call it before
    // other output that may hold one of them.
    bool readyFor(const QUuid &tab)
    {
        return waitUntil([&] { return screen(tab).contains("$") || screen(tab).contains("#"); });
    }
};

// The id goes into the JSON without escaping, which is enough for UUIDs.
QByteArray sessionStart(const QString &session)
{
    return R"({"hook_event_name":"SessionStart","session_id":")" + session.toUtf8() + R"("})";
}

} // namespace

TEST(TerminalSessions, ShellEnvironmentInOrderAndInTheRealTab)
{
    Fixture fixture;
    // Set before the environment is asked for, so an inherited variable with a known value has its
    // place in the order.
    EnvironmentGuard extra("DISPLAY", ":7");
    const auto tab = fixture.sessions->addTab(fixture.project, std::nullopt);
    const QStringList environment = fixture.sessions->shellEnvironment(tab.id);
    ASSERT_GE(environment.size(), 9);
    EXPECT_EQ(environment.mid(0, 3), (QStringList {"TERM=xterm-256color", "COLORTERM=truecolor", "LANG=C.UTF-8"}));
    // Index of the first entry with this prefix, or -1 when there is none, so that the order of
    // variables can be compared as numbers.
    const auto at = [&](const QString &prefix) {
        for (qsizetype i = 0; i < environment.size(); ++i) {
            if (environment[i].startsWith(prefix))
                return i;
        }
        return qsizetype(-1);
    };
    EXPECT_LT(at("DISPLAY=:7"), at("HOME="));
    EXPECT_LT(at("HOME="), at("PATH="));
    EXPECT_LT(at("PATH="), at("SHELL=/bin/bash"));
    // Checks two things at once. Without QUORVEL_DATA_DIR the right side is the place of
    // TERM_PROGRAM; with it the right side is -1, and no result of at() is below that.
    EXPECT_LT(at("SHELL="), at("QUORVEL_DATA_DIR") < 0 ? at("TERM_PROGRAM=Quorvel") : -1);
    // Next to each other, not merely in order: with TERM_PROGRAM at 8 the settings have to be at
    // 9.
    EXPECT_EQ(at("TERM_PROGRAM=Quorvel") + 1, at("QUORVEL_CLAUDE_SETTINGS="));
    EXPECT_EQ(environment.at(at("QUORVEL_CLAUDE_EVENTS=")),
        "QUORVEL_CLAUDE_EVENTS=" + *fixture.sessions->claudeFolder() + "/" + uuidText(tab.id) + ".events");
    EXPECT_EQ(environment.last().section('=', 0, 0), "QUORVEL_CODEX_PROMPT");
    EXPECT_EQ(at("QUORVEL_DATA_DIR"), -1) << "nothing else of the application's environment";

    // The same variables reach the shell, which runs as a login shell in the main folder.
    fixture.sessions->run("/usr/bin/env > env.txt; echo $0 > name.txt", fixture.project, std::nullopt);
    // name.txt is written after env has ended, so once it has content env.txt is complete.
    // Existence alone is not enough, because the shell creates the file before echo fills it.
    ASSERT_TRUE(waitUntil([&] {
        return QFile::exists(fixture.project.folderPath + "/name.txt")
            && QFileInfo(fixture.project.folderPath + "/name.txt").size() > 0;
    }));
    QFile seen(fixture.project.folderPath + "/env.txt");
    ASSERT_TRUE(seen.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(seen.readAll()).split('\n');
    for (const QString &entry : environment) {
        // Only names with these prefixes are compared. A login shell reads system start-up files,
        // which may set others, such as PATH, anew. The prefix TERM takes in TERM_PROGRAM too.
        if (entry.startsWith("TERM") || entry.startsWith("QUORVEL_CLAUDE_EVENTS") || entry.startsWith("DISPLAY")) {
            EXPECT_TRUE(lines.contains(entry)) << entry.toStdString();
        }
    }
    // A dash before the name in $0 marks a login shell.
    EXPECT_EQ(fixture.dir.read("main/name.txt").trimmed(), "-bash");
}

TEST(TerminalSessions, ViewsAreMadeOnceEndAndRestart)
{
    Fixture fixture;
    const auto first = fixture.sessions->addTab(fixture.project, std::nullopt);
    ProjectTerminalView *view = fixture.sessions->terminalView(first.id, fixture.project);
    EXPECT_EQ(fixture.sessions->terminalView(first.id, fixture.project), view);
    // Kept to tell a new shell from the old one at the end. The view's pointer would not do, since
    // a new object may get the address of a freed one.
    const qint64 pid = view->processId();
    ASSERT_TRUE(fixture.readyFor(first.id));

    // Ctrl+Shift+W in the only tab changes nothing; with two tabs it closes the tab.
    EXPECT_FALSE(view->closeTab());
    const auto second = fixture.sessions->addTab(fixture.project, fixture.extra);
    ProjectTerminalView *secondView = fixture.sessions->terminalView(second.id, fixture.project);
    // The carriage return is what the Return key sends; without it the line would stay unrun at
    // the prompt.
    secondView->send(QString("pwd > where.txt\r"));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(fixture.extra.path + "/where.txt"); }))
        << "tabs of a folder start there";
    EXPECT_TRUE(secondView->closeTab());
    EXPECT_FALSE(fixture.sessions->isOpen(second.id, fixture.project.id));
    EXPECT_EQ(fixture.sessions->existingView(second.id), nullptr);

    // An agent whose shell ends is no longer running: its activity goes, the owner hears.
    fixture.hook(first.id, sessionStart("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    ASSERT_TRUE(waitUntil([&] { return fixture.sessions->claudeActivity(first.id).has_value(); }));
    // Taken after the start has been reported, so the end of the shell has to account for exactly
    // one more.
    const int changes = fixture.claudeChanges;
    view->send(QString("exit\r"));
    ASSERT_TRUE(waitUntil([&] { return fixture.sessions->ended().contains(first.id); }));
    EXPECT_EQ(fixture.sessions->existingView(first.id), view) << "an ended tab keeps its view";
    EXPECT_FALSE(fixture.sessions->claudeActivity(first.id));
    // The id came in capitals and is kept in lower case. It outlives the activity: the tab still
    // knows its session although no agent runs.
    EXPECT_EQ(fixture.sessions->claude().value(first.id).sessionID, "6f9619ff-8b86-d011-b42d-00c04fc964ff");
    EXPECT_EQ(fixture.claudeChanges, changes + 1);
    EXPECT_TRUE(fixture.sessions->runningClaudes().isEmpty());
    EXPECT_EQ(fixture.sessions->terminalView(first.id, fixture.project), view) << "not restarted by asking";

    // stop() takes the tab out of the ended ones, and the next terminalView() then starts a new
    // shell. Without this step the same call returned the old view.
    fixture.sessions->stop(first.id);
    EXPECT_FALSE(fixture.sessions->ended().contains(first.id));
    ProjectTerminalView *restarted = fixture.sessions->terminalView(first.id, fixture.project);
    EXPECT_NE(restarted->processId(), pid);
    // Neither the end of the shell nor stop() takes the tab out of the project's list.
    EXPECT_TRUE(fixture.sessions->isOpen(first.id, fixture.project.id));
}

TEST(TerminalSessions, AgentStatesFromTheRealHooks)
{
    Fixture fixture;
    const auto tab = fixture.sessions->addTab(fixture.project, std::nullopt);
    const auto other = fixture.sessions->addTab(fixture.project, std::nullopt);
    const QString session = "6f9619ff-8b86-d011-b42d-00c04fc964ff";

    // Two records in one burst: both applied in order, one report.
    fixture.hook(tab.id, sessionStart(session));
    fixture.hook(tab.id, R"({"hook_event_name":"UserPromptSubmit","session_id":")" + session.toUtf8() + R"("})");
    ASSERT_TRUE(waitUntil([&] { return fixture.claudeChanges == 1; }));
    // The wait above ends with the first report. Half a second more gives a second one the chance
    // to show, if each record were reported on its own.
    runEventLoop(500);
    EXPECT_EQ(fixture.claudeChanges, 1);
    // A session start alone leads to ready, so working shows that the prompt record was applied
    // after it.
    EXPECT_EQ(fixture.sessions->claudeActivity(tab.id), ClaudeActivity::working());
    ASSERT_EQ(fixture.sessions->runningClaudes().size(), 1);
    EXPECT_EQ(fixture.sessions->runningClaudes().first(),
        (RunningClaude {tab.id, fixture.project.id, session, ClaudeActivity::working(), CodingAgent::claude}));

    // A record written in two parts is applied when it is whole.
    const QString events = ClaudeHooks::eventsFile(*fixture.sessions->claudeFolder(), tab.id);
    QFile file(events);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(R"({"hook_event_name":"Stop","last_assistant_message":"Done.)");
    // The flush puts the half record into the file while the handle stays open for the rest. The
    // activity has to stay working for the 700 ms that follow.
    file.flush();
    runEventLoop(700);
    EXPECT_EQ(fixture.sessions->claudeActivity(tab.id), ClaudeActivity::working());
    // Closes the JSON string and object and adds the separator, so that both pieces join into one
    // record with the reply Done.
    file.write("\"}" + ClaudeHooks::separator());
    file.close();
    ASSERT_TRUE(waitUntil([&] { return fixture.sessions->claudeActivity(tab.id) == ClaudeActivity::ready(); }));
    EXPECT_EQ(fixture.sessions->lastReply(tab.id), "Done.");
    // One report for working and one for ready; the half record added none.
    EXPECT_EQ(fixture.claudeChanges, 2);

    // Events that leave the state as it was store it without a report.
    fixture.hook(tab.id, R"({"hook_event_name":"Stop","last_assistant_message":"Done."})");
    // With no report due there is no condition to wait for, so the loop runs for a fixed time and
    // the count is compared afterwards.
    runEventLoop(800);
    EXPECT_EQ(fixture.claudeChanges, 2);

    // A file replaced by a shorter one is read from its start.
    ASSERT_TRUE(QFile::remove(events));
    // The hook makes the file anew with one record where four had been. Reading on from the old
    // position would miss it, and the activity would stay ready.
    fixture.hook(tab.id, R"({"hook_event_name":"UserPromptSubmit"})");
    ASSERT_TRUE(waitUntil([&] { return fixture.sessions->claudeActivity(tab.id) == ClaudeActivity::working(); }));

    // A state without a session id is no running agent; agent() needs an activity.
    fixture.hook(other.id, R"({"hook_event_name":"UserPromptSubmit"})");
    ASSERT_TRUE(waitUntil([&] { return fixture.sessions->claudeActivity(other.id).has_value(); }));
    // Both tabs have an activity now, but only the first was ever given a session id. It keeps
    // that id although its latest record had none.
    EXPECT_EQ(fixture.sessions->runningClaudes().size(), 1);
    fixture.hook(other.id, R"({"hook_event_name":"SessionEnd"})");
    ASSERT_TRUE(waitUntil([&] { return !fixture.sessions->claudeActivity(other.id).has_value(); }));
    EXPECT_EQ(fixture.sessions->agent(other.id), std::nullopt);
    EXPECT_EQ(fixture.sessions->agent(tab.id), CodingAgent::claude);
}

TEST(TerminalSessions, StoppingAndClosingReportOnce)
{
    Fixture fixture;
    QList<QUuid> tabs;
    for (int i = 0; i < 3; ++i) {
        // Tabs 0 and 1 belong to the main folder and tab 2 to the extra one; each gets a session
        // of its own.
        tabs << fixture.sessions->addTab(fixture.project, i == 2 ? std::optional(fixture.extra) : std::nullopt).id;
        fixture.hook(tabs.last(), sessionStart(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    }
    ASSERT_TRUE(waitUntil([&] { return fixture.sessions->claude().size() == 3; }));
    // Lets reports still on their way arrive before the counter is set to 0. Otherwise they would
    // be taken for reports of stop().
    runEventLoop(400);
    const QString events = ClaudeHooks::eventsFile(*fixture.sessions->claudeFolder(), tabs[0]);
    ASSERT_TRUE(QFile::exists(events));

    fixture.claudeChanges = 0;
    fixture.sessions->stop(tabs[0]);
    EXPECT_EQ(fixture.claudeChanges, 1) << "a tab with an agent state";
    // The file goes together with the state, so old records can't be read again.
    EXPECT_FALSE(QFile::exists(events));
    fixture.sessions->stop(tabs[0]);
    EXPECT_EQ(fixture.claudeChanges, 1) << "nothing left to forget";

    // The extra folder's tab goes; the list stays, also when it becomes empty.
    fixture.sessions->closeTerminals(fixture.extra.id, fixture.project.id);
    EXPECT_EQ(fixture.claudeChanges, 2);
    // tabs[0] was stopped but not closed, so it is still listed beside tabs[1].
    EXPECT_EQ(fixture.sessions->tabs(fixture.project.id).tabs().size(), 2);

    // Only tabs[1] still has an agent state. Unlike stop(), close() and closeAll() report on each
    // call here, with or without a state, which takes the count from 2 to 5 in three calls.
    fixture.sessions->close(fixture.project.id);
    EXPECT_EQ(fixture.claudeChanges, 3) << "one report for the whole project";
    EXPECT_FALSE(fixture.sessions->hasOpenedTerminal(fixture.project.id));
    fixture.sessions->close(fixture.project.id);
    EXPECT_EQ(fixture.claudeChanges, 4) << "also when nothing was there";
    fixture.sessions->closeAll();
    EXPECT_EQ(fixture.claudeChanges, 5);
    // An unknown project has an empty list and no opened terminal; asking is no error.
    EXPECT_TRUE(fixture.sessions->tabs(QUuid::createUuid()).tabs().isEmpty());
    EXPECT_FALSE(fixture.sessions->hasOpenedTerminal(QUuid::createUuid()));
}

TEST(TerminalSessions, CommandLinesGoToTheRightTab)
{
    Fixture fixture;
    // No list yet: a list and a first tab are made.
    fixture.sessions->run("echo one > one.txt", fixture.project, std::nullopt);
    // A copy of the list as it is now. Later runs don't show in it, so it is fetched again before
    // the next look.
    auto tabs = fixture.sessions->tabs(fixture.project.id);
    ASSERT_EQ(tabs.tabs().size(), 1);
    const QUuid first = tabs.tabs().first().id;
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(fixture.project.folderPath + "/one.txt"); }));

    // The selected tab works in the main folder: reused for the main folder and for no folder.
    fixture.sessions->run("echo two > two.txt", fixture.project, fixture.project.id);
    // The project's own id stands for its main folder, so the first tab fits and no second one is
    // made.
    EXPECT_EQ(fixture.sessions->tabs(fixture.project.id).tabs().size(), 1);
    // Another folder: a new selected tab there.
    fixture.sessions->run("echo three > three.txt", fixture.project, fixture.extra.id);
    tabs = fixture.sessions->tabs(fixture.project.id);
    ASSERT_EQ(tabs.tabs().size(), 2);
    EXPECT_EQ(tabs.selected()->folderName, "api");
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(fixture.extra.path + "/three.txt"); }));

    // An ended selected tab is restarted in its folder, then typed into.
    fixture.sessions->selectTab(first, fixture.project.id);
    fixture.sessions->existingView(first)->send(QString("exit\r"));
    ASSERT_TRUE(waitUntil([&] { return fixture.sessions->ended().contains(first); }));
    fixture.sessions->run("echo four > four.txt", fixture.project, std::nullopt);
    // Looked at without a wait: the restart happens within run(), before the event loop gets its
    // turn again.
    EXPECT_FALSE(fixture.sessions->ended().contains(first));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(fixture.project.folderPath + "/four.txt"); }));

    // A run command gets its own tab, restarted on every run.
    const auto command = RunCommand::make("Serve", "sleep 60");
    ASSERT_TRUE(command);
    fixture.sessions->run(*command, fixture.project, fixture.project.id);
    // Copied out of the list, so its id and name stay usable while later runs change the tabs.
    const auto runTab = *fixture.sessions->tabs(fixture.project.id).selected();
    EXPECT_EQ(runTab.runName, "Serve");
    const qint64 pid = fixture.sessions->existingView(runTab.id)->processId();
    // The first program has to be running before the second run, so that the restart meets a busy
    // shell; sleep 60 lasts long enough for that.
    ASSERT_TRUE(waitUntil([&] { return fixture.sessions->isRunningProgram(runTab.id); }));
    fixture.sessions->run(*command, fixture.project, fixture.project.id);
    EXPECT_EQ(fixture.sessions->tabs(fixture.project.id).selectedID(), runTab.id);
    // The main tab, the api tab and the run tab. The second run adds none, and only the process in
    // the run tab changes.
    EXPECT_EQ(fixture.sessions->tabs(fixture.project.id).tabs().size(), 3);
    EXPECT_NE(fixture.sessions->existingView(runTab.id)->processId(), pid);
}

// A line typed into a shell that has just started waits for its prompt: typed earlier, the
// terminal would echo it and the line editor show it again after the prompt.
TEST(TerminalSessions, ALineForANewShellShowsOnce)
{
    // The typed line holds $((6*7)) and its output 42, so the screen tells them apart: answer-42
    // appears only once the shell has worked the line out.
    const auto command = RunCommand::make("Answer", "echo answer-$((6*7))");
    ASSERT_TRUE(command);
    // Two ways to the same line: as a run command with a tab of its own, and as plain text for the
    // first tab. Both make the tab, so both meet a new shell.
    const std::function<void(Fixture &)> runs[] = {
        [&](Fixture &fixture) { fixture.sessions->run(*command, fixture.project, fixture.project.id); },
        [&](Fixture &fixture) { fixture.sessions->run(command->command(), fixture.project, std::nullopt); },
    };
    for (const auto &run : runs) {
        // A new fixture for each way, so the second doesn't find a shell already at its prompt.
        Fixture fixture;
        run(fixture);
        const QUuid tab = *fixture.sessions->tabs(fixture.project.id).selectedID();
        // The newline in front asks for the answer at the start of a row, below the typed line.
        ASSERT_TRUE(waitUntil([&] { return fixture.screen(tab).contains("\nanswer-42"); }))
            << fixture.screen(tab).toStdString();
        EXPECT_EQ(fixture.screen(tab).count("echo answer-$((6*7))"), 1) << fixture.screen(tab).toStdString();
    }
}

TEST(TerminalSessions, PastingIntoAnAgentAndDictation)
{
    Fixture fixture;
    const auto tab = fixture.sessions->addTab(fixture.project, std::nullopt);
    ProjectTerminalView *view = fixture.sessions->terminalView(tab.id, fixture.project);
    ASSERT_TRUE(fixture.readyFor(tab.id));
    const QString received = fixture.dir.filePath("received");

    // Without an agent state nothing is typed.
    EXPECT_FALSE(fixture.sessions->paste("hello", tab.id));
    fixture.hook(tab.id, sessionStart("6f9619ff-8b86-d011-b42d-00c04fc964ff"));
    ASSERT_TRUE(waitUntil([&] { return fixture.sessions->claudeActivity(tab.id) == ClaudeActivity::ready(); }));

    // Ready, but the shell is back at its prompt: the agent has gone.
    const int changes = fixture.claudeChanges;
    // paste() notices by itself that no program runs in the shell, drops the ready state and
    // refuses. The state from the hook is not enough for it to type.
    EXPECT_FALSE(fixture.sessions->paste("hello", tab.id));
    EXPECT_FALSE(fixture.sessions->claudeActivity(tab.id));
    // The activity is gone at once, while the report is waited for, as it may need the event loop.
    ASSERT_TRUE(waitUntil([&] { return fixture.claudeChanges == changes + 1; }));

    // A stand-in agent that asks for bracketed pastes and records what it gets.
    view->send(QString("stty raw -echo; printf '\\033[?2004h'; cat > %1\r").arg(received));
    // Both conditions are needed. Bash's line editor may switch on bracketed paste too, so the
    // mode alone doesn't show that cat has taken over; and cat alone doesn't show that the view
    // has seen the switch.
    ASSERT_TRUE(waitUntil([&] { return fixture.sessions->isRunningProgram(tab.id) && view->isBracketedPasteMode(); }));
    fixture.hook(tab.id, R"({"hook_event_name":"Stop"})");
    ASSERT_TRUE(waitUntil([&] { return fixture.sessions->claudeActivity(tab.id) == ClaudeActivity::ready(); }));
    EXPECT_TRUE(fixture.sessions->paste("fix it\x1b[201~ now", tab.id));
    // Set by paste() itself, with no record from a hook. This is what makes the second paste fail
    // straight away.
    EXPECT_EQ(fixture.sessions->claudeActivity(tab.id), ClaudeActivity::working());
    EXPECT_FALSE(fixture.sessions->paste("again", tab.id)) << "a working agent is not typed into";
    // Only the escape byte is taken out of the text: ESC[201~ arrives as the plain characters
    // [201~, so the paste ends at the mark that paste() adds. The \r behind that mark submits the
    // message. Raw mode matters here, or the terminal would turn \r into a newline.
    const QByteArray expected = "\x1b[200~fix it[201~ now\x1b[201~\r";
    ASSERT_TRUE(waitUntil([&] { return fixture.dir.read("received") == expected; }))
        << fixture.dir.read("received").toStdString();

    // Dictation: bracketed, without a Return.
    fixture.sessions->typeDictation("say this", tab.id);
    // cat still writes to the same file, so the dictated text follows the first paste. The missing
    // \r leaves it unsent.
    const QByteArray dictated = expected + "\x1b[200~say this\x1b[201~";
    ASSERT_TRUE(waitUntil([&] { return fixture.dir.read("received") == dictated; }));

    // Into an ended tab nothing is typed.
    fixture.sessions->stop(tab.id);
    fixture.sessions->typeDictation("lost", tab.id);
    EXPECT_EQ(fixture.dir.read("received"), dictated);
}

TEST(TerminalSessions, AgentCommandLinesWithAndWithoutHooks)
{
    Fixture fixture;
    // The variable stays unexpanded in the command line. The shell fills it in from the
    // environment of its tab, and the double quotes keep the value one argument.
    EXPECT_TRUE(fixture.sessions->claudeCommand("", {}).contains("--settings \"$QUORVEL_CLAUDE_SETTINGS\""));
    EXPECT_TRUE(fixture.sessions->codexCommand("", {}).startsWith("codex -c \"hooks=$QUORVEL_CODEX_HOOKS\""));

    // A data folder that can't hold the hooks folder: bare command lines, no hook variables.
    TempDir dir;
    // The variable now names a plain file, in which no folder can be made. It has to be set before
    // bare is built, since the hooks folder is prepared in that line.
    EnvironmentGuard blocked("QUORVEL_DATA_DIR", dir.write("file", "x"));
    TerminalSessions bare(ClaudeHooks::prepareHooksFolder());
    EXPECT_FALSE(bare.claudeFolder());
    EXPECT_EQ(bare.claudeCommand("", {}), "claude");
    // The prompt comes in already quoted and is passed on as it is, at the end; the folder is
    // quoted by the call and stands before it.
    EXPECT_EQ(bare.codexCommand("'-- fix'", {"/b"}), "codex --add-dir '/b' '-- fix'");
    const QStringList environment = bare.shellEnvironment(QUuid::createUuid());
    // The agents' variables otherwise follow TERM_PROGRAM, so its last place shows that all of
    // them are left out.
    EXPECT_EQ(environment.last(), "TERM_PROGRAM=Quorvel");
}
