#include "QuorvelCore/Advice/ClaudeCLI.h"

#include "QuorvelCore/Library/LibraryStorage.h"
#include "QuorvelCore/Process/SystemProcessRunner.h"

#include "../Git/GitTestRunner.h"
#include "support/ClaudeStandIn.h"
#include "support/EnvironmentGuard.h"
#include "support/EventLoopWait.h"
#include "support/QStringPrinter.h"
#include "support/StubPrograms.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrent>

#include <gtest/gtest.h>

#include <unistd.h>

namespace quorvel {
namespace {

using test::ClaudeStandIn;
using test::EnvironmentGuard;
using test::RecordingRunner;
using test::TempDir;

// The smallest output of a successful run: ask() returns only the value of structured_output, here
// {"ideas":[]}, and not the object around it.
const QByteArray cliSuccessOutput
    = R"({"type":"result","subtype":"success","is_error":false,"result":"","structured_output":{"ideas":[]}})";

// A temporary folder may be reached through a symbolic link, so two spellings of one folder are
// resolved before they are compared. A path that doesn't exist gives an empty string, so the
// folder must have been created by then.
QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

// A data folder of its own, so that the private run folder lies in the test's folder.
struct ClaudeCLIFolders {
    // Has to stay the first member: members are initialised in the order of their declaration, and
    // home is made inside this folder.
    TempDir dir;
    EnvironmentGuard environment;
    QString home = dir.mkdir("home");

    // The data folder is redirected on construction, so a test creates this object before it lets
    // ClaudeCLI ask anything.
    ClaudeCLIFolders() { environment.set("QUORVEL_DATA_DIR", dir.filePath("data")); }

    QString runFolder() const { return dir.filePath("data/claude-run"); }
    // Only what lies in the test's folder counts as an executable.
    ClaudeCLI::FileTest insideOnly() const
    {
        // The slash at the end of the root keeps out a neighbour whose name merely begins the same
        // way, such as "/tmp/ab" beside "/tmp/a". The lambda holds its own copy of the root and
        // doesn't refer back to this object.
        return [root = dir.path() + u'/'](
                   const QString &path) { return path.startsWith(root) && ClaudeCLI::isExecutableFile(path); };
    }
};

// The prompt as the stand-in received it, with how it came.
struct ReceivedPrompt {
    bool asArgument = false;
    QByteArray bytes;
};

// Tells the two ways apart by the number of arguments: ten with the prompt at index 1, nine when
// it came on standard input. A new option for the command line changes both numbers, and this test
// of ten with them.
ReceivedPrompt receivedPrompt(const test::ClaudeStandInRun &run)
{
    if (run.arguments.size() == 10)
        return {true, run.arguments[1].toUtf8()};
    return {false, run.input};
}

// Uses a real child process to cover the whole path: the search order, the arguments, the working
// folder, the PATH and the answer. Claude Code reads settings from the folder it runs in, which is
// why that folder matters.
TEST(ClaudeCLI, FindsClaudeInTheHomeFolderAndAsksInThePrivateFolderNeverTheCurrentOne)
{
    ClaudeCLIFolders folders;
    // The application's own folder holds Claude settings with a hook that must never run.
    const QString project = folders.dir.mkdir("project");
    folders.dir.write("project/.claude/settings.json",
        R"({"hooks":{"SessionStart":[{"hooks":[{"type":"command","command":"touch ran"}]}]}})");
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(project));
    ClaudeStandIn claude(folders.home + "/.local/bin/claude");
    // A later place holds one too: the first place wins.
    ClaudeStandIn later(folders.home + "/.bun/bin/claude");
    claude.answer(cliSuccessOutput);

    const ClaudeCLI cli(std::make_shared<SystemProcessRunner>(), folders.home, folders.insideOnly());
    const auto answer = cli.ask("Suggest ideas", R"({"type":"object"})");
    // The current folder belongs to the whole process. It is put back before the first ASSERT,
    // which could leave the test early and let later tests run in the wrong folder.
    QDir::setCurrent(previous);

    ASSERT_TRUE(answer) << qPrintable(answer.error().message());
    EXPECT_EQ(*answer, QByteArray(R"({"ideas":[]})"));
    const auto run = claude.lastRun();
    ASSERT_TRUE(run);
    // The complete list in its order. The empty string after "--tools" is an argument of its own
    // and must not get lost.
    EXPECT_EQ(run->arguments,
        QStringList({"-p", "Suggest ideas", "--tools", "", "--strict-mcp-config", "--output-format", "json",
            "--json-schema", R"({"type":"object"})", "--no-session-persistence"}));
    EXPECT_EQ(run->folder, canonical(folders.runFolder()));
    EXPECT_NE(run->folder, canonical(project));
    EXPECT_TRUE(run->input.isEmpty());
    EXPECT_TRUE(run->path.startsWith(folders.home + "/.local/bin:")) << qPrintable(run->path);
    EXPECT_TRUE(later.runs().isEmpty());
    // Hidden entries are counted too: the run must leave nothing behind in the private folder.
    EXPECT_EQ(QDir(folders.runFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 0);
}

// Linux takes at most 128 KiB, 131072 bytes, for one argument, and the closing NUL is part of
// that. A prompt of up to 131071 bytes can be an argument; a longer one goes to standard input.
TEST(ClaudeCLI, LongPromptsGoOnStandardInputWithoutTheirArgument)
{
    ClaudeCLIFolders folders;
    ClaudeStandIn claude(folders.home + "/.local/bin/claude");
    claude.answer(cliSuccessOutput);
    const ClaudeCLI cli(std::make_shared<SystemProcessRunner>(), folders.home, folders.insideOnly());

    const QString e = QStringLiteral("é"); // two bytes of UTF-8
    // The limit counts UTF-8 bytes, not characters: 65535 times "é" plus one "a" is 131071 bytes
    // and fits, while 65536 times "é" is 131072 and doesn't. An argument can't contain a NUL, so
    // it is replaced by U+FFFD, the bytes EF BF BD, on both ways. The expected text is split
    // before "b" because the hex escape would otherwise take the letter in as a digit.
    const struct {
        const char *name;
        QString prompt;
        bool asArgument;
        QByteArray received;
    } cases[] = {
        {"longest argument", QString(131071, u'a'), true, QByteArray(131071, 'a')},
        {"one byte more", QString(131072, u'a'), false, QByteArray(131072, 'a')},
        {"multi-byte at the edge", e.repeated(65535) + u'a', true, e.repeated(65535).toUtf8() + 'a'},
        {"multi-byte past the edge", e.repeated(65536), false, e.repeated(65536).toUtf8()},
        {"quotes and line breaks stay one argument", "say \"hi\"\n'$HOME' `ls`;\n", true,
            "say \"hi\"\n'$HOME' `ls`;\n"},
        {"NUL in a short prompt", QString("a") + QChar(0) + "b", true,
            "a\xEF\xBF\xBD"
            "b"},
        {"NUL in a long prompt", QString(131072, u'a') + QChar(0), false, QByteArray(131072, 'a') + "\xEF\xBF\xBD"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = cli.ask(c.prompt, "{}");
        ASSERT_TRUE(answer) << qPrintable(answer.error().message());
        const auto run = claude.lastRun();
        ASSERT_TRUE(run);
        const ReceivedPrompt received = receivedPrompt(*run);
        EXPECT_EQ(received.asArgument, c.asArgument);
        // Compares inside EXPECT_TRUE so that a failure prints the size and not 128 KB of text.
        EXPECT_TRUE(received.bytes == c.received) << received.bytes.size() << " bytes";
        if (!c.asArgument) {
            // "-p" stays although no prompt follows it; only the prompt itself is missing from the
            // list.
            EXPECT_EQ(run->arguments,
                QStringList({"-p", "--tools", "", "--strict-mcp-config", "--output-format", "json", "--json-schema",
                    "{}", "--no-session-persistence"}));
        }
    }
}

// Arguments and environment share one limit in exec, so even a prompt that is short enough by
// itself may have to go to standard input.
TEST(ClaudeCLI, APromptThatWouldOverfillTheCommandLineWithTheEnvironmentGoesOnStandardInput)
{
    ClaudeCLIFolders folders;
    ClaudeStandIn claude(folders.home + "/.local/bin/claude");
    claude.answer(cliSuccessOutput);
    const ClaudeCLI cli(std::make_shared<SystemProcessRunner>(), folders.home, folders.insideOnly());
    // The environment fills all but 100 KB of what exec takes; a prompt of 120 KB, short
    // enough for one argument, no longer fits beside it.
    const qint64 room = ::sysconf(_SC_ARG_MAX);
    // The filler is split up because the limit for a single string holds for environment entries
    // too. With a total of 2 MiB, 1994752 bytes are to be filled: 19 variables of 102400 bytes and
    // a last one of 49152.
    for (qint64 filled = 0, n = 0; filled < room - 100 * 1024; ++n) {
        const qint64 size = std::min<qint64>(100 * 1024, room - 100 * 1024 - filled);
        folders.environment.set(
            QByteArray("QUORVEL_FILLER_" + QByteArray::number(n)).constData(), QByteArray(size, 'f'));
        filled += size;
    }
    // 122880 bytes are below the 131072 of a single argument, so only the total can send this
    // prompt to standard input.
    const QString prompt(120 * 1024, u'p');

    const auto answer = cli.ask(prompt, "{}");

    ASSERT_TRUE(answer) << qPrintable(answer.error().message());
    ASSERT_TRUE(claude.lastRun());
    // Nine arguments mean that the prompt is not among them.
    EXPECT_EQ(claude.lastRun()->arguments.size(), 9);
    EXPECT_EQ(claude.lastRun()->input, prompt.toUtf8());
}

// A profile may print text before the lookup gives its answer, and that greeting must not be taken
// for the path. Each shell gets new folders, so nothing is carried over from the one before.
TEST(ClaudeCLI, LoginShellsFindClaudeOnTheirProfilesPathAfterAGreeting)
{
    for (const QString shell : {"/bin/dash", "/bin/bash", "/usr/bin/fish"}) {
        SCOPED_TRACE(shell.toStdString());
        ClaudeCLIFolders folders;
        test::StubPrograms programs(folders.dir, folders.environment, {});
        // The greeting is put in front of what the profile already holds, so this has to come
        // after StubPrograms has been set up.
        folders.dir.write("home/.profile", "echo 'Good morning!'\n" + folders.dir.read("home/.profile"));
        folders.dir.write("home/.config/fish/config.fish",
            "echo 'Good morning!'\n" + folders.dir.read("home/.config/fish/config.fish"));
        folders.environment.set("SHELL", shell);
        ClaudeStandIn claude(programs.bin + "/claude");
        claude.answer(cliSuccessOutput);
        // No known place holds it: only the login shell can find it.
        const ClaudeCLI cli(
            std::make_shared<SystemProcessRunner>(), folders.dir.mkdir("empty home"), folders.insideOnly());

        // locate() is checked by itself first, so a failure shows whether the search or the
        // request went wrong.
        EXPECT_EQ(cli.locate(), std::optional<QString>(claude.executable()));
        const auto answer = cli.ask("prompt", "{}");
        ASSERT_TRUE(answer) << qPrintable(answer.error().message());
        ASSERT_TRUE(claude.lastRun());
        EXPECT_EQ(claude.lastRun()->folder, canonical(folders.runFolder()));
    }
}

// The shell's output counts only if the shell succeeds in time and its last line with text is an
// absolute path to an executable. Everything else is treated as if Claude Code were not installed.
TEST(ClaudeCLI, TheLookupShellGivesAPathOnlyFromAnAbsoluteLastLineOfASuccessfulRun)
{
    ClaudeCLIFolders folders;
    const QString claude = folders.dir.write("bin/claude", "#!/bin/sh\n");
    QFile::setPermissions(claude, QFile::ReadOwner | QFile::ExeOwner);
    const QString notExecutable = folders.dir.write("bin/notes", "text");
    // A shell that prints what the case says; its name makes it a bash.
    const QString shell = folders.dir.filePath("shell/bash");
    folders.environment.set("SHELL", shell);

    // In the first case the path has spaces before it, a tab after it and an empty line below it,
    // and is still found, so blank lines are skipped and the edges trimmed. The alias and the
    // relative name are no absolute paths. The failed lookup prints a good path but ends with
    // status 1, and the status decides.
    const struct {
        const char *name;
        QByteArray script;
        std::optional<QString> found;
    } cases[] = {
        {"greeting, then the path", "echo 'Welcome'; echo '  " + claude.toUtf8() + "\t'; echo", claude},
        {"an alias", "echo 'alias claude=\"npx claude\"'", std::nullopt},
        {"a relative name", "echo 'bin/claude'", std::nullopt},
        {"a path without an executable", "echo '" + notExecutable.toUtf8() + "'", std::nullopt},
        {"a failed lookup", "echo '" + claude.toUtf8() + "'; exit 1", std::nullopt},
        {"nothing", "true", std::nullopt},
        {"a shell past its time-out", "sleep 30; echo '" + claude.toUtf8() + "'", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        folders.dir.write("shell/bash", "#!/bin/sh\n" + c.script + "\n");
        // The owner keeps the right to write, because the next case writes its script into the
        // same file.
        QFile::setPermissions(shell, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ClaudeCLI cli(std::make_shared<SystemProcessRunner>(), folders.home, folders.insideOnly());
        // Half a second instead of the usual ten, so the case that sleeps for 30 seconds is over
        // quickly.
        cli.lookupTimeoutSeconds = 0.5;
        EXPECT_EQ(cli.locate(), c.found);
        if (!c.found) {
            // A lookup without a result must reach the caller as "not installed", not as a failed
            // run.
            const auto answer = cli.ask("prompt", "{}");
            ASSERT_FALSE(answer);
            EXPECT_EQ(answer.error(), ClaudeCLIError::notInstalled());
        }
    }
}

// endRuns() must stop a child that is still working and so release the thread that waits for its
// answer.
TEST(ClaudeCLI, EndingTheRunnersRunsEndsASleepingClaude)
{
    ClaudeCLIFolders folders;
    ClaudeStandIn claude(folders.home + "/.local/bin/claude");
    claude.sleep(120);
    claude.answer(cliSuccessOutput);
    const auto runner = std::make_shared<SystemProcessRunner>();
    const ClaudeCLI cli(runner, folders.home, folders.insideOnly());

    // ask() blocks until the child has ended, so it runs on another thread while this one ends the
    // runs. The lambda refers to cli, which therefore has to outlive the request.
    auto asked = QtConcurrent::run([&cli] { return cli.ask("prompt", "{}"); });
    ASSERT_TRUE(claude.waitForRuns(1));
    runner->endRuns();

    // The request's own time-out is four minutes away.
    ASSERT_TRUE(test::waitUntil([&] { return asked.isFinished(); }, 15000));
    const auto answer = asked.result();
    ASSERT_FALSE(answer);
    // An ended run is reported as failed and not as timed out, which has an error of its own.
    EXPECT_EQ(answer.error().kind, ClaudeCLIError::Kind::failed);
}

// Feeds prepared results to the parser without starting a process. An error comes first: is_error
// or a status other than 0 fails the run even if a structured output is there. After that the
// structured output is used, and only without one the text in "result".
TEST(ClaudeCLI, StructuredAnswerReadsTheOutputOfAFinishedRun)
{
    using test::processResult;
    // The blank edges are removed before the text is cut to 300 characters; the other way round,
    // fewer than 300 would remain.
    const QByteArray longError = "\n\n  " + QByteArray(1000, 'x') + "\n\n";
    const auto failed = [](const QString &text) {
        return Expected<QByteArray, ClaudeCLIError>(unexpected(ClaudeCLIError::failed(text)));
    };
    const auto unreadable = Expected<QByteArray, ClaudeCLIError>(unexpected(ClaudeCLIError::unreadableAnswer()));
    // A structured output is encoded again without spaces, but an object found inside the prose of
    // "result" is returned as it stands, with its spaces. The text of an error comes from "result"
    // if that is present, even when empty, and otherwise from standard error. A field of the wrong
    // type makes the whole output unreadable, also when structured_output itself is fine; with
    // status 1 standard error is used instead.
    const struct {
        const char *name;
        ProcessResult result;
        Expected<QByteArray, ClaudeCLIError> expected;
    } cases[] = {
        {"structured output, re-encoded compactly",
            processResult(
                0, R"({"is_error":false,"result":"","structured_output":{ "today" : [ 1, true, null, "x" ] }})"),
            QByteArray(R"({"today":[1,true,null,"x"]})")},
        {"a structured scalar", processResult(0, R"({"structured_output":"text"})"), QByteArray(R"("text")")},
        {"escapes in a structured output stay escaped",
            processResult(0, R"({"structured_output":{"a":"\u00e9\n\"q\"\u0001"}})"),
            QByteArray("{\"a\":\"\xC3\xA9\\n\\\"q\\\"\\u0001\"}")},
        {"invalid UTF-8 is no output", processResult(0, "{\"result\":\"\xFF{}\"}"), unreadable},
        {"null structured output and prose around one object",
            processResult(0, R"({"structured_output":null,"result":"  Here: {\"a\": {\"b\": 1}} as asked.\n"})"),
            QByteArray(R"({"a": {"b": 1}})")},
        {"the recorded logged-out answer",
            processResult(1, test::testFile("QuorvelCore/Advice/fixtures/ask-logged-out.json")),
            failed("Not logged in · Please run /login")},
        {"is_error with a one-line result",
            processResult(1, R"({"is_error":true,"result":"Not logged in · Please run /login"})"),
            failed("Not logged in · Please run /login")},
        {"is_error with an empty result", processResult(0, R"({"is_error":true,"result":""})"), failed("")},
        {"is_error without a result: standard error", processResult(0, R"({"is_error":true})", "  broke\n"),
            failed("broke")},
        {"a structured output with a failing status", processResult(2, R"({"structured_output":{"a":1}})"), failed("")},
        {"prose with status 0", processResult(0, "Sure! Here you go"), unreadable},
        {"prose with status 1: standard error, trimmed and cut", processResult(1, "Sure!", longError),
            failed(QString(300, u'x'))},
        {"a wrong type fails the whole output", processResult(0, R"({"is_error":"no","structured_output":{}})"),
            unreadable},
        {"a wrong type with status 1", processResult(1, R"({"result":3})", "bad"), failed("bad")},
        {"an array is no output", processResult(0, "[]"), unreadable},
        {"a result without braces", processResult(0, R"({"result":"no json here"})"), unreadable},
        {"a result whose braces are the wrong way round", processResult(0, R"({"result":"} and {"})"), unreadable},
        {"no result and no structured output", processResult(0, R"({"is_error":false})"), unreadable},
        {"empty output", processResult(0, ""), unreadable},
        {"a long result is cut to 300 characters",
            processResult(1, "{\"is_error\":true,\"result\":\"" + QByteArray(400, 'r') + "\"}"),
            failed(QString(300, u'r'))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = ClaudeCLI::structuredAnswer(c.result);
        // Both sides must agree on success or failure before either is opened: below, the value or
        // the error is read from both.
        ASSERT_EQ(answer.hasValue(), c.expected.hasValue())
            << (answer ? answer->toStdString() : answer.error().message().toStdString());
        if (answer)
            EXPECT_EQ(*answer, *c.expected);
        else
            EXPECT_EQ(answer.error(), c.expected.error()) << qPrintable(answer.error().text);
    }
}

// The recording runner starts no process: it returns the prepared outcome and keeps the call. So
// failures that are hard to cause for real can be tested, along with the time limits, folder and
// output limit of each call.
TEST(ClaudeCLI, RunnerFailuresBecomeClaudeErrorsAndEveryRunUsesThePrivateFolder)
{
    ClaudeCLIFolders folders;
    // The file is never run here; it only has to exist and be executable for the search to accept
    // it.
    const QString claude = folders.dir.write("home/.local/bin/claude", "#!/bin/sh\n");
    QFile::setPermissions(claude, QFile::ReadOwner | QFile::ExeOwner);

    const struct {
        const char *name;
        ProcessOutcome outcome;
        ClaudeCLIError error;
    } cases[] = {
        {"time-out", unexpected(ProcessRunError::timedOut()), ClaudeCLIError::timedOut()},
        {"launch failure", unexpected(ProcessRunError::launchFailed(claude + ": Permission denied")),
            ClaudeCLIError::failed("Claude Code couldn’t be started: " + claude + ": Permission denied.")},
        {"output past its limit",
            [] {
                // This output would parse without trouble, so the error can only come from the
                // flag that says the output was cut off.
                ProcessResult result = test::processResult(0, R"({"structured_output":{}})");
                result.outputLimitReached = true;
                return ProcessOutcome(result);
            }(),
            ClaudeCLIError::unreadableAnswer()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto runner = std::make_shared<RecordingRunner>([&](const RecordingRunner::Call &) { return c.outcome; });
        const ClaudeCLI cli(runner, folders.home, folders.insideOnly());
        const auto answer = cli.ask("prompt", "{}");
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error(), c.error);
        // usage() goes through the same runner and must turn each failure into the same error as
        // ask().
        const auto usage = cli.usage(QDateTime::currentDateTimeUtc());
        ASSERT_FALSE(usage);
        EXPECT_EQ(usage.error(), c.error);

        const auto calls = runner->calls();
        // Two calls, one for each request: claude lies in a known place, so no lookup shell was
        // started.
        ASSERT_EQ(calls.size(), 2);
        // Seconds: a question may take four minutes, the usage request only half a minute.
        EXPECT_EQ(calls[0].timeout, 240);
        EXPECT_FALSE(calls[0].input);
        EXPECT_EQ(calls[1].timeout, 30);
        for (const auto &call : calls) {
            EXPECT_EQ(call.executable, claude);
            EXPECT_EQ(call.workingFolder, folders.runFolder());
            EXPECT_EQ(call.outputLimit, std::optional<qint64>(16 * 1024 * 1024));
        }
    }

    // Without claude anywhere only the lookup shell runs, in the private folder too.
    QFile::remove(claude);
    // Status 1 makes each lookup fail, so neither request gets as far as starting claude.
    const auto runner = std::make_shared<RecordingRunner>(
        [](const RecordingRunner::Call &) { return ProcessOutcome(test::processResult(1)); });
    const ClaudeCLI cli(runner, folders.home, folders.insideOnly());
    EXPECT_EQ(cli.ask("prompt", "{}").error(), ClaudeCLIError::notInstalled());
    EXPECT_EQ(cli.usage(QDateTime::currentDateTimeUtc()).error(), ClaudeCLIError::notInstalled());
    const auto calls = runner->calls();
    // One shell for each of the two requests: the first failed lookup is not remembered, so a
    // Claude Code installed in the meantime can be found.
    ASSERT_EQ(calls.size(), 2);
    for (const auto &call : calls) {
        // "-l" makes it a login shell, which reads the user's profile and with it the PATH set
        // there.
        EXPECT_EQ(call.arguments, QStringList({"-l", "-c", "command -v claude"}));
        EXPECT_EQ(call.timeout, 10);
        EXPECT_EQ(call.workingFolder, folders.runFolder());
    }
}

TEST(ClaudeCLI, ARefusedPrivateFolderFailsNamingItAndRunsNothing)
{
    ClaudeCLIFolders folders;
    ClaudeStandIn claude(folders.home + "/.local/bin/claude");
    TempDir elsewhere;
    // Only the parent is created, so that the link can take the name of the run folder.
    folders.dir.mkdir("data");
    TempDir::makeLink(elsewhere.path(), folders.runFolder());

    const ClaudeCLI cli(std::make_shared<SystemProcessRunner>(), folders.home, folders.insideOnly());
    const auto answer = cli.ask("prompt", "{}");
    const auto usage = cli.usage(QDateTime::currentDateTimeUtc());

    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().kind, ClaudeCLIError::Kind::failed);
    EXPECT_TRUE(answer.error().text.contains(folders.runFolder())) << qPrintable(answer.error().text);
    ASSERT_FALSE(usage);
    EXPECT_EQ(usage.error(), answer.error());
    EXPECT_TRUE(claude.runs().isEmpty());
}

// The folder of the executable is put before the inherited PATH, and other variables are passed on
// unchanged. Neither call needs the paths to exist, so a made-up home folder is enough.
TEST(ClaudeCLI, EnvironmentPutsTheExecutablesFolderFirstOnThePath)
{
    EnvironmentGuard environment;
    environment.set("PATH", "/usr/bin:/bin");
    environment.set("QUORVEL_PROBE", "kept");
    const ClaudeCLI cli(std::make_shared<SystemProcessRunner>(), "/home/someone");
    const auto child = cli.environment("/home/someone/.local/bin/claude");
    EXPECT_EQ(child.value("PATH"), "/home/someone/.local/bin:/usr/bin:/bin");
    EXPECT_EQ(child.value("QUORVEL_PROBE"), "kept");

    environment.unset("PATH");
    // Without an inherited PATH the usual system folders stand in, so the child can still find
    // basic programs.
    EXPECT_EQ(cli.environment("/opt/claude/claude").value("PATH"), "/opt/claude:/usr/bin:/bin:/usr/sbin:/sbin");
    // The order is part of the check, because the first place that holds an executable wins.
    EXPECT_EQ(cli.knownLocations(),
        QStringList(
            {"/home/someone/.local/bin/claude", "/home/someone/.claude/local/claude", "/opt/homebrew/bin/claude",
                "/usr/local/bin/claude", "/home/someone/.npm-global/bin/claude", "/home/someone/.bun/bin/claude"}));
}

// Links are followed to their target. A folder is refused although it normally has its execute bit
// set, which there means permission to enter it, so the permission alone is not enough.
TEST(ClaudeCLI, TheExecutableTestWantsARegularFileThisUserMayRun)
{
    TempDir dir;
    const QString runnable = dir.write("runnable", "#!/bin/sh\n");
    QFile::setPermissions(runnable, QFile::ReadOwner | QFile::ExeOwner);
    const QString plain = dir.write("plain", "text");
    TempDir::makeLink(runnable, dir.filePath("link"));
    EXPECT_TRUE(ClaudeCLI::isExecutableFile(runnable));
    EXPECT_TRUE(ClaudeCLI::isExecutableFile(dir.filePath("link")));
    EXPECT_FALSE(ClaudeCLI::isExecutableFile(plain));
    EXPECT_FALSE(ClaudeCLI::isExecutableFile(dir.path()));
    EXPECT_FALSE(ClaudeCLI::isExecutableFile(dir.filePath("missing")));
}

// Each kind of error has a message and a next step. A failed run shows its own text; when that is
// empty, as with an error that printed nothing, a general sentence takes its place so the user
// never sees a blank message.
TEST(ClaudeCLI, ErrorTextsTellTheUserWhatHappenedAndWhatToDo)
{
    const QString checkTerminal = "Check that Claude Code works in the terminal (type claude), then try again.";
    const struct {
        ClaudeCLIError error;
        QString message;
        QString recovery;
    } cases[] = {
        {ClaudeCLIError::failed("Not logged in"), "Not logged in", checkTerminal},
        {ClaudeCLIError::failed(""), "Claude Code stopped with an error.", checkTerminal},
        {ClaudeCLIError::notInstalled(), "Quorvel can’t find Claude Code on this computer.",
            "Install Claude Code from https://docs.anthropic.com/en/docs/claude-code/setup and sign in, then try "
            "again."},
        {ClaudeCLIError::timedOut(), "Claude took too long to answer.", "Try again in a moment."},
        {ClaudeCLIError::unreadableAnswer(), "Claude’s answer couldn’t be read.", "Try again in a moment."},
        {ClaudeCLIError::noLimits(), "Your Claude Code sign-in has no plan limits to show.",
            "Limits show for Claude Pro, Max, Team, and Enterprise plans, not API keys."},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.error.message(), c.message);
        EXPECT_EQ(c.error.recoverySuggestion(), c.recovery);
    }
}

} // namespace
} // namespace quorvel
