/*
 * Checks the shell lines that start Claude and Codex, first as exact text and then by running
 * them. The first two tests give the line builders and their helpers small inputs and compare
 * strings. The last test puts stub programs first on PATH, hands the built lines to bash and fish,
 * and compares the arguments that arrive, so the real shells judge the quoting.
 */
#include "QuorvelCore/Agents/ClaudeHooks.h"
#include "QuorvelCore/Agents/CodexHooks.h"

#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// The variable names stay in the text unexpanded. The shell that runs the line fills them in, and
// the double quotes keep a value with spaces as one argument.
const QString claudeBase =
    QStringLiteral(R"(claude --settings "$QUORVEL_CLAUDE_SETTINGS" --append-system-prompt "$QUORVEL_CLAUDE_PROMPT")");
const QString codexBase =
    QStringLiteral(R"(codex -c "hooks=$QUORVEL_CODEX_HOOKS" -c "developer_instructions=$QUORVEL_CODEX_PROMPT")");

} // namespace

TEST(AgentCommandLine, BuildsClaudeAndCodexLines)
{
    struct Case {
        QString extra;
        QStringList folders;
        bool hooks;
        QString claude;
        QString codex;
    };
    // Each row goes to both builders. Claude gets one --add-dir followed by all folders, while
    // Codex gets the flag once per folder and the extra text last, so its flags stay ahead of a
    // `--`. A quote in a path closes the string, adds an escaped quote and reopens it: it's
    // becomes 'it'\''s'.
    const Case cases[] = {
        {{}, {}, true, claudeBase, codexBase},
        {"--resume abc", {"/a", "/x/it's"}, true,
         "CLAUDE_CODE_ADDITIONAL_DIRECTORIES_CLAUDE_MD=1 " + claudeBase + R"( --resume abc --add-dir '/a' '/x/it'\''s')",
         codexBase + R"( --add-dir '/a' --add-dir '/x/it'\''s' --resume abc)"},
        // Folders that cannot be passed are left out; with none left there is no prefix.
        {{}, {"", "/x/line\nbreak", QString::fromUtf16(u"/x/zero\u200Bwidth")}, true, claudeBase, codexBase},
        {{}, {"", "/ok"}, true, "CLAUDE_CODE_ADDITIONAL_DIRECTORIES_CLAUDE_MD=1 " + claudeBase + " --add-dir '/ok'",
         codexBase + " --add-dir '/ok'"},
        // Without a hooks folder: the bare program, the same other parts, no prefix.
        {"-- 'do it'", {"/a"}, false, "claude -- 'do it' --add-dir '/a'", "codex --add-dir '/a' -- 'do it'"},
        {{}, {}, false, "claude", "codex"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ClaudeHooks::command(c.extra, c.folders, c.hooks), c.claude);
        EXPECT_EQ(CodexHooks::command(c.extra, c.folders, c.hooks), c.codex);
    }
    // With no usable folder the result is empty, not a bare --add-dir flag.
    EXPECT_EQ(ClaudeHooks::addDirArguments({}), "");
    EXPECT_EQ(CodexHooks::addDirArguments({"\n"}), "");
    // Fish treats a backslash inside single quotes as an escape, so the single backslash in /b\s
    // has to be doubled.
    EXPECT_EQ(ClaudeHooks::addDirArguments({"/b\\s"}, ShellFamily::fish), R"(--add-dir '/b\\s')");
}

TEST(AgentCommandLine, OtherDirectoriesAndCodexArguments)
{
    // Folders inside the first argument or inside another listed folder are dropped. /pq stays
    // because it shares only leading text with /p, not a path component.
    EXPECT_EQ(ClaudeHooks::otherDirectories("/p", {"/p", "/p/sub", "/q", "/q/lib", "/pq"}), (QStringList{"/q", "/pq"}));
    // Equal entries do not count as lying inside each other, so both stay.
    EXPECT_EQ(ClaudeHooks::otherDirectories("/p", {"/q", "/q"}), (QStringList{"/q", "/q"}));
    EXPECT_EQ(ClaudeHooks::otherDirectories("/p/", {"/p/a", "/r/", "/r/x"}), (QStringList{"/r/"}));
    EXPECT_EQ(ClaudeHooks::otherDirectories("/p", {"/P"}), (QStringList{"/P"})); // exact text

    EXPECT_EQ(CodexHooks::resumeArguments("8C2F1E4A-1B2C-4D5E-8F90-A1B2C3D4E5F6"),
              "resume 8c2f1e4a-1b2c-4d5e-8f90-a1b2c3d4e5f6");
    // Text that is not a UUID gives no value, so callers must handle the empty optional.
    EXPECT_EQ(CodexHooks::resumeArguments("thread-1"), std::nullopt);
    EXPECT_EQ(CodexHooks::promptArguments("'fix it'"), "-- 'fix it'");

    struct Case {
        const char *error;
        bool limit;
    };
    // Letter case is ignored, and the words may be joined by a space or an underscore.
    const Case cases[] = {
        {"You have hit your Rate Limit", true},   {"HTTP 429", true},      {"usage_limit_reached", true},
        {"Quota exceeded", true},                 {"Too Many Requests", true}, {"rate_limit", true},
        {"request id 14290", true}, // a bare 429 inside a number counts too
        {"network unreachable", false},           {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CodexHooks::isLimitError(c.error), c.limit) << c.error;
}

TEST(AgentCommandLine, TypedLinesReachStandInAgentsAsTheirArguments)
{
    // Stand-in `claude` and `codex` print their arguments and the variable the Claude line
    // sets; bash and fish run the lines as typed into a tab, with the tab's variables set.
    const test::TempDir dir;
    // Each argument is written with a NUL after it, so spaces and line feeds inside an argument
    // cannot blur the borders. `${...-unset}` prints "unset" only when the variable is absent, not
    // when it is empty.
    const QString stub = QStringLiteral(
        "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$ARGS_OUT\"\n"
        "printf '%s' \"${CLAUDE_CODE_ADDITIONAL_DIRECTORIES_CLAUDE_MD-unset}\" > \"$ARGS_OUT.md\"\n");
    for (const char *name : {"claude", "codex"}) {
        const QString path = dir.write(QStringLiteral("bin/") + name, stub.toUtf8());
        ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    const QString hooksFolder = dir.mkdir("hooks");
    const QUuid tab = QUuid::createUuid();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The stub folder comes first, so an installed claude or codex is not started instead.
    environment.insert("PATH", dir.filePath("bin") + ":" + environment.value("PATH"));
    environment.insert("ARGS_OUT", dir.filePath("args"));
    for (const auto &[name, value] : ClaudeHooks::environment(hooksFolder, tab))
        environment.insert(QString::fromLatin1(name), value);

    // If quoting failed, the shell would run `touch pwned` in its working directory, the temporary
    // folder, where the check at the end looks for the file.
    const QStringList folders{"/tmp/a b", "/x/it's", "/x/$(touch pwned);`id`", "/x/back\\slash", "/x/\"q\""};
    const QString extra = "--resume 8c2f1e4a-1b2c-4d5e-8f90-a1b2c3d4e5f6";
    const auto argumentsOf = [&](const QString &shell, const QString &line, QString *md) {
        // Removing the old output keeps a run whose stub never started from passing on the
        // previous run's arguments.
        QFile::remove(dir.filePath("args"));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(dir.path());
        process.start(shell, {"-c", line});
        EXPECT_TRUE(process.waitForFinished(20000)) << shell.toStdString();
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        QByteArray bytes = dir.read("args");
        *md = QString::fromUtf8(dir.read("args.md"));
        // The last argument also ends in NUL. Without this cut, "a\0b\0" would split into a, b and
        // an extra empty string.
        bytes.chop(1);
        QStringList arguments;
        for (const QByteArray &argument : bytes.split('\0'))
            arguments.append(QString::fromUtf8(argument));
        return arguments;
    };
    for (const auto &[shell, family] : {std::pair{QStringLiteral("/bin/bash"), ShellFamily::posix},
                                        std::pair{QStringLiteral("/usr/bin/fish"), ShellFamily::fish}}) {
        QString md;
        const QStringList claude = argumentsOf(shell, ClaudeHooks::command(extra, folders, true, family), &md);
        EXPECT_EQ(claude, QStringList({"--settings", hooksFolder + "/hooks.json", "--append-system-prompt",
                                       ClaudeHooks::systemPrompt(), "--resume",
                                       "8c2f1e4a-1b2c-4d5e-8f90-a1b2c3d4e5f6", "--add-dir"})
                              + folders)
            << shell.toStdString();
        EXPECT_EQ(md, "1");
        const QStringList codex = argumentsOf(
            shell, CodexHooks::command(CodexHooks::promptArguments(shellQuoted("fix it's $(x)", family)), folders, true, family),
            &md);
        QStringList expected{"-c", "hooks=" + CodexHooks::hooksValue(), "-c",
                             "developer_instructions=" + CodexHooks::promptValue()};
        for (const QString &folder : folders)
            expected += QStringList{"--add-dir", folder};
        expected += QStringList{"--", "fix it's $(x)"};
        EXPECT_EQ(codex, expected) << shell.toStdString();
        // The Codex line does not set this variable. The check also relies on the environment that
        // runs the tests not having it set.
        EXPECT_EQ(md, "unset");
        EXPECT_FALSE(QFile::exists(dir.filePath("pwned")));
    }
}
