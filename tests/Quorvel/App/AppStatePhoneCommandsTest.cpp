// Commands from a real sync folder's service carried out by the state: the log and its
// summaries, agents started and resumed in real terminal tabs whose login shells find stub
// agents, messages pasted into a stand-in agent or queued, tasks and reminders written into
// QUORVEL.md, and a hostile task reaching the agent as one argument in fish and dash.
#include "AppStateFixture.h"

#include "Quorvel/Analysis/InsightsStore.h"
#include "Quorvel/Terminal/TerminalSessions.h"
#include "QuorvelCore/Agents/ClaudeHooks.h"
#include "QuorvelCore/Agents/TranscriptFixtures.h"
#include "QuorvelCore/Sync/ICloudSync.h"
#include "QuorvelCore/Terminal/TerminalSurface.h"
#include "QuorvelShared/Foundation/UuidText.h"
#include "QuorvelShared/ProjectFile/TaskChat.h"

#include "support/EnvironmentGuard.h"
#include "support/QStringPrinter.h"
#include "support/StubPrograms.h"
#include "support/SyncFolder.h"
#include "support/TimeZoneGuard.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;
namespace t = quorvel::test::transcript;
using Action = PhoneCommand::Action;

namespace {

// The start of the state's clock: the reminders below lie a day or two after it.
QDateTime handleNow()
{
    return QDateTime(QDate(2030, 1, 1), QTime(8, 0), Qt::UTC);
}

// A project "Alpha" with a QUORVEL.md, scanned once, on Today, in a state whose agents in
// the tabs report through a hooks folder, with a sync service over a sync folder of its
// own (on, commands allowed unless told otherwise). The tabs' login shell finds stub
// `claude` and `codex` first on its PATH. The state's clock stands at handleNow(), in UTC.
struct HandleFixture {
    TimeZoneGuard zone {"UTC"};
    AppStateFixture app;
    EnvironmentGuard environment;
    StubPrograms programs;
    SyncFolder folder;
    std::unique_ptr<ICloudSync> sync;
    std::optional<QString> hooks;
    QUuid id;

    explicit HandleFixture(const char *shell = "/bin/bash", bool allowed = true)
        : programs(app.data, environment, {"claude", "codex"})
    {
        environment.set("QUORVEL_DATA_DIR", app.data.mkdir("quorvel"));
        environment.set("SHELL", shell);
        sync = std::make_unique<ICloudSync>(folder.database(), *app.settings);
        hooks = ClaudeHooks::prepareHooksFolder(app.data.mkdir("hooks"));
        EXPECT_TRUE(hooks);

        app.iPhoneSync = sync.get();
        app.hooksFolder = hooks;
        app.make();
        state().setClock([] { return handleNow(); });

        app.data.write("alpha/QUORVEL.md",
            "## Now\n- [ ] Ship it\n\n## Next\n- [ ] Old task\n\n## Reminders\n"
            "- 2030-01-02 09:00 Call the bank\n- 2030-01-02 10:00 Claude: tidy the README\n");
        id = app.library->addProject(app.data.filePath("alpha")).projectID;
        app.library->updateProject(id, [](Project &project) { project.name = QStringLiteral("Alpha"); });
        EXPECT_TRUE(finish(state().scanInsights(project(), true)));

        sync->turnOn();
        if (allowed) {
            EXPECT_TRUE(finish(sync->setAllowsCommands(true)));
        }
    }
    ~HandleFixture()
    {
        app.state.reset();
        sync.reset();
    }

    AppState &state() { return *app.state; }
    Project project() const { return *app.library->project(id); }
    QString file() const { return QString::fromUtf8(app.data.read("alpha/QUORVEL.md")); }
    qsizetype tabCount() { return state().terminals().tabs(id).tabs().size(); }

    PhoneCommand command(Action action, std::optional<QString> text = std::nullopt,
        std::optional<QString> sessionID = std::nullopt, std::optional<QDateTime> date = std::nullopt,
        std::optional<QString> section = std::nullopt)
    {
        return PhoneCommand(QUuid::createUuid(), action, id, std::move(sessionID), std::move(text), std::move(section),
            std::move(date), handleNow());
    }

    // Hands the command to the state and gives the one log entry it wrote.
    PhoneCommandLogEntry handle(const PhoneCommand &command)
    {
        const QList<PhoneCommandLogEntry> before = state().phoneCommandLog();
        EXPECT_TRUE(finish(state().handle(command)));
        const QList<PhoneCommandLogEntry> &log = state().phoneCommandLog();
        EXPECT_EQ(log.size(), std::min(before.size() + 1, AppState::phoneCommandLogLength));
        if (log.isEmpty() || (!before.isEmpty() && log.first() == before.first()))
            return {};
        return log.first();
    }

    // Appends an agent event for the tab the way the agent's hook does.
    void hook(const QUuid &tab, const QByteArray &payload)
    {
        QProcess process;
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        variables.insert(ClaudeHooks::eventsVariable, ClaudeHooks::eventsFile(*state().terminals().claudeFolder(), tab));
        process.setProcessEnvironment(variables);
        process.start("/bin/sh", {"-c", ClaudeHooks::wholePayloadCommand()});
        process.write(payload);
        process.closeWriteChannel();
        ASSERT_TRUE(process.waitForFinished(5000));
    }
};

void expectEntry(const PhoneCommandLogEntry &entry, const QString &summary, const QString &outcome, bool ran)
{
    EXPECT_EQ(entry.summary, summary);
    EXPECT_EQ(entry.outcome, outcome);
    EXPECT_EQ(entry.ran, ran);
}

} // namespace

TEST(AppStatePhoneCommands, RefusalsAreLoggedUnderTheirSummaryAndTheLogKeepsTheTenNewest)
{
    HandleFixture fixture("/bin/bash", false);
    AppState &state = fixture.state();
    const QString off = QStringLiteral("Commands from the sync folder are off.");

    // Named by action and project before any rule; a project the library lacks is unknown.
    const struct {
        Action action;
        bool known;
        QString summary;
    } cases[] = {
        {Action::start, true, "Start Claude in Alpha"},
        {Action::resume, true, "Resume a Claude session in Alpha"},
        {Action::send, true, "Message to Claude in Alpha"},
        {Action::addTask, true, "New task in Alpha"},
        {Action::taskChat, true, "Claude about a task in Alpha"},
        {Action::addReminder, true, "New reminder in Alpha"},
        {Action::reminderDone, true, "Reminder done or deleted in Alpha"},
        {Action::snoozeReminder, true, "Reminder moved in Alpha"},
        {Action::sendReminder, true, "Reminder sent to Claude in Alpha"},
        {Action::start, false, "Start Claude in an unknown project"},
        {Action::resume, false, "Resume a Claude session in an unknown project"},
    };
    for (const auto &c : cases) {
        PhoneCommand command = fixture.command(c.action, "text", uuidText(QUuid::createUuid()));
        if (!c.known)
            command.projectID = QUuid::createUuid();
        expectEntry(fixture.handle(command), c.summary, off, false);
    }
    EXPECT_EQ(fixture.tabCount(), 0);

    // Eleven entries written: the first has been pushed out, the newest leads.
    const QList<PhoneCommandLogEntry> &log = state.phoneCommandLog();
    ASSERT_EQ(log.size(), 10);
    EXPECT_EQ(log.first().summary, "Resume a Claude session in an unknown project");
    EXPECT_EQ(log.last().summary, "Resume a Claude session in Alpha");
    EXPECT_EQ(log.first().date, handleNow());
}

class AppStatePhoneCommandsInShell : public testing::TestWithParam<const char *> {};

TEST_P(AppStatePhoneCommandsInShell, AgentsStartInNewTabsAndATaskReachesThemAsOneArgument)
{
    HandleFixture fixture(GetParam());
    AppState &state = fixture.state();
    const QString main = fixture.project().folderPath;

    // Start: a new selected tab of the main folder with the chosen agent; the summary names
    // Claude for both.
    const struct {
        CodingAgent agent;
        const char *program;
    } agents[] = {{CodingAgent::claude, "claude"}, {CodingAgent::codex, "codex"}};
    for (const auto &agent : agents) {
        state.setCodingAgent(agent.agent);
        const qsizetype tabs = fixture.tabCount();
        expectEntry(fixture.handle(fixture.command(Action::start)), "Start Claude in Alpha",
            "Started in a new terminal tab.", true);
        EXPECT_EQ(fixture.tabCount(), tabs + 1);
        const std::optional<ProgramRun> run = fixture.programs.next();
        ASSERT_TRUE(run);
        EXPECT_EQ(run->program, agent.program);
        EXPECT_EQ(run->folder, main);
    }

    // A task written to break out of single quotes arrives whole, for either agent.
    const QString hostile = QStringLiteral("a\\' ; echo INJECTED ; #");
    const std::optional<QString> prompt = TaskChat::prompt(hostile, QuorvelFile::Section::next);
    ASSERT_TRUE(prompt);
    for (const auto &agent : agents) {
        state.setCodingAgent(agent.agent);
        expectEntry(fixture.handle(fixture.command(Action::taskChat, hostile, {}, {}, "next")),
            "Claude about a task in Alpha", "Started in a new terminal tab, with the task.", true);
        const std::optional<ProgramRun> run = fixture.programs.next();
        ASSERT_TRUE(run);
        EXPECT_EQ(run->program, agent.program);
        ASSERT_FALSE(run->arguments.isEmpty());
        EXPECT_EQ(run->arguments.last(), *prompt);
        if (agent.agent == CodingAgent::codex) {
            EXPECT_EQ(run->arguments[run->arguments.size() - 2], "--");
        }
    }
    EXPECT_FALSE(state.alert());
}

INSTANTIATE_TEST_SUITE_P(Shells, AppStatePhoneCommandsInShell, testing::Values("/usr/bin/fish", "/bin/dash"),
    [](const auto &info) { return QFileInfo(info.param).fileName().toStdString(); });

TEST(AppStatePhoneCommands, AResumeFollowsTheHistoryTheSessionIsFoundIn)
{
    HandleFixture fixture;
    AppStateFixture &app = fixture.app;
    AppState &state = fixture.state();
    const QString main = fixture.project().folderPath;
    const QString codexID = QStringLiteral("5d0c2a4e-7f1b-4c3d-9e8f-0a1b2c3d4e5f");
    const QString claudeID = QStringLiteral("7b1e2f3b-0c9d-4e8f-9a7b-000000000001");
    const QString time = QStringLiteral("2029-12-31T09:00:00.000Z");
    app.data.write("codex/sessions/2029/12/31/rollout-" + codexID + ".jsonl",
        R"({"timestamp":")" + time.toUtf8() + R"(","type":"session_meta","payload":{"id":")" + codexID.toUtf8()
            + R"(","cwd":")" + main.toUtf8() + R"("}})" + "\n" + R"({"timestamp":")" + time.toUtf8()
            + R"(","type":"event_msg","payload":{"type":"user_message","message":"codex chat"}})" + "\n");
    app.data.write("claude/projects/" + ClaudeHistory::folderName(main) + "/" + claudeID + ".jsonl",
        t::lines({t::user("claude chat", time), t::assistant({t::textBlock("ok")}, time)}));

    // A Codex chat named in upper case resumes in Codex, whichever agent is chosen.
    const qsizetype tabs = fixture.tabCount();
    expectEntry(fixture.handle(fixture.command(Action::resume, {}, codexID.toUpper())),
        "Resume a Claude session in Alpha", "Resumed in a new terminal tab.", true);
    std::optional<ProgramRun> run = fixture.programs.next();
    ASSERT_TRUE(run);
    EXPECT_EQ(run->program, "codex");
    EXPECT_EQ(run->folder, main);
    EXPECT_EQ(run->arguments.mid(run->arguments.size() - 2), QStringList({"resume", codexID}));
    EXPECT_EQ(fixture.tabCount(), tabs + 1);

    state.setCodingAgent(CodingAgent::codex);
    expectEntry(fixture.handle(fixture.command(Action::resume, {}, claudeID)), "Resume a Claude session in Alpha",
        "Resumed in a new terminal tab.", true);
    run = fixture.programs.next();
    ASSERT_TRUE(run);
    EXPECT_EQ(run->program, "claude");
    EXPECT_TRUE(run->arguments.contains("--resume"));
    EXPECT_TRUE(run->arguments.contains(claudeID));

    // A session neither history holds is refused, and nothing starts.
    const qsizetype before = fixture.tabCount();
    expectEntry(fixture.handle(fixture.command(Action::resume, {}, uuidText(QUuid::createUuid()))),
        "Resume a Claude session in Alpha", QStringLiteral("The session isn’t in this project’s Claude history."),
        false);
    EXPECT_EQ(fixture.tabCount(), before);
}

TEST(AppStatePhoneCommands, AMessageIsPastedIntoAReadyAgentAndQueuedForABusyOne)
{
    HandleFixture fixture;
    AppState &state = fixture.state();
    TerminalSessions &terminals = state.terminals();
    const QString session = QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff");
    const auto tab = terminals.addTab(fixture.project(), std::nullopt);
    ProjectTerminalView *view = terminals.terminalView(tab.id, fixture.project());
    const auto screen = [&] {
        return view->withSurface([&](TerminalSurface &surface) {
            return surface.text(-surface.scrollbackSize(), 0, view->rows() - 1, view->columns() - 1);
        });
    };
    ASSERT_TRUE(waitUntil([&] { return screen().contains("$") || screen().contains("#"); }));
    const QByteArray start = R"({"hook_event_name":"SessionStart","session_id":")" + session.toUtf8() + R"("})";
    const auto ready = [&] {
        return waitUntil([&] { return terminals.claudeActivity(tab.id) == ClaudeActivity::ready(); });
    };

    // Ready by its state, but the shell is back at its prompt: nothing typed, nothing queued.
    fixture.hook(tab.id, start);
    ASSERT_TRUE(ready());
    expectEntry(fixture.handle(fixture.command(Action::send, "hello", session.toUpper())),
        "Message to Claude in Alpha", QStringLiteral("Claude in that tab can’t take a message now."), false);
    EXPECT_TRUE(state.phoneMessages().isEmpty());

    // A stand-in agent that asks for bracketed pastes and records them.
    const QString received = fixture.app.data.filePath("received");
    view->send(QString("stty raw -echo; printf '\\033[?2004h'; cat > %1\r").arg(received));
    ASSERT_TRUE(waitUntil([&] { return terminals.isRunningProgram(tab.id) && view->isBracketedPasteMode(); }));
    fixture.hook(tab.id, start);
    ASSERT_TRUE(ready());
    expectEntry(fixture.handle(fixture.command(Action::send, "fix it\r\n", session)), "Message to Claude in Alpha",
        "Pasted into Claude.", true);
    ASSERT_TRUE(waitUntil([&] { return fixture.app.data.read("received") == "\x1b[200~fix it\x1b[201~\r"; }))
        << fixture.app.data.read("received").toStdString();

    // Now working: the message waits, up to five for the session.
    ASSERT_EQ(terminals.claudeActivity(tab.id), ClaudeActivity::working());
    for (int number = 1; number <= PhoneMessageQueue::maxPerSession; ++number)
        expectEntry(fixture.handle(fixture.command(Action::send, "later " + QString::number(number), session)),
            "Message to Claude in Alpha", "Waiting until Claude is ready for a message.", true);
    expectEntry(fixture.handle(fixture.command(Action::send, "one too many", session)), "Message to Claude in Alpha",
        "Too many messages are already waiting for this Claude.", false);
    ASSERT_EQ(state.phoneMessages().messages().size(), PhoneMessageQueue::maxPerSession);
    EXPECT_EQ(state.phoneMessages().messages().first().sessionID, session);
    EXPECT_EQ(state.phoneMessages().messages().first().text, "later 1");
    EXPECT_EQ(fixture.app.data.read("received"), "\x1b[200~fix it\x1b[201~\r");

    // Ready again: the first waiting message goes in, and the log no longer ends on waiting.
    fixture.hook(tab.id, R"({"hook_event_name":"Stop","session_id":")" + session.toUtf8() + R"("})");
    ASSERT_TRUE(waitUntil([&] { return fixture.app.data.read("received").contains("later 1"); }))
        << fixture.app.data.read("received").toStdString();
    ASSERT_TRUE(waitUntil([&] { return state.phoneCommandLog().first().summary == "Message to Claude"; }));
    expectEntry(state.phoneCommandLog().first(), "Message to Claude",
        "Pasted the message that was waiting into Claude.", true);
    EXPECT_EQ(state.phoneMessages().messages().size(), PhoneMessageQueue::maxPerSession - 1);
}

TEST(AppStatePhoneCommands, ATaskIsWrittenShownLoggedThenRescannedAndSentEvenAfterAFailure)
{
    HandleFixture fixture;
    AppState &state = fixture.state();
    InsightsStore &insights = state.insights();
    const auto cachedNext = [&] {
        const std::optional<ProjectInsights> cached = insights.insights(fixture.project());
        if (!cached || !cached->file)
            return QStringList {"(no file)"};
        QStringList texts;
        for (const QuorvelFile::Item &item : cached->file->items(QuorvelFile::Section::next))
            texts.append(item.text);
        return texts;
    };
    // What the cache showed when the entry was written, before the rescan.
    QStringList shownAtLog;
    QObject::connect(&state, &AppState::phoneCommandLogChanged, &state, [&] { shownAtLog = cachedNext(); });

    const qint64 builds = state.iPhoneSendBuilds();
    expectEntry(fixture.handle(fixture.command(Action::addTask, "  Write the docs\t")), "New task in Alpha",
        "Added to Next in QUORVEL.md.", true);
    EXPECT_TRUE(fixture.file().contains("## Next\n- [ ] Old task\n- [ ] Write the docs\n")) << fixture.file().toStdString();
    EXPECT_EQ(shownAtLog, QStringList({"Old task", "Write the docs"}));
    EXPECT_GT(state.iPhoneSendBuilds(), builds);

    // The file has gone: the error is the outcome, and the rescan still follows (the cache
    // loses the file) with another send.
    ASSERT_TRUE(QFile::remove(fixture.app.data.filePath("alpha/QUORVEL.md")));
    const qint64 sent = state.iPhoneSendBuilds();
    const QuorvelFileOnDisk::Error noFile {QuorvelFile::MoveError {QuorvelFile::MoveError::noFile}};
    expectEntry(fixture.handle(fixture.command(Action::addTask, "Another")), "New task in Alpha", noFile.message(),
        false);
    EXPECT_EQ(cachedNext(), QStringList {"(no file)"});
    EXPECT_GT(state.iPhoneSendBuilds(), sent);
}

TEST(AppStatePhoneCommands, RemindersAreAddedRemovedMovedAndSentToClaude)
{
    HandleFixture fixture;
    const QString bank = QStringLiteral("2030-01-02 09:00 Call the bank");
    const QString readme = QStringLiteral("2030-01-02 10:00 Claude: tidy the README");
    const auto at = [](int day, int hour) { return QDateTime(QDate(2030, 1, day), QTime(hour, 0), Qt::UTC); };

    expectEntry(fixture.handle(fixture.command(Action::addReminder, "claude: check the deploy", {}, at(3, 10))),
        "New reminder in Alpha", "Added to Reminders in QUORVEL.md.", true);
    EXPECT_TRUE(fixture.file().contains("- 2030-01-03 10:00 Claude: check the deploy\n")) << fixture.file().toStdString();

    // Done: a key already gone counts as done.
    expectEntry(fixture.handle(fixture.command(Action::reminderDone, "2030-01-09 09:00 Not there")),
        "Reminder done or deleted in Alpha", "Removed from QUORVEL.md.", true);

    // Moved: found after a fresh read, or gone by then though the cache still held it.
    expectEntry(fixture.handle(fixture.command(Action::snoozeReminder, bank, {}, at(5, 12))),
        "Reminder moved in Alpha", "Moved to 2030-01-05 12:00.", true);
    EXPECT_TRUE(fixture.file().contains("- 2030-01-05 12:00 Call the bank\n")) << fixture.file().toStdString();
    const QString withoutReadme = fixture.file().remove("- " + readme + "\n");
    fixture.app.data.write("alpha/QUORVEL.md", withoutReadme.toUtf8());
    expectEntry(fixture.handle(fixture.command(Action::snoozeReminder, readme, {}, at(6, 12))),
        "Reminder moved in Alpha", QStringLiteral("It was already done or moved."), false);
    EXPECT_EQ(fixture.file(), withoutReadme);

    // Sent to Claude: the reminder leaves the file and Claude Code starts with it.
    const QString moved = QStringLiteral("2030-01-05 12:00 Call the bank");
    expectEntry(fixture.handle(fixture.command(Action::sendReminder, moved)), "Reminder sent to Claude in Alpha",
        "Started in a new terminal tab, with the reminder.", true);
    const std::optional<ProgramRun> run = fixture.programs.next();
    ASSERT_TRUE(run);
    EXPECT_EQ(run->program, "claude");
    ASSERT_FALSE(run->arguments.isEmpty());
    EXPECT_TRUE(run->arguments.last().contains("Call the bank")) << run->arguments.last().toStdString();
    EXPECT_FALSE(fixture.file().contains("Call the bank"));
    expectEntry(fixture.handle(fixture.command(Action::sendReminder, moved)), "Reminder sent to Claude in Alpha",
        QStringLiteral("The reminder is gone, or Claude can’t be started in this project."), false);
}

TEST(AppStatePhoneCommands, AStateThatGoesDuringAWaitEndsTheCommandQuietly)
{
    for (const Action action : {Action::resume, Action::addTask, Action::snoozeReminder}) {
        HandleFixture fixture;
        const QFuture<void> handled = fixture.state().handle(fixture.command(
            action, QStringLiteral("2030-01-02 09:00 Call the bank"), uuidText(QUuid::createUuid()),
            QDateTime(QDate(2030, 1, 4), QTime(9, 0), Qt::UTC)));
        fixture.app.state.reset();
        ASSERT_TRUE(finish(handled));
        EXPECT_TRUE(handled.isCanceled());
    }
}
