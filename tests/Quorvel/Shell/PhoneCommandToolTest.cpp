/*
 * Tests the command-line tool that writes phone commands and alerts into a sync folder and lists
 * or cleans what is there. InProcessTool calls the tool directly with a fixed clock, which suits
 * exact times and many argument forms. ToolHome starts the real program with --phone-command, with
 * settings, library and folder of its own. Both print lines and a status, and the tests then read
 * the zone through a store object to see what was really saved. The library has to be written
 * before a run that names a project.
 */
#include "Quorvel/Shell/PhoneCommandTool.h"
#include "Quorvel/BuildValues.h"
#include "Quorvel/Shell/QuorvelProcess.h"
#include "QuorvelCore/GitHub/KeychainCredentialStore.h"
#include "QuorvelCore/Library/LibraryStorage.h"
#include "QuorvelCore/Sync/ICloudEntitlements.h"
#include "QuorvelCore/Sync/LocalCloudDatabase.h"
#include "QuorvelCore/Text/Formatting.h"
#include "QuorvelShared/Foundation/Settings.h"
#include "QuorvelShared/Foundation/UuidText.h"
#include "QuorvelShared/Projects/LibraryData.h"
#include "QuorvelShared/Sync/ClaudeAlert.h"
#include "QuorvelShared/Sync/ClaudeSnapshot.h"
#include "QuorvelShared/Sync/PhoneCommand.h"
#include "QuorvelShared/Sync/SyncSchema.h"
#include "support/SyncFolder.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace quorvel::test {
namespace {

namespace Tool = PhoneCommandTool;

// The ID can be passed in so that a test can make two projects that share one.
Project toolProject(const QString &name, QUuid id = QUuid::createUuid())
{
    Project project;
    project.id = id;
    project.name = name;
    project.folderPath = QStringLiteral("/");
    project.createdAt = QDateTime::currentDateTimeUtc();
    project.updatedAt = project.createdAt;
    return project;
}

// The ASSERT ends only this helper. If the library can't be saved, the test goes on and fails
// where it looks for the project.
void writeLibrary(const QString &file, const QList<Project> &projects)
{
    LibraryData data;
    data.projects = projects;
    ASSERT_TRUE(LibraryStorage(file).save(data).hasValue());
}

struct ToolRun {
    QStringList lines;
    int status = -1;
};

// A random record name in a line made the same in every run.
QStringList toolSteadyNames(QStringList lines)
{
    // A line with "command-" and a UUID in lower case becomes "command-ID", so the expected text
    // can be a constant. Other UUIDs in a line, such as a project's, stay as they are.
    static const QRegularExpression name(QStringLiteral("(command|alert)-[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}"));
    for (QString &line : lines)
        line.replace(name, QStringLiteral("\\1-ID"));
    return lines;
}

// Every record of a store's zone, deleted ones left out.
QList<SyncStoredRecord> toolZone(LocalCloudDatabase &database)
{
    const Expected<SyncZoneChanges, SyncError> zone = SyncFolder::wait(database.zoneChanges({}));
    // A zone that can't be read counts as empty, so a test that expects a record fails on the
    // number it finds.
    if (!zone)
        return {};
    return zone->records;
}

QList<PhoneCommand> toolCommands(LocalCloudDatabase &database)
{
    QList<PhoneCommand> commands;
    for (const SyncStoredRecord &record : toolZone(database)) {
        // Other types share the zone, and a record whose payload isn't available can't be decoded,
        // so both are passed over without a failure.
        if (record.type != SyncSchema::commandType() || !record.payload)
            continue;
        // The name goes in along with the payload. A command record that doesn't decode fails the
        // test but doesn't stop the others from being collected.
        const std::optional<PhoneCommand> command = SyncSchema::decodeNamed<PhoneCommand>(record.name, *record.payload);
        EXPECT_TRUE(command.has_value()) << record.name.toStdString();
        if (command)
            commands.append(*command);
    }
    return commands;
}

SyncRecord toolRecord(const QString &name, const QString &type, const Expected<QByteArray, QString> &payload)
{
    EXPECT_TRUE(payload.hasValue());
    // After a failed encoding the record gets an empty payload, so the helper can still return
    // while the check above reports the failure.
    return SyncRecord {name, type, payload.valueOr(QByteArray())};
}

SyncRecord claudeRecord(const ClaudeSnapshot &claude)
{
    return toolRecord(claude.recordName(), SyncSchema::claudeType(), SyncSchema::encode(claude));
}

// The tool run in this process over a sync folder of the test's own and a library.json
// beside it, with a fixed clock.
struct InProcessTool {
    SyncFolder folder;
    // With the clock fixed at 09:30 UTC, a command made ten minutes ago must be dated exactly
    // 09:20.
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(9, 30), QTimeZone::utc());

    QString libraryFile() const { return folder.dir().filePath(QStringLiteral("library.json")); }

    ToolRun run(const QStringList &arguments)
    {
        ToolRun run;
        // The context is built anew for each run and holds references to this run's lines and to
        // the clock, so it must not outlive the call.
        Tool::Context context;
        context.container = folder.path();
        context.containerID = SyncFolder::containerID();
        context.libraryFile = libraryFile();
        context.print = [&run](const QString &line) { run.lines.append(line); };
        context.now = [this] { return now; };
        context.locale = QLocale(QLocale::English, QLocale::UnitedStates);
        run.status = Tool::run(arguments, context);
        return run;
    }
};

// Goes through the argument forms one by one. Status 0 means done, 1 that the work itself failed,
// and 2 that the arguments were no good, which in most cases prints the usage as well.
TEST(PhoneCommandTool, ArgumentsGiveTheirLinesAndStatus)
{
    const Project alpha = toolProject(QStringLiteral("Alpha"));
    // Named like Alpha's id: the id still finds Alpha.
    const Project decoy = toolProject(uuidText(alpha.id).toLower());
    // The two names differ only in case, so a lookup that ignores case finds both and has to ask
    // for an ID.
    const Project twin1 = toolProject(QStringLiteral("Twin"));
    const Project twin2 = toolProject(QStringLiteral("twin"));
    const QString idInUpperCase = uuidText(alpha.id);

    const QStringList usage = Tool::usage();
    const QString savedStart
        = QStringLiteral("Saved start for Alpha (command-ID). Settings \u203a Sync shows what happened.");
    // "nan" and "-inf" are accepted as numbers, so the failure comes later, when the command's
    // date is encoded. That is why the status is 1 and no usage follows.
    const QString notFinite = QStringLiteral(
        "Couldn\u2019t save the command: createdAt: a number that is not finite can\u2019t be written");
    const auto with = [&](const QStringList &lines) { return lines + usage; };
    struct Case {
        QStringList arguments;
        QStringList lines;
        int status;
        // How many seconds before the clock the saved command was made; nothing when none is saved.
        std::optional<qint64> age;
    };
    // The value may carry a sign, a fraction or an exponent: "+1.5" is 90 seconds and "2e1" is
    // 1200. " 5" and "+-5" aren't numbers, so the option stays among the arguments. With "soon" in
    // front that shifts the others, and "soon" is then looked up as the project. Control
    // characters are dropped from a name before it is printed, which leaves "Ghost]0;x".
    const Case cases[] = {
        {{}, usage, 2, {}},
        {{"--minutes-ago", "10", "start", "Alpha"}, {savedStart}, 0, 600},
        {{"start", "ALPHA", "--minutes-ago", "+1.5"}, {savedStart}, 0, 90},
        {{"start", "Alpha", "--minutes-ago", "-5"}, {savedStart}, 0, -300},
        {{"start", "Alpha", "--minutes-ago", "2e1"}, {savedStart}, 0, 1200},
        // No number after it: it stays an argument, which start ignores.
        {{"start", "Alpha", "--minutes-ago"}, {savedStart}, 0, 0},
        {{"start", "Alpha", "--minutes-ago", " 5"}, {savedStart}, 0, 0},
        {{"start", "Alpha", "--minutes-ago", "+-5"}, {savedStart}, 0, 0},
        {{"--minutes-ago", "soon", "start", "Alpha"}, with({"No project named \u201csoon\u201d in the library."}), 2, {}},
        {{"start", "Alpha", "--minutes-ago", "nan"}, {notFinite}, 1, {}},
        {{"start", "Alpha", "--minutes-ago", "-inf"}, {notFinite}, 1, {}},
        {{"bogus"}, usage, 2, {}},
        {{"bogus", "Alpha"}, usage, 2, {}},
        {{"start"}, usage, 2, {}},
        {{"resume", "Alpha"}, usage, 2, {}},
        {{"task", "Alpha"}, usage, 2, {}},
        {{"start", "TWIN"}, with({"More than one project is named \u201cTWIN\u201d: use its ID."}), 2, {}},
        {{"start", "Ghost\x1b]0;x\x07"}, with({"No project named \u201cGhost]0;x\u201d in the library."}), 2, {}},
        {{"start", idInUpperCase}, {savedStart}, 0, 0},
        {{"start", idInUpperCase.toLower()}, {savedStart}, 0, 0},
        {{"start", "{" + idInUpperCase + "}"}, with({"No project named \u201c{" + idInUpperCase + "}\u201d in the library."}),
            2, {}},
        {{"alert", "Alpha", "soon"}, usage, 2, {}},
        {{"unsubscribe"}, {"Couldn\u2019t delete the subscription: The subscription doesn\u2019t exist."}, 1, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        // A new tool for each case means an empty folder, so the count of commands below is that
        // of this one run.
        InProcessTool tool;
        // The decoy comes first in the library, so a search that took the first match by ID or
        // name would find it before Alpha.
        writeLibrary(tool.libraryFile(), {decoy, alpha, twin1, twin2});
        const ToolRun run = tool.run(c.arguments);
        EXPECT_EQ(toolSteadyNames(run.lines), c.lines);
        EXPECT_EQ(run.status, c.status);
        const QList<PhoneCommand> commands = toolCommands(tool.folder.database());
        // Without an age no command may have been saved. The ASSERT also protects the access to
        // the first command below.
        ASSERT_EQ(commands.size(), c.age ? 1 : 0);
        if (c.age) {
            EXPECT_EQ(commands[0].projectID, alpha.id);
            EXPECT_EQ(commands[0].createdAt, tool.now.addSecs(-*c.age));
        }
    }
}

TEST(PhoneCommandTool, FindsProjectsByIdThenByNameIgnoringCaseOnly)
{
    InProcessTool tool;
    // This name has the accented letter as one character, while the lookup below spells it as E
    // and a combining accent. The two are equal only after Unicode normalisation.
    const Project cafe = toolProject(QString::fromUtf16(u"Caf\u00E9"));
    const Project cafePlain = toolProject(QStringLiteral("Cafe"));
    writeLibrary(tool.libraryFile(), {cafe, cafePlain});
    Tool::Context context;
    context.libraryFile = tool.libraryFile();
    QStringList printed;
    context.print = [&](const QString &line) { printed.append(line); };
    EXPECT_EQ(Tool::findProject(QString::fromUtf16(u"CAFE\u0301"), context).value_or(Project()).id, cafe.id);
    // An accent still counts: "cafe" must find the plain name and not the accented one that stands
    // before it in the library.
    EXPECT_EQ(Tool::findProject(QStringLiteral("cafe"), context).value_or(Project()).id, cafePlain.id);
    EXPECT_EQ(printed, QStringList());

    // Without a readable library every lookup fails, and nothing is written.
    for (const QByteArray &bytes : {QByteArray("{not json"), QByteArray()}) {
        // Overwrites the good library, first with broken JSON and then with nothing at all.
        QFile file(tool.libraryFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        EXPECT_FALSE(Tool::findProject(QStringLiteral("Cafe"), context));
        // The size is compared after the lookup: a tool that replaced a broken library with a new
        // one would destroy what the user could still rescue.
        EXPECT_EQ(QFile(tool.libraryFile()).size(), bytes.size());
    }
    // With no library path at all, even the ID of a project that exists in the test finds nothing,
    // and the message names that ID.
    context.libraryFile.reset();
    EXPECT_FALSE(Tool::findProject(uuidText(cafe.id), context));
    EXPECT_EQ(printed.last(), QString::fromUtf16(u"No project named \u201c") + uuidText(cafe.id)
                                  + QString::fromUtf16(u"\u201d in the library."));
}

TEST(PhoneCommandTool, AFolderOthersCanOpenIsNeitherReadNorWritten)
{
    InProcessTool tool;
    writeLibrary(tool.libraryFile(), {toolProject(QStringLiteral("Alpha"))});
    ASSERT_TRUE(QDir().mkpath(tool.folder.path()));
    // The mode is 0705: the owner has full access, the group none, and others can list and enter.
    ASSERT_TRUE(QFile::setPermissions(tool.folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
            | QFile::ReadOther | QFile::ExeOther));
    // Reading and writing commands are both covered. "send" without a session reads the agents
    // first, so it fails with the message for reading, not the one for saving.
    const struct {
        QStringList arguments;
        QString failure;
    } cases[] = {
        {{"claudes"}, QStringLiteral("Couldn\u2019t read the sync folder: ")},
        {{"clean"}, QStringLiteral("Couldn\u2019t read the sync folder: ")},
        {{"alerts"}, QStringLiteral("Couldn\u2019t read the sync folder: ")},
        {{"send", "Alpha", "Hello"}, QStringLiteral("Couldn\u2019t read the sync folder: ")},
        {{"start", "Alpha"}, QStringLiteral("Couldn\u2019t save the command: ")},
        {{"alert", "Alpha"}, QStringLiteral("Couldn\u2019t save the alert: ")},
        {{"subscribe"}, QStringLiteral("Couldn\u2019t save the subscription: ")},
    };
    // All cases can share one folder because none of them may change it.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const ToolRun run = tool.run(c.arguments);
        EXPECT_EQ(run.status, 1);
        ASSERT_EQ(run.lines.size(), 1);
        EXPECT_TRUE(run.lines[0].startsWith(c.failure)) << run.lines[0].toStdString();
        // The text after the colon gives the reason. It isn't fixed here, but it must not be
        // empty.
        EXPECT_GT(run.lines[0].size(), c.failure.size());
    }
    // No store may have been made in the open folder by any of the runs.
    EXPECT_FALSE(QFile::exists(tool.folder.path() + QStringLiteral("/records.sqlite")));
}

// The real quorvel over a sync folder of the test's own and a library.json in its data
// folder, with a store object of the test's on the folder under the application's id.
struct ToolHome {
    QuorvelHome home;
    SyncFolder folder;
    std::unique_ptr<LocalCloudDatabase> database;

    explicit ToolHome(bool withContainer = true)
    {
        // Without the container setting the program has no sync folder to use, though the test
        // still has one whose path it can watch.
        if (withContainer) {
            Settings settings(home.root.filePath(QStringLiteral("config/Quorvel/Quorvel.ini")));
            settings.setString(ICloudEntitlements::containerKey(), folder.path());
            // Writes the settings to disk now, since the child process reads them from the file.
            settings.sync();
        }
        database = std::make_unique<LocalCloudDatabase>(folder.path(), QString::fromLatin1(build::appID));
    }
    ~ToolHome()
    {
        // Removes the key that the store put in the keyring, which is filed under the store's ID.
        // A test that made no store has nothing to remove.
        if (!QFile::exists(folder.path() + QStringLiteral("/records.sqlite")))
            return;
        const Expected<QString, SyncError> id = SyncFolder::wait(database->storeID());
        if (id)
            KeychainCredentialStore(LocalCloudDatabase::keyringService(QString::fromLatin1(build::appID)), *id).remove();
    }

    QString libraryFile() const { return home.dataFolder() + QStringLiteral("/library.json"); }

    ToolRun run(const QStringList &arguments) const
    {
        // The tool prints times of day, and the tests work out the expected text in UTC, so the
        // child has to run in that zone wherever the test runs.
        QProcessEnvironment utc;
        utc.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
        auto process = home.start(QStringList {QStringLiteral("--phone-command")} + arguments, utc);
        ToolRun run;
        EXPECT_TRUE(process->waitForFinished(60000));
        // A crash gives -1, which matches none of the expected statuses.
        run.status = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
        run.lines = QString::fromUtf8(process->readAllStandardOutput()).split(u'\n');
        EXPECT_EQ(run.lines.takeLast(), QString()) << "the output ends with a line feed";
        // Checked on every run, so even a failing command has to print its message on standard
        // output and leave standard error empty.
        EXPECT_EQ(process->readAllStandardError(), QByteArray());
        return run;
    }

    void save(const QList<SyncRecord> &records) const
    {
        ASSERT_TRUE(SyncFolder::wait(database->save(records)).hasValue());
    }
};

// The clock text the child prints, which runs in UTC and the C locale.
QString toolClock(const QDateTime &moment)
{
    return formattedDate(moment, "jmmss", QTimeZone::utc(), "C");
}

// Runs one command after another in the same home and compares each saved record field by field
// with its arguments.
TEST(PhoneCommandTool, WritesCommandsAsTheOtherDeviceDoes)
{
    ToolHome tool;
    const Project alpha = toolProject(QStringLiteral("Alpha"));
    const Project beta = toolProject(QStringLiteral("Beta"));
    writeLibrary(tool.libraryFile(), {alpha, beta});
    const QString session = QStringLiteral("7c1e2d9a-0000-4000-8000-00000000abcd");
    // Quotes, a backslash and semicolons would matter to a shell. The text has to come through
    // unchanged as a single argument.
    const QString hostile = QStringLiteral("a\\' ; echo INJECTED ; #");

    using Action = PhoneCommand::Action;
    struct Case {
        QStringList arguments;
        Action action;
        // An empty optional means that the field must be missing from the saved command, not that
        // it is an empty string.
        std::optional<QString> sessionID, text, section;
    };
    // The session comes third for "resume" but after the text for "send". An extra argument to
    // "resume" is ignored, and "chat" without a section uses "next".
    const Case cases[] = {
        {{"start", "alpha"}, Action::start, {}, {}, {}},
        {{"resume", "Alpha", session, "ignored"}, Action::resume, session, {}, {}},
        {{"send", "Alpha", "Run the tests", session}, Action::send, session, QStringLiteral("Run the tests"), {}},
        {{"task", "Alpha", hostile}, Action::addTask, {}, hostile, {}},
        {{"chat", "Alpha", "Fix the build"}, Action::taskChat, {}, QStringLiteral("Fix the build"),
            QStringLiteral("next")},
        {{"chat", "Alpha", "Fix the build", "someday"}, Action::taskChat, {}, QStringLiteral("Fix the build"),
            QStringLiteral("someday")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        // Commands pile up in the zone from case to case, so the new one is found by taking those
        // present before the run away from those present after it.
        const QList<PhoneCommand> before = toolCommands(*tool.database);
        const QDateTime started = QDateTime::currentDateTimeUtc();
        const ToolRun run = tool.run(c.arguments);
        const QDateTime ended = QDateTime::currentDateTimeUtc();
        QList<PhoneCommand> added = toolCommands(*tool.database);
        for (const PhoneCommand &old : before)
            added.removeOne(old);
        ASSERT_EQ(added.size(), 1);
        const PhoneCommand &command = added[0];
        EXPECT_EQ(run.status, 0);
        // The record's real name is compared here, which ties the printed line to the command that
        // was saved.
        EXPECT_EQ(run.lines, QStringList({QStringLiteral("Saved ") + PhoneCommand::rawValue(c.action)
                                 + QStringLiteral(" for Alpha (") + command.recordName()
                                 + QStringLiteral("). Settings \u203a Sync shows what happened.")}));
        EXPECT_EQ(command.formatVersion, 1);
        EXPECT_EQ(command.action, c.action);
        EXPECT_EQ(command.projectID, alpha.id);
        EXPECT_EQ(command.sessionID, c.sessionID);
        EXPECT_EQ(command.text, c.text);
        EXPECT_EQ(command.section, c.section);
        EXPECT_EQ(command.date, std::nullopt);
        // The program uses the real clock, so the date can only be put between the start and the
        // end of the run, with a millisecond to spare on both sides for rounding.
        EXPECT_GE(command.createdAt, started.addMSecs(-1));
        EXPECT_LE(command.createdAt, ended.addMSecs(1));
    }
}

// Without a session ID, "send" has to find the agent by itself. The test adds agents step by step
// and goes from none to one to two for the same project.
TEST(PhoneCommandTool, SendPicksTheProjectsOnlyAgent)
{
    ToolHome tool;
    const Project alpha = toolProject(QStringLiteral("Alpha"));
    const Project beta = toolProject(QStringLiteral("Beta"));
    writeLibrary(tool.libraryFile(), {alpha, beta});
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto claude = [&](const QString &id, const Project &project) {
        return claudeRecord(ClaudeSnapshot(
            id, project.id, QStringLiteral("Work"), ClaudeSnapshot::State::ready, {}, {}, now, CodingAgent::claude));
    };
    const QStringList send = {QStringLiteral("send"), QStringLiteral("Alpha"), QStringLiteral("Go on")};

    // An agent of another project is in the folder, so the message shows that agents are counted
    // per project and not for the whole zone.
    tool.save({claude(QStringLiteral("beta-session"), beta)});
    ToolRun run = tool.run(send);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.lines, QStringList({QStringLiteral("Alpha has no Claudes in the sync folder yet. A new Claude can "
                                                     "take up to 60 s to start, so try again soon.")}));

    // Exactly one agent belongs to Alpha now, and its session ID is filled in although the
    // arguments don't give it.
    tool.save({claude(QStringLiteral("alpha-one"), alpha)});
    run = tool.run(send);
    EXPECT_EQ(run.status, 0);
    QList<PhoneCommand> commands = toolCommands(*tool.database);
    ASSERT_EQ(commands.size(), 1);
    EXPECT_EQ(commands[0].sessionID, QStringLiteral("alpha-one"));
    EXPECT_EQ(commands[0].text, QStringLiteral("Go on"));

    // With two agents the tool can't choose, so it asks for the ID and leaves the choice to the
    // user.
    tool.save({claude(QStringLiteral("alpha-two"), alpha)});
    run = tool.run(send);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.lines, QStringList({QStringLiteral("Alpha has 2 Claudes in the sync folder. Give the session ID "
                                                     "(see `--phone-command claudes`).")}));
    // Still the one command of the successful run: neither of the two failed runs saved anything.
    EXPECT_EQ(toolCommands(*tool.database).size(), 1);
}

// Covers the order of the list, the texts used for missing values, the cut of long replies and the
// removal of control characters.
TEST(PhoneCommandTool, ListsClaudesNewestFirstWithCleanText)
{
    ToolHome tool;
    const Project alpha = toolProject(QStringLiteral("Alpha\x1b[2J"));
    // Both projects have the same ID. The listing below shows the name of the first one, so a
    // duplicate in the library does no harm.
    writeLibrary(tool.libraryFile(), {alpha, toolProject(QStringLiteral("Other"), alpha.id)});

    ToolRun run = tool.run({QStringLiteral("claudes")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.lines, QStringList({QStringLiteral(
                             "No Claudes in the sync folder. A new Claude can take up to 60 s to start, so try again "
                             "soon. Also check that Allow commands from the sync folder is on (Settings \u203a Sync).")}));

    const QDateTime now = QDateTime::currentDateTimeUtc();
    QString reply;
    for (int i = 0; i < 30; ++i)
        reply += QStringLiteral("%1 + 1 ok\n").arg(i % 10); // 300 characters
    // Two regional indicators that form one flag: one character to a reader, but two code points
    // and four UTF-16 units.
    const QString flag = QString::fromUtf16(u"\U0001F1E9\U0001F1EA");
    // Saved out of order, with the oldest first. "s-old" belongs to a project that isn't in the
    // library and has no title, and the last record lacks the fields it needs to be decoded.
    tool.save({
        claudeRecord(ClaudeSnapshot(QStringLiteral("s-old"), QUuid::createUuid(), std::nullopt,
            ClaudeSnapshot::State::working, std::nullopt, std::nullopt, now.addSecs(-60), CodingAgent::claude)),
        claudeRecord(ClaudeSnapshot(QStringLiteral("s-new"), alpha.id, QStringLiteral("Title\x1b]0;owned\x07"),
            ClaudeSnapshot::State::needsYou, QStringLiteral("May I?\x1b]52;c;eA==\x07\nYes"), flag + reply, now,
            CodingAgent::codex)),
        claudeRecord(ClaudeSnapshot(QStringLiteral("s-tie"), alpha.id, QStringLiteral("Tie"),
            ClaudeSnapshot::State::ready, std::nullopt, QStringLiteral("Done."), now, CodingAgent::claude)),
        toolRecord(QStringLiteral("claude-broken"), SyncSchema::claudeType(), QByteArray("{\"formatVersion\":1}")),
    });

    run = tool.run({QStringLiteral("claudes")});
    EXPECT_EQ(run.status, 0);
    // The flag counts as one character, so 119 more make a limit of 120. A cut that counted UTF-16
    // units would end three characters earlier. Line feeds turn into spaces, so a reply stays on
    // one line.
    const QString cutReply = flag + QString(reply).replace(u'\n', u' ').left(119);
    // "s-old" is a minute older and comes last, with "?" for its project. Escape and bell
    // characters are gone while the printable rest of each sequence stays, and the record that
    // can't be decoded is left out without a message.
    EXPECT_EQ(run.lines, QStringList({
                             QStringLiteral("s-new  Alpha[2J  needsYou  Title]0;owned"),
                             QStringLiteral("    asks: May I?]52;c;eA== Yes"),
                             QStringLiteral("    last reply: ") + cutReply,
                             QStringLiteral("s-tie  Alpha[2J  ready  Tie"),
                             QStringLiteral("    last reply: Done."),
                             QStringLiteral("s-old  ?  working  (no title yet)"),
                         }));
}

// Follows the subscription and the alerts from an empty folder through saving, listing and
// cleaning back to empty. The steps build on each other, so their order matters.
TEST(PhoneCommandTool, AlertsSubscriptionAndCleanRoundTrip)
{
    ToolHome tool;
    const Project alpha = toolProject(QStringLiteral("Alpha"));
    writeLibrary(tool.libraryFile(), {alpha});
    const auto expectRun = [&](const QStringList &arguments, const QStringList &lines, int status) {
        const ToolRun run = tool.run(arguments);
        EXPECT_EQ(run.lines, lines) << arguments.join(u' ').toStdString();
        EXPECT_EQ(run.status, status) << arguments.join(u' ').toStdString();
    };
    const QString noSubscription
        = QStringLiteral("No alert subscription in the sync folder: run quorvel --phone-command subscribe.");

    // An empty folder isn't an error: both commands say that nothing is there and end with status
    // 0.
    expectRun({"alerts"}, {noSubscription, QStringLiteral("No alerts in the sync folder.")}, 0);
    expectRun({"clean"}, {QStringLiteral("Nothing to clean.")}, 0);
    expectRun({"subscribe"}, {QString::fromUtf16(u"Saved the alert subscription \u201cclaude-alerts\u201d.")}, 0);

    // Alerts as Quorvel writes them, with the tool's default texts and one of the user's.
    // A body that ends its own sentence takes no full stop after the quote.
    struct Written {
        QStringList arguments;
        QString body;
        QString closing;
    };
    const QString stop = QString::fromUtf16(u"\u201d. ");
    const QString noStop = QString::fromUtf16(u"\u201d ");
    // The first default text ends without punctuation and gets a full stop after the quote. The
    // second ends in "." and the third in "?", so they don't. The arguments also find the project
    // by name, by ID and by name in another case.
    const Written written[] = {
        {{"alert", "Alpha"}, QStringLiteral("Claude needs your permission to use Bash"), stop},
        {{"alert", alpha.id.toString(QUuid::WithoutBraces), "done"},
            QStringLiteral("Claude is done: Fixed the build and ran the tests."), noStop},
        {{"alert", "alpha", "needs", "Allow rm?"}, QStringLiteral("Allow rm?"), noStop},
    };
    QList<ClaudeAlert> alerts;
    for (const Written &w : written) {
        const ToolRun run = tool.run(w.arguments);
        EXPECT_EQ(run.status, 0);
        QList<ClaudeAlert> added;
        // The new alert is the one that wasn't seen in an earlier pass. Its random ID and its date
        // are only known from the record.
        for (const SyncStoredRecord &record : toolZone(*tool.database)) {
            const std::optional<ClaudeAlert> alert = record.type == SyncSchema::alertType() && record.payload
                ? SyncSchema::decodeNamed<ClaudeAlert>(record.name, *record.payload)
                : std::nullopt;
            if (alert && !alerts.contains(*alert))
                added.append(*alert);
        }
        ASSERT_EQ(added.size(), 1);
        const ClaudeAlert &alert = added[0];
        alerts.append(alert);
        EXPECT_EQ(alert.projectID, alpha.id);
        EXPECT_EQ(alert.projectName, alpha.name);
        EXPECT_EQ(alert.sessionID, std::nullopt);
        EXPECT_EQ(alert.agent, std::optional<CodingAgent>(CodingAgent::claude));
        EXPECT_EQ(alert.body(), w.body);
        // The time in the line is taken from the saved alert, so the printed and the stored moment
        // have to agree.
        EXPECT_EQ(run.lines, QStringList({QStringLiteral("Saved at ") + toolClock(alert.createdAt)
                                 + QString::fromUtf16(u": \u201cAlpha: ") + w.body + w.closing
                                 + QStringLiteral("quorvel --phone-command alerts lists it.")}));
    }

    // A hostile alert, one that doesn't decode, a self-test leftover and a command waiting.
    const ClaudeAlert hostile(QUuid::createUuid(), ClaudeAlert::Kind::done, alpha.id, QStringLiteral("Evil\x1b[8m"),
        std::nullopt, QStringLiteral("ok"), QDateTime::currentDateTimeUtc(), CodingAgent::codex);
    // This command must survive the cleaning below, which is for alerts and leftovers of the
    // check.
    const PhoneCommand waiting(QUuid::createUuid(), PhoneCommand::Action::start, alpha.id, std::nullopt, std::nullopt,
        std::nullopt, std::nullopt, QDateTime::currentDateTimeUtc());
    tool.save({toolRecord(hostile.recordName(), SyncSchema::alertType(), SyncSchema::encode(hostile)),
        SyncRecord {QStringLiteral("alert-unreadable"), SyncSchema::alertType(), QByteArray("not json")},
        SyncRecord {QStringLiteral("check-project-x"), SyncRecord::projectType(), QByteArray("{}")},
        SyncFolder::commandRecord(waiting)});

    // The expected title and text come from the same schema function that describes the
    // subscription, so a new wording there needs no change here.
    const AlertSubscription subscription = SyncSchema::alertSubscription(QStringLiteral("claude-alerts"));
    QStringList listed = {QStringLiteral("The alert subscription: title \u201c") + subscription.title
        + QStringLiteral("\u201d, text \u201c") + subscription.body + QStringLiteral("\u201d, sound default, extension on")};
    QStringList names;
    // Builds the expected listing in the order in which the store returns the records, so the tool
    // has to keep that order too.
    for (const SyncStoredRecord &record : toolZone(*tool.database)) {
        if (record.type != SyncSchema::alertType())
            continue;
        names.append(record.name);
        const std::optional<ClaudeAlert> alert = record.payload
            ? SyncSchema::decodeNamed<ClaudeAlert>(record.name, *record.payload)
            : std::nullopt;
        // An unreadable alert is still listed, with the time the store gives the record. The
        // hostile one loses its escape character and keeps "[8m".
        listed.append(record.name + QStringLiteral("  saved ") + toolClock(record.createdAt) + QStringLiteral("  ")
            + (!alert                    ? QStringLiteral("(can\u2019t read it)")
                  : alert->id == hostile.id ? QStringLiteral("Evil[8m: Codex is done: ok")
                                            : alert->projectName + QStringLiteral(": ") + alert->body()));
    }
    // Three alerts written by the tool, the hostile one and the unreadable one.
    ASSERT_EQ(names.size(), 5);
    expectRun({"alerts"}, listed, 0);

    // The leftover isn't an alert, so it wasn't in the listing, but cleaning has to delete it as
    // well. The names are sorted because the tool reports its deletions in that order.
    names.append(QStringLiteral("check-project-x"));
    names.sort();
    QStringList deleted;
    for (const QString &name : names)
        deleted.append(QStringLiteral("Deleted ") + name);
    expectRun({"clean"}, deleted, 0);
    const QList<SyncStoredRecord> left = toolZone(*tool.database);
    // Only the waiting command is left, since cleaning must not swallow a command that hasn't been
    // carried out yet.
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].name, waiting.recordName());
    // The subscription's line is still there: cleaning deletes records and leaves the subscription
    // to "unsubscribe".
    expectRun({"alerts"}, {listed[0], QStringLiteral("No alerts in the sync folder.")}, 0);

    expectRun({"unsubscribe"}, {QString::fromUtf16(u"Deleted the alert subscription \u201cclaude-alerts\u201d.")}, 0);
    expectRun({"alerts"}, {noSubscription, QStringLiteral("No alerts in the sync folder.")}, 0);
}

// Two kinds of missing setup: no sync folder in the settings, and a sync folder but no library
// file.
TEST(PhoneCommandTool, MissingFolderOrLibrary)
{
    const QString noSyncFolder = QString::fromUtf16(
        u"No sync folder is set. Set sync.container to a private folder of yours (README \u203a Sync folder).");
    {
        ToolHome tool(false);
        writeLibrary(tool.libraryFile(), {toolProject(QStringLiteral("Alpha"))});
        // Even a call without arguments gets this message and status 1 instead of the usage, so
        // the folder is looked for before the arguments are judged.
        for (const QStringList &arguments : {QStringList(), QStringList {"start", "Alpha"}, QStringList {"clean"}}) {
            const ToolRun run = tool.run(arguments);
            EXPECT_EQ(run.lines, QStringList({noSyncFolder}));
            EXPECT_EQ(run.status, 1);
        }
        // The test knows the path but the program doesn't, so nothing may have appeared there.
        EXPECT_FALSE(QFile::exists(tool.folder.path()));
    }
    ToolHome tool;
    ToolRun run = tool.run({QStringLiteral("start"), QStringLiteral("Alpha")});
    EXPECT_EQ(run.lines, QStringList({QString::fromUtf16(u"No project named \u201cAlpha\u201d in the library.")})
            + Tool::usage());
    EXPECT_EQ(run.status, 2);
    // Looking for a project in a library that doesn't exist must not create one.
    EXPECT_FALSE(QFile::exists(tool.libraryFile()));
    // Cleaning names no project, so it works without a library.
    run = tool.run({QStringLiteral("clean")});
    EXPECT_EQ(run.lines, QStringList({QStringLiteral("Nothing to clean.")}));
    EXPECT_EQ(run.status, 0);
}

} // namespace
} // namespace quorvel::test
