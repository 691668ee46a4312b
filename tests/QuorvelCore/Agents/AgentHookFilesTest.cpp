/*
 * Runs the generated hook commands in real shells, then checks the reader of their output and the
 * settings that carry them. Both agents append records to one events file, each followed by a
 * separator, and Codex records are wrapped in an object naming the agent so the reader can tell
 * them apart. readEvents returns the parsed events and an offset, which the caller passes to the
 * next read. The remaining tests read the Claude JSON and the Codex TOML back through parsers and
 * check how the hooks folder is prepared.
 */
#include "QuorvelCore/Agents/ClaudeHooks.h"
#include "QuorvelCore/Agents/CodexHooks.h"

#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quorvel;

namespace {

struct ToolRun {
    // Stays -1 when the program does not start, times out or crashes, so a comparison with 0 fails
    // in those cases.
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};

ToolRun run(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
        const QByteArray &input = {})
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return {};
    process.write(input);
    // Closing the input gives `cat` in the whole-payload hooks its end of file. Without it they
    // would wait for more input until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// An empty path leaves the variable set but empty, which is a different case from removing it.
QProcessEnvironment withEvents(const QString &eventsFile)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(ClaudeHooks::eventsVariable, eventsFile);
    return environment;
}

// The same three bytes as the hooks' printf '\n\036\n', since octal 036 is hex 1e. JSON requires
// control characters in strings to be escaped, so a valid payload cannot contain a raw 0x1e.
const QByteArray separator("\n\x1e\n");

} // namespace

TEST(AgentHookFiles, CommandTextsArePinned)
{
    // `$(...)` strips trailing line feeds, so an x is printed after the payload and cut off again
    // by `${payload%x}`. The input is read in full before `flock 1` locks the events file, which
    // is standard output there, so a slow writer does not hold up other hooks. The lock ends when
    // the group's output is closed.
    EXPECT_EQ(ClaudeHooks::wholePayloadCommand(),
              R"([ -n "$QUORVEL_CLAUDE_EVENTS" ] && { payload=$(cat; printf x); { flock 1; )"
              R"(printf '%s' "${payload%x}"; printf '\n\036\n'; } >> "$QUORVEL_CLAUDE_EVENTS"; }; exit 0)");
    // The name is fixed when the command is built, so this form does not read its input.
    EXPECT_EQ(ClaudeHooks::nameOnlyCommand("Stop"),
              R"([ -n "$QUORVEL_CLAUDE_EVENTS" ] && { flock 1; printf '%s' '{"hook_event_name":"Stop"}'; )"
              R"(printf '\n\036\n'; } >> "$QUORVEL_CLAUDE_EVENTS"; exit 0)");
    // The envelope is printed in three parts around the payload, which goes in as it came, without
    // being parsed or escaped.
    EXPECT_EQ(CodexHooks::wholePayloadCommand(),
              R"([ -n "$QUORVEL_CLAUDE_EVENTS" ] && { payload=$(cat; printf x); { flock 1; )"
              R"(printf '%s' '{"agent":"codex","event":'; printf '%s' "${payload%x}"; printf '%s' '}'; )"
              R"(printf '\n\036\n'; } >> "$QUORVEL_CLAUDE_EVENTS"; }; exit 0)");
    EXPECT_EQ(CodexHooks::nameOnlyCommand("Stop"),
              R"([ -n "$QUORVEL_CLAUDE_EVENTS" ] && { flock 1; )"
              R"(printf '%s' '{"agent":"codex","event":{"hook_event_name":"Stop"}}'; )"
              R"(printf '\n\036\n'; } >> "$QUORVEL_CLAUDE_EVENTS"; exit 0)");
    // Inside the TOML string each quote gains a backslash and each backslash is doubled, so the
    // command's \n\036 appears here as \\n\\036.
    EXPECT_TRUE(CodexHooks::hooksValue().startsWith(
        R"({SessionStart=[{hooks=[{type="command",command="[ -n \"$QUORVEL_CLAUDE_EVENTS\" ] && { payload=$(cat; )"
        R"(printf x); { flock 1; printf '%s' '{\"agent\":\"codex\",\"event\":'; printf '%s' \"${payload%x}\"; )"
        R"(printf '%s' '}'; printf '\\n\\036\\n'; } >> \"$QUORVEL_CLAUDE_EVENTS\"; }; exit 0"}]}],UserPromptSubmit=)"));
    EXPECT_EQ(ClaudeHooks::separator(), separator);
}

TEST(AgentHookFiles, HookCommandsAppendWholeRecordsEvenWhenManyRunAtOnce)
{
    // Every hook of the four kinds, forty times each, all started at once, by dash and by
    // bash. Long payloads make writes that interleave unless the hooks lock the file.
    for (const QString &shell : {QStringLiteral("/bin/sh"), QStringLiteral("/bin/bash")}) {
        const test::TempDir dir;
        const QString events = dir.filePath("A.events");
        QProcessEnvironment environment = withEvents(events);
        environment.insert("HOOK_SHELL", shell);
        environment.insert("CLAUDE_WHOLE", ClaudeHooks::wholePayloadCommand());
        environment.insert("CLAUDE_NAME", ClaudeHooks::nameOnlyCommand("PostToolUse"));
        environment.insert("CODEX_WHOLE", CodexHooks::wholePayloadCommand());
        environment.insert("CODEX_NAME", CodexHooks::nameOnlyCommand("UserPromptSubmit"));
        // The final `wait` holds bash until all background hooks have ended, so the events file is
        // complete when run returns. Without operands it returns 0 whatever the hooks returned, so
        // the counts below are what detect lost records.
        const QString driver = QStringLiteral(R"(
            filler=$(head -c 20000 /dev/zero | tr '\0' 'x')
            for i in $(seq 1 40); do
                printf '{"hook_event_name":"Stop","last_assistant_message":"%s %s"}\n' "$i" "$filler" | "$HOOK_SHELL" -c "$CLAUDE_WHOLE" &
                "$HOOK_SHELL" -c "$CLAUDE_NAME" </dev/null &
                printf '{"hook_event_name":"Stop","last_assistant_message":"%s %s"}' "$i" "$filler" | "$HOOK_SHELL" -c "$CODEX_WHOLE" &
                "$HOOK_SHELL" -c "$CODEX_NAME" </dev/null &
            done
            wait)");
        const ToolRun driven = run("/bin/bash", {"-c", driver}, environment);
        ASSERT_EQ(driven.exitCode, 0) << driven.errors.toStdString();

        const ClaudeHooks::EventsRead read = ClaudeHooks::readEvents(events, 0);
        // An offset equal to the file size shows that the last record is finished and nothing is
        // left over.
        EXPECT_EQ(read.offset, quint64(QFileInfo(events).size()));
        QSet<QString> claudeReplies;
        QSet<QString> codexReplies;
        int claudeNames = 0;
        int codexNames = 0;
        for (const ClaudeHookEvent &event : read.events) {
            const bool codex = event.agent == CodingAgent::codex;
            // Only the whole-payload commands send Stop here. Their reply starts with the loop
            // number, as in "17 xxx...", so 40 different first words per agent mean no record was
            // lost or mixed up. The name-only commands send other names and are simply counted.
            if (event.name == "Stop")
                (codex ? codexReplies : claudeReplies).insert(event.lastReply->section(u' ', 0, 0));
            else
                ++(codex ? codexNames : claudeNames);
        }
        // Four hooks in each of 40 rounds make 160 records.
        EXPECT_EQ(read.events.size(), 160) << shell.toStdString();
        EXPECT_EQ(claudeReplies.size(), 40);
        EXPECT_EQ(codexReplies.size(), 40);
        EXPECT_EQ(claudeNames, 40);
        EXPECT_EQ(codexNames, 40);
    }
}

TEST(AgentHookFiles, HooksDoNothingWithoutTheVariableAndAlwaysExitZero)
{
    const test::TempDir dir;
    QProcessEnvironment unset = QProcessEnvironment::systemEnvironment();
    unset.remove(ClaudeHooks::eventsVariable);
    const QString missingFolder = dir.filePath("gone/A.events");
    for (const QString &command : {ClaudeHooks::wholePayloadCommand(), ClaudeHooks::nameOnlyCommand("Stop"),
                                   CodexHooks::wholePayloadCommand(), CodexHooks::nameOnlyCommand("Stop")}) {
        EXPECT_EQ(run("/bin/sh", {"-c", command}, unset, "{}").exitCode, 0);
        EXPECT_EQ(run("/bin/sh", {"-c", command}, withEvents(""), "{}").exitCode, 0);
        // The folder does not exist, so the redirection fails, and the closing `exit 0` still sets
        // the status.
        EXPECT_EQ(run("/bin/sh", {"-c", command}, withEvents(missingFolder), "{}").exitCode, 0);
    }
    // None of the runs may create anything, not even the missing folder.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());

    // A whole payload arrives unchanged, trailing line feeds included.
    const QString events = dir.filePath("B.events");
    // The text would change if a shell expanded it or printf took it as a format. The two line
    // feeds at the end test the added x.
    const QByteArray payload = "{\"hook_event_name\":\"Notification\",\"message\":\"caf\xc3\xa9 $(x) `y` \\\\ \"}\n\n";
    ASSERT_EQ(run("/bin/sh", {"-c", ClaudeHooks::wholePayloadCommand()}, withEvents(events), payload).exitCode, 0);
    EXPECT_EQ(dir.read("B.events"), payload + separator);
}

TEST(AgentHookFiles, ReadEventsLeavesAnUnfinishedRecordForNextTime)
{
    const test::TempDir dir;
    const QByteArray first = R"({"hook_event_name":"SessionStart"})";
    const QByteArray second = R"({"agent":"codex","event":{"hook_event_name":"Stop"}})";
    const QByteArray third = R"({"hook_event_name":"UserPromptSubmit"})";
    // The file holds a good record, a broken one, an empty one, a second good one and the first 10
    // bytes of a third.
    const QString path = dir.write("A.events", first + separator + "{not json" + separator + separator + second
                                                   + separator + third.left(10));
    const ClaudeHooks::EventsRead read = ClaudeHooks::readEvents(path, 0);
    // The broken and the empty record yield no event, yet the offset moves past them, so they do
    // not block later records.
    ASSERT_EQ(read.events.size(), 2);
    EXPECT_EQ(read.events[0].name, "SessionStart");
    EXPECT_EQ(read.events[1].agent, CodingAgent::codex);
    // The offset must point at the first byte of the unfinished record, 10 bytes before the end,
    // so the next read sees that record whole.
    const quint64 thirdStart = quint64(QFileInfo(path).size() - 10);
    EXPECT_EQ(read.offset, thirdStart);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(third.mid(10) + separator);
    file.close();
    const ClaudeHooks::EventsRead next = ClaudeHooks::readEvents(path, read.offset);
    ASSERT_EQ(next.events.size(), 1);
    EXPECT_EQ(next.events[0].name, "UserPromptSubmit");
    const quint64 size = quint64(QFileInfo(path).size());
    EXPECT_EQ(next.offset, size);

    // With nothing new the offset comes back unchanged.
    EXPECT_EQ(ClaudeHooks::readEvents(path, size), (ClaudeHooks::EventsRead{{}, size}));
    EXPECT_EQ(ClaudeHooks::readEvents(path, size + 100).events.size(), 3); // truncated: from the start
    // A missing file resets the offset to 0, so a file created later is read from its start.
    EXPECT_EQ(ClaudeHooks::readEvents(dir.filePath("missing.events"), 50), (ClaudeHooks::EventsRead{{}, 0}));
    const QString fifo = dir.filePath("F.events");
    // Opening a FIFO for reading normally blocks until a writer appears. A reader that did so
    // would hang here, so anything but a regular file must give an empty result.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(ClaudeHooks::readEvents(fifo, 7), (ClaudeHooks::EventsRead{{}, 0}));
}

TEST(AgentHookFiles, SettingsListEightEventsWithOneCommandEach)
{
    const QByteArray bytes = ClaudeHooks::settingsJSON();
    const QJsonObject root = QJsonDocument::fromJson(bytes).object();
    ASSERT_EQ(root.keys(), QStringList{"hooks"});
    const QJsonObject hooks = root.value("hooks").toObject();
    // Kept in alphabetical order because QJsonObject::keys() returns sorted keys.
    const QStringList events{"Notification", "PermissionRequest", "PostToolUse", "PostToolUseFailure",
                             "SessionEnd",   "SessionStart",      "Stop",        "UserPromptSubmit"};
    ASSERT_EQ(hooks.keys(), events);
    // Written in sorted order, not only readable as such.
    qsizetype at = 0;
    for (const QString &event : events) {
        // The closing quote keeps PostToolUse from matching PostToolUseFailure. Names inside the
        // command texts do not match either, because their closing quote is escaped and a
        // backslash comes before it.
        const qsizetype found = bytes.indexOf('"' + event.toUtf8() + '"', at);
        ASSERT_GT(found, at) << event.toStdString();
        at = found;
        const QJsonArray groups = hooks.value(event).toArray();
        ASSERT_EQ(groups.size(), 1);
        ASSERT_EQ(groups[0].toObject().keys(), QStringList{"hooks"});
        const QJsonArray list = groups[0].toObject().value("hooks").toArray();
        ASSERT_EQ(list.size(), 1);
        const QJsonObject hook = list[0].toObject();
        EXPECT_EQ(hook.keys(), (QStringList{"command", "timeout", "type"}));
        EXPECT_EQ(hook.value("type"), "command");
        EXPECT_EQ(hook.value("timeout"), 5);
        // These three events pass on their whole payload; for the other five only the name is
        // recorded.
        const bool whole = event == "Notification" || event == "SessionStart" || event == "Stop";
        EXPECT_EQ(hook.value("command").toString(),
                  whole ? ClaudeHooks::wholePayloadCommand() : ClaudeHooks::nameOnlyCommand(event));
    }
}

TEST(AgentHookFiles, CodexValuesReadBackThroughPythonsTomlReader)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOOKS", CodexHooks::hooksValue());
    environment.insert("PROMPT", CodexHooks::promptValue());
    // Mixes a tab, quotes, a backslash, control characters, DEL, a non-ASCII letter and CR LF, so
    // both the escaped and the plain paths are read back.
    environment.insert("ODD", CodexHooks::tomlString(QString::fromUtf16(u"tab\t \"q\" back\\ \x1e del\x7f caf\u00E9 \r\n")));
    // The values are parsed behind `hooks=` and `developer_instructions=`, the same form they take
    // after -c on the Codex line. json.dumps escapes non-ASCII characters, so the output encoding
    // does not affect the result. The python3 on PATH needs the tomllib module.
    const QString script = QStringLiteral(R"(
import json, os, tomllib
hooks = tomllib.loads("hooks=" + os.environ["HOOKS"])["hooks"]
prompt = tomllib.loads("developer_instructions=" + os.environ["PROMPT"])["developer_instructions"]
odd = tomllib.loads("odd=" + os.environ["ODD"])["odd"]
print(json.dumps({"hooks": hooks, "prompt": prompt, "odd": odd}))
)");
    const ToolRun parsed = run("python3", {"-c", script}, environment);
    ASSERT_EQ(parsed.exitCode, 0) << parsed.errors.toStdString();
    const QJsonObject result = QJsonDocument::fromJson(parsed.output).object();
    // Both agents get the same instructions, Claude as plain text and Codex as a TOML string.
    EXPECT_EQ(result.value("prompt").toString(), ClaudeHooks::systemPrompt());
    EXPECT_EQ(result.value("odd").toString(), QString::fromUtf16(u"tab\t \"q\" back\\ \x1e del\x7f caf\u00E9 \r\n"));
    const QJsonObject hooks = result.value("hooks").toObject();
    // Codex has its own set of whole-payload events, which differs from Claude's, so the two lists
    // must be kept apart.
    const QStringList whole{"SessionStart", "PostModelRequest", "Stop", "SessionEnd"};
    EXPECT_EQ(hooks.size(), 7);
    for (const QString event :
         {"SessionStart", "UserPromptSubmit", "PermissionRequest", "PostToolUse", "PostModelRequest", "Stop", "SessionEnd"}) {
        const QJsonObject hook =
            hooks.value(event).toArray()[0].toObject().value("hooks").toArray()[0].toObject();
        EXPECT_EQ(hook.value("type"), "command") << event.toStdString();
        EXPECT_EQ(hook.value("command").toString(),
                  whole.contains(event) ? CodexHooks::wholePayloadCommand() : CodexHooks::nameOnlyCommand(event));
    }
    // One line: the value sits in a shell variable and on Codex's command line.
    EXPECT_FALSE(CodexHooks::hooksValue().contains(u'\n'));
    // Keys follow the comma directly, with no space between entries.
    EXPECT_FALSE(CodexHooks::hooksValue().contains(u' ' + QStringLiteral("SessionEnd")));
}

TEST(AgentHookFiles, TomlStringEscapes)
{
    EXPECT_EQ(CodexHooks::tomlString(QString::fromUtf16(u"a\tb\"c\\d\x1e" "e")), R"("a\tb\"c\\d\u001Ee")");
    // DEL and other control characters are escaped, but é and U+2028 pass through as they are.
    EXPECT_EQ(CodexHooks::tomlString(QString::fromUtf16(u"\x7f\x01\u00E9\u2028")),
              QString::fromUtf16(u"\"\\u007F\\u0001\u00E9\u2028\""));
    EXPECT_EQ(CodexHooks::tomlString(""), "\"\"");
}

TEST(AgentHookFiles, PreparingTheFolderClearsOldEventsAndWritesTheSettings)
{
    const test::TempDir dir;
    const QString data = dir.filePath("share/Quorvel"); // not there yet
    const QString folder = ClaudeHooks::hooksFolder(data);
    dir.write("share/Quorvel/Claude/8C2F1E4A-1B2C-4D5E-8F90-A1B2C3D4E5F6.events", "old");
    dir.write("share/Quorvel/Claude/other.events", "old");
    dir.write("share/Quorvel/Claude/notes.txt", "kept");
    // Opens the folder to others first, so the 0700 check below proves that preparing tightens an
    // existing folder and not just a new one.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);

    EXPECT_EQ(ClaudeHooks::prepareHooksFolder(data), folder);
    // Only the .events files are removed; an unrelated file in the folder survives.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), (QStringList{"hooks.json", "notes.txt"}));
    EXPECT_EQ(dir.read("share/Quorvel/Claude/hooks.json"), ClaudeHooks::settingsJSON());
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
    // The mask drops the file type bits, leaving the permissions and the set-id and sticky bits to
    // compare.
    EXPECT_EQ(info.st_mode & 07777, 0700u);

    // The tab's environment points at the folder's files.
    const QUuid tab = QUuid::fromString(QStringLiteral("8c2f1e4a-1b2c-4d5e-8f90-a1b2c3d4e5f6"));
    const auto environment = ClaudeHooks::environment(folder, tab);
    ASSERT_EQ(environment.size(), 5);
    EXPECT_EQ(environment[0], (QPair<QByteArray, QString>{"QUORVEL_CLAUDE_SETTINGS", folder + "/hooks.json"}));
    // The file is named after the tab's UUID in upper case without braces, although the UUID was
    // parsed from lower-case text.
    EXPECT_EQ(environment[1].second, folder + "/8C2F1E4A-1B2C-4D5E-8F90-A1B2C3D4E5F6.events");

    // hooks.json as a symbolic link: no hooks folder, and the link's target is left alone.
    const QString target = dir.write("elsewhere.json", "mine");
    // The regular file from the first call has to go, because QFile::link does not replace an
    // existing name.
    QFile::remove(folder + "/hooks.json");
    ASSERT_TRUE(QFile::link(target, folder + "/hooks.json"));
    EXPECT_EQ(ClaudeHooks::prepareHooksFolder(data), std::nullopt);
    // Writing through the link would have replaced this content with the settings.
    EXPECT_EQ(dir.read("elsewhere.json"), "mine");

    // A data folder that cannot be made.
    dir.write("file", "x");
    // "file" is a regular file, so no folder can be created below it, whatever rights the user
    // has.
    EXPECT_EQ(ClaudeHooks::prepareHooksFolder(dir.filePath("file/Quorvel")), std::nullopt);
}
