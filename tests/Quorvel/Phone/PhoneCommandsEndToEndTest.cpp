// Commands from the sync folder, end to end: the real application state offscreen with real
// terminal tabs in dash, bash and fish, stand-in agents on their PATH that report through the
// real hooks and record their arguments and pastes, and the real `quorvel --phone-command`
// as a child process writing into a sync folder whose key lives in the session's keyring.
#include "Quorvel/App/AppState.h"
#include "Quorvel/BuildValues.h"
#include "Quorvel/Shell/QuorvelProcess.h"
#include "Quorvel/Terminal/TerminalSessions.h"
#include "../App/AppStateFixture.h"
#include "QuorvelCore/Agents/ClaudeHistory.h"
#include "QuorvelCore/Agents/ClaudeHooks.h"
#include "QuorvelCore/Agents/CodexHooks.h"
#include "QuorvelCore/Agents/TranscriptFixtures.h"
#include "QuorvelCore/GitHub/KeychainCredentialStore.h"
#include "QuorvelCore/Phone/PhoneCommandInbox.h"
#include "QuorvelCore/Sync/ICloudEntitlements.h"
#include "QuorvelCore/Sync/ICloudSync.h"
#include "QuorvelCore/Sync/LocalCloudDatabase.h"
#include "QuorvelShared/Foundation/Settings.h"
#include "QuorvelShared/ProjectFile/QuorvelFile.h"
#include "QuorvelShared/ProjectFile/TaskChat.h"
#include "QuorvelShared/Sync/ClaudeAlert.h"
#include "QuorvelShared/Sync/SyncSchema.h"

#include "support/EnvironmentGuard.h"
#include "support/EventLoopWait.h"
#include "support/HookedAgents.h"
#include "support/QStringPrinter.h"
#include "support/ScreenSaverStandIn.h"
#include "support/StubPrograms.h"
#include "support/SyncFolder.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace quorvel::test {
namespace {

namespace t = transcript;

// What one run of the tool printed, line by line, and its exit status.
struct ToolRun {
    QStringList lines;
    int status = -1;
};

const QString projectName = QStringLiteral("Atlas");
const QByteArray pasteStart = "\x1b[200~";
const QByteArray pasteEnd = "\x1b[201~";

QByteArray pasted(const QString &text)
{
    return pasteStart + text.toUtf8() + pasteEnd + "\r";
}

// The application state of a computer with a sync folder and commands from it allowed, one
// Today project "Atlas" with its QUORVEL.md, terminal tabs running the given shell and the
// stand-in agents; the tool runs as another process on the same library, settings and folder.
struct EndToEnd {
    AppStateFixture app;
    TempDir &data = app.data;
    EnvironmentGuard environment;
    StubPrograms programs;
    HookedAgents agents;
    QuorvelHome home;
    SyncFolder folder;
    // The store under the application's id, as the application and the tool open it, so
    // all three share one key in the keyring.
    std::unique_ptr<LocalCloudDatabase> database;
    std::unique_ptr<ICloudSync> sync;
    QUuid projectID;
    QString projectFolder;

    explicit EndToEnd(const QString &shell)
        : programs(app.data, environment, {})
        , agents(programs)
    {
        // The application's data folder holds the library file the tool reads, the hooks
        // folder and the inbox's state file.
        environment.set("QUORVEL_DATA_DIR", data.path());
        environment.set("SHELL", shell);
        database = std::make_unique<LocalCloudDatabase>(folder.path(), QString::fromLatin1(build::appID));
        {
            Settings toolSettings(home.root.filePath(QStringLiteral("config/Quorvel/Quorvel.ini")));
            toolSettings.setString(ICloudEntitlements::containerKey(), folder.path());
            toolSettings.sync();
        }

        projectFolder = data.mkdir(QStringLiteral("projects/atlas"));
        data.write(QStringLiteral("projects/atlas/QUORVEL.md"), "## Next\n- [ ] Write the parser\n");
        projectID = app.library->addProject(projectFolder).projectID;
        app.library->updateProject(projectID, [](Project &project) {
            project.name = projectName;
            project.status = ProjectStatus::active;
        });
        app.library->saveNow();

        sync = std::make_unique<ICloudSync>(*database, *app.settings);
        app.iPhoneSync = sync.get();
        app.syncDatabase = database.get();
        app.hooksFolder = ClaudeHooks::prepareHooksFolder();
        AppState &state = app.make();
        sync->turnOn();
        const QFuture<void> allowed = sync->setAllowsCommands(true);
        EXPECT_TRUE(waitUntil([&] { return allowed.isFinished(); }));
        EXPECT_TRUE(sync->commandsAllowed());
        state.updatePhoneCommands();
        EXPECT_NE(state.phoneInbox(), nullptr);
    }

    ~EndToEnd()
    {
        app.state.reset();
        sync.reset();
        // The key leaves the session's keyring with the folder.
        if (QFileInfo::exists(folder.path() + QStringLiteral("/records.sqlite"))) {
            const Expected<QString, SyncError> id = SyncFolder::wait(database->storeID());
            if (id)
                KeychainCredentialStore(LocalCloudDatabase::keyringService(QString::fromLatin1(build::appID)), *id)
                    .remove();
        }
    }

    // Runs `quorvel --phone-command` with the arguments, turning this event loop meanwhile.
    ToolRun tool(const QStringList &arguments)
    {
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("QUORVEL_DATA_DIR"), data.path());
        const std::unique_ptr<QProcess> process = home.start(QStringList {QStringLiteral("--phone-command")} + arguments, extra);
        ToolRun run;
        if (!waitUntil([&] { return process->state() == QProcess::NotRunning; }, 60000)) {
            ADD_FAILURE() << "the tool did not end: " << arguments.join(u' ').toStdString();
            process->kill();
            process->waitForFinished();
            return run;
        }
        run.status = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
        run.lines = QString::fromUtf8(process->readAllStandardOutput()).split(u'\n');
        EXPECT_EQ(run.lines.takeLast(), QString()) << "the output ends with a line feed";
        EXPECT_EQ(process->readAllStandardError(), QByteArray()) << arguments.join(u' ').toStdString();
        return run;
    }

    // Writes a command with the tool (its subcommand first) and lets the application take
    // it from the folder; the log entry it wrote (none when none came in time).
    std::optional<PhoneCommandLogEntry> command(const QStringList &arguments)
    {
        const std::optional<QUuid> newest = app.state->phoneCommandLog().isEmpty()
            ? std::nullopt
            : std::optional(app.state->phoneCommandLog().first().id);
        const ToolRun run = tool(arguments);
        EXPECT_EQ(run.status, 0) << run.lines.join(u'\n').toStdString();
        const QHash<QString, QString> actions {{QStringLiteral("start"), QStringLiteral("start")},
            {QStringLiteral("resume"), QStringLiteral("resume")}, {QStringLiteral("send"), QStringLiteral("send")},
            {QStringLiteral("task"), QStringLiteral("addTask")}, {QStringLiteral("chat"), QStringLiteral("taskChat")}};
        const QString line = run.lines.value(0);
        EXPECT_EQ(run.lines.size(), 1);
        EXPECT_TRUE(line.startsWith(QStringLiteral("Saved %1 for %2 (command-").arg(actions.value(arguments.value(0)), projectName))
            && line.endsWith(QStringLiteral("). Settings › Sync shows what happened.")))
            << line.toStdString();
        // The change feed may have brought it in already; a fetch makes sure.
        if (PhoneCommandInbox *inbox = app.state->phoneInbox())
            inbox->fetchChanges();
        if (!waitUntil([&] { return !app.state->phoneCommandLog().isEmpty() && app.state->phoneCommandLog().first().id != newest; }))
            return std::nullopt;
        return app.state->phoneCommandLog().first();
    }

    // The records of a type in the folder, in the order the store gives them.
    QList<SyncStoredRecord> records(const QString &type) const
    {
        const Expected<SyncZoneChanges, SyncError> changes = SyncFolder::wait(database->zoneChanges({}));
        EXPECT_TRUE(changes.hasValue());
        QList<SyncStoredRecord> found;
        for (const SyncStoredRecord &record : changes.valueOr(SyncZoneChanges {}).records) {
            if (record.type == type)
                found.append(record);
        }
        return found;
    }

    // The agent sessions running in Atlas's tabs, in the terminals' order.
    QList<RunningClaude> running() const { return app.state->terminals().runningClaudes(); }
    // Waits for an agent of the session in a tab with the activity; whether it came.
    bool waitForAgent(const QString &sessionID, const ClaudeActivity &activity)
    {
        return waitUntil([&] {
            const QList<RunningClaude> list = running();
            return std::any_of(list.cbegin(), list.cend(), [&](const RunningClaude &claude) {
                return claude.sessionID == sessionID && claude.activity == activity;
            });
        });
    }
    // Waits for a new agent session that is none of `known`; its id (empty when none came).
    QString waitForNewSession(const QStringList &known)
    {
        QString found;
        waitUntil([&] {
            for (const RunningClaude &claude : running()) {
                if (!known.contains(claude.sessionID))
                    found = claude.sessionID;
            }
            return !found.isEmpty();
        });
        return found;
    }
    QStringList sessions() const
    {
        QStringList ids;
        for (const RunningClaude &claude : running())
            ids.append(claude.sessionID);
        return ids;
    }
    // Waits until the folder holds the session's record in that state.
    bool waitForSentState(const QString &sessionID, ClaudeSnapshot::State wanted)
    {
        return waitUntil([&] {
            const auto sent = app.state->sentClaudes().find(sessionID);
            if (sent == app.state->sentClaudes().end() || sent->state != wanted)
                return false;
            const Expected<SyncStoredRecord, SyncError> record
                = SyncFolder::wait(database->record(SyncSchema::claudeRecordName(sessionID)));
            if (!record || !record->payload)
                return false;
            const Expected<ClaudeSnapshot, QString> read = SyncSchema::decode<ClaudeSnapshot>(*record->payload);
            return read && *read == *sent;
        });
    }

    // The arguments a Claude Code started in a tab gets before the caller's own.
    QStringList claudeArguments() const
    {
        return {QStringLiteral("--settings"), ClaudeHooks::settingsFile(*app.state->terminals().claudeFolder()),
            QStringLiteral("--append-system-prompt"), ClaudeHooks::systemPrompt()};
    }
    QStringList codexArguments() const
    {
        return {QStringLiteral("-c"), QStringLiteral("hooks=") + CodexHooks::hooksValue(), QStringLiteral("-c"),
            QStringLiteral("developer_instructions=") + CodexHooks::promptValue()};
    }
};

void expectLogged(const std::optional<PhoneCommandLogEntry> &entry, const QString &summary, const QString &outcome,
    bool ran)
{
    ASSERT_TRUE(entry) << "no log entry for " << summary.toStdString();
    EXPECT_EQ(entry->summary, summary);
    EXPECT_EQ(entry->outcome, outcome);
    EXPECT_EQ(entry->ran, ran);
}

class PhoneCommandsEndToEnd : public testing::TestWithParam<const char *> { };

} // namespace

// Per shell: start an agent, message it while ready and while busy, refuse a message that
// would run a shell command, and start a chat about a hostile task, which reaches the agent
// as one unchanged argument.
TEST_P(PhoneCommandsEndToEnd, StartSendAndChatReachTheAgentsInTheShellsTabs)
{
    EndToEnd run(QString::fromLatin1(GetParam()));
    const QString inAtlas = QStringLiteral(" in ") + projectName;

    expectLogged(run.command({QStringLiteral("start"), projectName}), "Start Claude" + inAtlas,
        QStringLiteral("Started in a new terminal tab."), true);
    const std::optional<ProgramRun> started = run.programs.next();
    ASSERT_TRUE(started);
    EXPECT_EQ(started->program, "claude");
    EXPECT_EQ(started->folder, run.projectFolder);
    EXPECT_EQ(started->arguments, run.claudeArguments());
    const QString session = run.waitForNewSession({});
    ASSERT_FALSE(session.isEmpty());
    ASSERT_TRUE(run.waitForAgent(session, ClaudeActivity::ready()));
    ASSERT_TRUE(run.waitForSentState(session, ClaudeSnapshot::State::ready));

    // A message without a session goes to the project's one agent in the folder.
    expectLogged(run.command({QStringLiteral("send"), projectName, QStringLiteral("Hello, “agent” — $HOME `id`")}),
        "Message to Claude" + inAtlas, QStringLiteral("Pasted into Claude."), true);
    QByteArray typed = pasted(QStringLiteral("Hello, “agent” — $HOME `id`"));
    EXPECT_TRUE(run.agents.waitForInput(session, typed));
    ASSERT_TRUE(waitUntil([&] { return run.agents.isWorking(session); }));

    // Busy: the next message waits, and goes in once the agent is ready again.
    expectLogged(run.command({QStringLiteral("send"), projectName, QStringLiteral("Then the tests"), session.toUpper()}),
        "Message to Claude" + inAtlas, QStringLiteral("Waiting until Claude is ready for a message."), true);
    EXPECT_FALSE(run.app.state->phoneMessages().isEmpty());
    EXPECT_EQ(run.agents.input(session), typed);
    run.agents.finishTurn(session);
    typed += pasted(QStringLiteral("Then the tests"));
    EXPECT_TRUE(run.agents.waitForInput(session, typed));
    EXPECT_TRUE(run.app.state->phoneMessages().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return run.agents.isWorking(session); }));
    run.agents.finishTurn(session);
    ASSERT_TRUE(run.waitForAgent(session, ClaudeActivity::ready()));

    // A message that the agent would run as a shell or slash command is refused.
    expectLogged(run.command({QStringLiteral("send"), projectName, QStringLiteral("!touch pwned"), session}),
        "Message to Claude" + inAtlas, QStringLiteral("The message can’t start with “!” or “/”."), false);
    runEventLoop(500);
    EXPECT_EQ(run.agents.input(session), typed);

    // A hostile task arrives as one argument, exactly the prompt made of it.
    const QString hostile = QStringLiteral("a\\' ; echo INJECTED ; #");
    expectLogged(run.command({QStringLiteral("chat"), projectName, hostile}), "Claude about a task" + inAtlas,
        QStringLiteral("Started in a new terminal tab, with the task."), true);
    const std::optional<ProgramRun> chat = run.programs.next();
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->program, "claude");
    EXPECT_EQ(chat->folder, run.projectFolder);
    EXPECT_EQ(chat->arguments,
        run.claudeArguments() + QStringList {*TaskChat::prompt(hostile, QuorvelFile::Section::next)});
    EXPECT_FALSE(run.waitForNewSession({session}).isEmpty());

    // Every handled command is gone from the folder.
    EXPECT_TRUE(run.records(SyncSchema::commandType()).isEmpty());
}

// Once, in one shell: resuming a Claude Code and a Codex session of the project's histories,
// a task for QUORVEL.md, a command ten minutes old, and the tool's own subcommands: the agents
// in the folder, the alert subscription, an alert of its own, the done alert the application
// writes when a message's turn ends while the user is away, and cleaning up.
TEST(PhoneCommandsEndToEndOnce, ResumeTaskAlertsAndCleaningUp)
{
    EndToEnd run(QStringLiteral("/bin/dash"));
    // The desktop's screen saver: the user is at the computer until said otherwise.
    ScreenSaverStandIn screenSaver;
    ASSERT_TRUE(screenSaver.isRegistered()) << screenSaver.problem().toStdString();
    const QString inAtlas = QStringLiteral(" in ") + projectName;
    const QString now = QDateTime::currentDateTimeUtc().addSecs(-60).toString(Qt::ISODateWithMs);

    // A Claude Code transcript and a Codex rollout of the project's folder.
    const QString claudeSession = QStringLiteral("4c3a9e1b-2d7f-4b8a-9c6e-5f1d2a3b4c5d");
    const QString codexSession = QStringLiteral("9a8b7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d");
    run.data.write("claude/projects/" + ClaudeHistory::folderName(run.projectFolder) + "/" + claudeSession + ".jsonl",
        t::lines({t::user(QStringLiteral("Plan the parser"), now), t::assistant({t::textBlock("ok")}, now)}));
    run.data.write("codex/sessions/2026/01/02/rollout-" + codexSession + ".jsonl",
        R"({"timestamp":")" + now.toUtf8() + R"(","type":"session_meta","payload":{"id":")" + codexSession.toUtf8()
            + R"(","cwd":")" + run.projectFolder.toUtf8() + R"("}})" + "\n" + R"({"timestamp":")" + now.toUtf8()
            + R"(","type":"event_msg","payload":{"type":"user_message","message":"Review the lexer"}})" + "\n");

    expectLogged(run.command({QStringLiteral("resume"), projectName, claudeSession}),
        "Resume a Claude session" + inAtlas, QStringLiteral("Resumed in a new terminal tab."), true);
    std::optional<ProgramRun> resumed = run.programs.next();
    ASSERT_TRUE(resumed);
    EXPECT_EQ(resumed->program, "claude");
    EXPECT_EQ(resumed->folder, run.projectFolder);
    EXPECT_EQ(resumed->arguments, run.claudeArguments() + QStringList({QStringLiteral("--resume"), claudeSession}));
    EXPECT_TRUE(run.waitForAgent(claudeSession, ClaudeActivity::ready()));

    // The Codex chat's id in upper case: Codex resumes it by its lower-case id.
    expectLogged(run.command({QStringLiteral("resume"), projectName, codexSession.toUpper()}),
        "Resume a Claude session" + inAtlas, QStringLiteral("Resumed in a new terminal tab."), true);
    resumed = run.programs.next();
    ASSERT_TRUE(resumed);
    EXPECT_EQ(resumed->program, "codex");
    EXPECT_EQ(resumed->folder, run.projectFolder);
    EXPECT_EQ(resumed->arguments, run.codexArguments() + QStringList({QStringLiteral("resume"), codexSession}));
    EXPECT_TRUE(run.waitForAgent(codexSession, ClaudeActivity::ready()));

    expectLogged(run.command({QStringLiteral("task"), projectName, QStringLiteral("Write the docs")}),
        "New task" + inAtlas, QStringLiteral("Added to Next in QUORVEL.md."), true);
    EXPECT_TRUE(run.data.read(QStringLiteral("projects/atlas/QUORVEL.md")).contains("- [ ] Write the docs\n"));

    // Dated ten minutes back, wherever the option stands: too old to start anything.
    expectLogged(run.command({QStringLiteral("start"), projectName, QStringLiteral("--minutes-ago"), QStringLiteral("10")}),
        "Start Claude" + inAtlas, QStringLiteral("The command is more than 5 minutes old."), false);

    // The agents in the folder, as the tool lists them.
    ASSERT_TRUE(run.waitForSentState(claudeSession, ClaudeSnapshot::State::ready));
    ASSERT_TRUE(run.waitForSentState(codexSession, ClaudeSnapshot::State::ready));
    ToolRun listed = run.tool({QStringLiteral("claudes")});
    EXPECT_EQ(listed.status, 0);
    QStringList expected;
    for (const QString &session : {claudeSession, codexSession}) {
        const ClaudeSnapshot &sent = run.app.state->sentClaudes().value(session);
        expected.append(session + "  " + projectName + "  ready  " + sent.title.value_or(QStringLiteral("(no title yet)")));
    }
    std::sort(listed.lines.begin(), listed.lines.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed.lines, expected);

    // Subscribed, an alert of the tool's own, then one the application writes: a chat's
    // agent turns ready while the user is away.
    ToolRun subscribed = run.tool({QStringLiteral("subscribe")});
    EXPECT_EQ(subscribed.status, 0);
    EXPECT_EQ(subscribed.lines, QStringList({QStringLiteral("Saved the alert subscription “claude-alerts”.")}));
    const ToolRun alerted = run.tool({QStringLiteral("alert"), projectName});
    EXPECT_EQ(alerted.status, 0);
    ASSERT_EQ(alerted.lines.size(), 1);
    EXPECT_TRUE(alerted.lines[0].startsWith(QStringLiteral("Saved at ")));
    EXPECT_TRUE(alerted.lines[0].endsWith(QStringLiteral(
        ": “Atlas: Claude needs your permission to use Bash”. quorvel --phone-command alerts lists it.")))
        << alerted.lines[0].toStdString();

    // While the user is away, a message from the folder keeps the resumed agent busy, and
    // the folder sees it working; once it is done, the application writes a done alert.
    screenSaver.setIdleSeconds(600);
    expectLogged(run.command({QStringLiteral("send"), projectName, QStringLiteral("Tidy the README"), claudeSession}),
        "Message to Claude" + inAtlas, QStringLiteral("Pasted into Claude."), true);
    ASSERT_TRUE(waitUntil([&] { return run.agents.isWorking(claudeSession); }));
    ASSERT_TRUE(run.waitForSentState(claudeSession, ClaudeSnapshot::State::working));
    run.agents.finishTurn(claudeSession);
    ASSERT_TRUE(waitUntil([&] { return run.records(SyncSchema::alertType()).size() == 2; }));

    const QList<SyncStoredRecord> alerts = run.records(SyncSchema::alertType());
    QStringList bodies;
    for (const SyncStoredRecord &record : alerts) {
        ASSERT_TRUE(record.payload);
        const Expected<ClaudeAlert, QString> alert = SyncSchema::decode<ClaudeAlert>(*record.payload);
        ASSERT_TRUE(alert.hasValue());
        bodies.append(alert->body());
    }
    EXPECT_TRUE(bodies.contains(QStringLiteral("Claude needs your permission to use Bash")));
    const ToolRun shown = run.tool({QStringLiteral("alerts")});
    EXPECT_EQ(shown.status, 0);
    ASSERT_EQ(shown.lines.size(), 3) << shown.lines.join(u'\n').toStdString();
    EXPECT_TRUE(shown.lines[0].startsWith(QStringLiteral("The alert subscription: title “"))) << shown.lines[0].toStdString();
    for (qsizetype i = 0; i < alerts.size(); ++i) {
        const QString line = shown.lines.value(i + 1);
        EXPECT_TRUE(line.startsWith(alerts[i].name + QStringLiteral("  saved "))) << line.toStdString();
        EXPECT_TRUE(line.endsWith(QStringLiteral("  ") + projectName + QStringLiteral(": ") + bodies[i])) << line.toStdString();
    }

    const ToolRun cleaned = run.tool({QStringLiteral("clean")});
    EXPECT_EQ(cleaned.status, 0);
    QStringList names;
    for (const SyncStoredRecord &record : alerts)
        names.append(QStringLiteral("Deleted ") + record.name);
    names.sort();
    EXPECT_EQ(cleaned.lines, names);
    EXPECT_TRUE(run.records(SyncSchema::alertType()).isEmpty());
    EXPECT_TRUE(run.records(SyncSchema::commandType()).isEmpty());
}



INSTANTIATE_TEST_SUITE_P(Shells, PhoneCommandsEndToEnd, testing::Values("/bin/dash", "/bin/bash", "/usr/bin/fish"),
    [](const auto &info) { return QFileInfo(QString::fromLatin1(info.param)).fileName().toStdString(); });

} // namespace quorvel::test
