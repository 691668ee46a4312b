/*
 * Follows run commands from a single script name up to the merged result of RunCommands::find. The
 * early tests cover the building blocks: the command for one script, quoting a folder as a shell
 * word, and dropping repeats. The later ones cover scripts, which lists a project's script files,
 * and find, which joins those with manifests, subfolders and an optional Run section. The last
 * test executes the produced lines in dash, bash and fish, so it needs those shells at the paths
 * it names.
 */
#include "QuorvelCore/Analysis/RunCommands.h"

#include "support/QStringPrinter.h"
#include "QuorvelShared/ProjectFile/QuorvelFile.h"
#include "support/TempDir.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quorvel;

namespace {

// A plain copy of what a RunCommand exposes, with asksFirst defaulting to false so that rows
// mention it only when it is set. GoogleTest finds PrintTo by argument-dependent lookup and uses
// it in failure messages.
struct Expected {
    QString name;
    QString command;
    bool asksFirst = false;
    friend bool operator==(const Expected &, const Expected &) = default;
    friend void PrintTo(const Expected &e, std::ostream *out)
    {
        *out << e.name.toStdString() << " = " << e.command.toStdString() << (e.asksFirst ? " (asks)" : "");
    }
};

QList<Expected> described(const QList<RunCommand> &commands)
{
    QList<Expected> result;
    for (const RunCommand &command : commands)
        result.append({command.name(), command.command(), command.asksFirst()});
    return result;
}

// Writes a script with the given permission bits (0644 has every execute bit clear, which
// even root sees as not executable).
void writeScript(const test::TempDir &dir, const QString &relative, const QByteArray &text, bool executable)
{
    const QString path = dir.write(relative, text);
    // An ASSERT needs a function returning void, and it leaves just this helper: after a failed
    // chmod the calling test is marked as failed but carries on. Setting the mode explicitly also
    // keeps the umask from changing it.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), executable ? 0755 : 0644), 0);
}

RunCommand command(const QString &text)
{
    // The text serves as both name and command. It must be one that make accepts, since the result
    // is dereferenced at once.
    return *RunCommand::make(text, text);
}

} // namespace

TEST(RunCommands, ScriptCommandByNameAndPlace)
{
    struct Case {
        const char *name;
        const char *path;
        bool executable;
        bool inProjectFolder;
        std::optional<QString> command;
    };
    // An executable script runs by its path; otherwise the ending picks the interpreter, ignoring
    // case, so Build.COMMAND gets bash. A file without an ending needs the execute bit. Python
    // files are refused in the project folder even when executable, but accepted in scripts. A
    // leading dot or dash, a space or a non-ASCII letter refuses the name whatever its mode.
    const Case cases[] = {
        {"run.sh", "./run.sh", true, true, "./run.sh"},
        {"run.sh", "./run.sh", false, true, "bash ./run.sh"},
        {"Build.COMMAND", "./Build.COMMAND", false, true, "bash ./Build.COMMAND"},
        {"setup.zsh", "./setup.zsh", false, true, "zsh ./setup.zsh"},
        {"run.py", "./run.py", true, true, std::nullopt},
        {"run.py", "scripts/run.py", true, false, "scripts/run.py"},
        {"migrate.py", "scripts/migrate.py", false, false, "python3 scripts/migrate.py"},
        {"serve", "bin/serve", true, false, "bin/serve"},
        {"serve", "bin/serve", false, false, std::nullopt},
        {"tool.exe", "bin/tool.exe", true, false, std::nullopt},
        {"app.mjs", "tools/app.mjs", false, false, "node tools/app.mjs"},
        {".env.sh", "./.env.sh", true, true, std::nullopt},
        {"my script.sh", "./my script.sh", true, true, std::nullopt},
        {"-rf.sh", "./-rf.sh", true, true, std::nullopt},
        {"caf\xC3\xA9.sh", "./caf\xC3\xA9.sh", true, true, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RunCommands::scriptCommand(QString::fromUtf8(c.name), QString::fromUtf8(c.path),
                                             c.executable, c.inProjectFolder),
                  c.command)
            << c.name << " " << c.executable;
}

TEST(RunCommands, ShellWordsReadAlikeInEveryShell)
{
    struct Case {
        const char16_t *text;
        std::optional<QString> word;
    };
    // Plain characters stay bare and others go into single quotes, where "$" and backticks lose
    // their meaning. A single quote or backslash gives no word, because fish treats a backslash
    // inside single quotes as an escape while POSIX shells do not. A leading dash is refused as it
    // would read as an option.
    const Case cases[] = {
        {u"web", "web"},
        {u"apps/web-2_x.y", "apps/web-2_x.y"},
        {u"my app", "'my app'"},
        {u"$HOME`id`;|&", "'$HOME`id`;|&'"},
        {u"caf\u00E9", QString::fromUtf16(u"'caf\u00E9'")},
        {u"", std::nullopt},
        {u"-rf", std::nullopt},
        {u"it's", std::nullopt},
        {u"back\\slash", std::nullopt},
        {u"tab\there", std::nullopt},
        {u"line\u2028break", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RunCommands::shellWord(QString::fromUtf16(c.text)), c.word)
            << QString::fromUtf16(c.text).toStdString();
}

TEST(RunCommands, UniqueDropsRepeatsThenRenamesSharedNames)
{
    const QList<RunCommand> commands{
        *RunCommand::make("run.sh", "./run.sh"), *RunCommand::make("again", "./run.sh"),
        *RunCommand::make("run.sh", "scripts/run.sh", true), *RunCommand::make("dev", "npm run dev"),
        *RunCommand::make("run.sh", "bin/run.sh")};
    // "again" repeats the command ./run.sh and is dropped, leaving four. Three of those share the
    // name run.sh, so each takes its command as its name, while "dev" keeps its own. With a limit
    // of 2 the dropped repeat uses no place, so scripts/run.sh is still kept.
    EXPECT_EQ(described(RunCommands::unique(commands, 10)),
              (QList<Expected>{{"./run.sh", "./run.sh"}, {"scripts/run.sh", "scripts/run.sh", true},
                               {"dev", "npm run dev"}, {"bin/run.sh", "bin/run.sh"}}));
    // Names are counted among the kept commands only.
    EXPECT_EQ(described(RunCommands::unique(commands, 2)),
              (QList<Expected>{{"./run.sh", "./run.sh"}, {"scripts/run.sh", "scripts/run.sh", true}}));
}

TEST(RunCommands, ScriptFoldersGiveRunAndOtherScripts)
{
    const test::TempDir dir;
    writeScript(dir, "run.sh", "echo run\n", true);
    writeScript(dir, "serve.sh", "echo serve\n", false);
    // The text --dry-run inside the script is what produces a second entry with that option, and
    // that entry does not ask first.
    writeScript(dir, "deploy.sh", "rsync --dry-run x\n", true);
    writeScript(dir, "run-tests.sh", "", true);
    writeScript(dir, "run-submit.sh", "open build/Debug/Notes.app\n", true);
    writeScript(dir, "run.py", "", true);
    writeScript(dir, ".env.sh", "", true);
    writeScript(dir, "my script.sh", "", true);
    writeScript(dir, "scripts/run.sh", "", true);
    writeScript(dir, "scripts/migrate.py", "", false);
    // Folders are not searched recursively, so this script appears in neither list.
    writeScript(dir, "scripts/inner/start.sh", "", true);
    writeScript(dir, "bin/serve", "", true);
    writeScript(dir, "bin/tool", "", false);
    writeScript(dir, "tools/Lint.rb", "", false);
    dir.mkdir("script");
    ASSERT_TRUE(QFile::link(dir.filePath("run.sh"), dir.filePath("script/linked.sh")));

    const RunCommands::Found found = RunCommands::scripts(dir.path());
    // Within a folder, names sort by character, and "-" (0x2D) puts run-submit.sh before run.sh.
    // Folders keep a fixed order, with the project folder first and scripts before bin. Two
    // entries are still called run.sh, since renaming is not done at this stage.
    EXPECT_EQ(described(found.run),
              (QList<Expected>{{"run-submit.sh", "./run-submit.sh", true},
                               {"run.sh", "./run.sh"},
                               {"serve.sh", "bash ./serve.sh"},
                               {"run.sh", "scripts/run.sh"},
                               {"serve", "bin/serve"}}));
    // Run scripts are listed here as well; find removes them later. Files that no command can be
    // made for are absent from both lists, such as bin/tool, which has neither an ending nor an
    // execute bit.
    EXPECT_EQ(described(found.other),
              (QList<Expected>{{"deploy.sh", "./deploy.sh", true},
                               {"deploy.sh --dry-run", "./deploy.sh --dry-run"},
                               {"run-submit.sh", "./run-submit.sh", true},
                               {"run-tests.sh", "./run-tests.sh"},
                               {"run.sh", "./run.sh"},
                               {"serve.sh", "bash ./serve.sh"},
                               {"migrate.py", "python3 scripts/migrate.py"},
                               {"run.sh", "scripts/run.sh"},
                               {"serve", "bin/serve"},
                               {"Lint.rb", "ruby tools/Lint.rb"}}));
}

TEST(RunCommands, FindMergesScriptsManifestsAndTheRunSection)
{
    const test::TempDir dir;
    writeScript(dir, "run.sh", "", true);
    dir.write("package.json", R"({"scripts": {"dev": "vite", "test": "vitest"}})");
    dir.write("my app/package.json", R"({"scripts": {"dev": "vite"}})");
    dir.write("web/Makefile", "run:\n");
    // These folder names have no form that shellWord accepts, so no cd command can be built and
    // their make targets are dropped.
    for (const char *refused : {"-dash", "it's", "back\\slash"})
        dir.write(QString::fromLatin1(refused) + "/Makefile", "run:\n");
    dir.write("node_modules/x/package.json", R"({"scripts": {"dev": "x"}})");

    RunCommands::Found found = RunCommands::find(dir.path(), nullptr);
    // Root scripts come first, then root manifests, then subfolders by name. A subfolder's command
    // gets a "folder: " prefix in its name and starts with cd, quoted only where needed.
    EXPECT_EQ(described(found.run),
              (QList<Expected>{{"run.sh", "./run.sh"},
                               {"npm run dev", "npm run dev"},
                               {"my app: npm run dev", "cd 'my app' && npm run dev"},
                               {"web: make run", "cd web && make run"}}));
    EXPECT_EQ(described(found.other), (QList<Expected>{{"npm run test", "npm run test"}}));

    // A Run section replaces the discovered run list; scripts stay in other unless run.
    QuorvelFile file;
    file.run = {command("npm run dev"), command("make deploy")};
    found = RunCommands::find(dir.path(), &file);
    EXPECT_EQ(described(found.run),
              (QList<Expected>{{"npm run dev", "npm run dev"}, {"make deploy", "make deploy"}}));
    // run.sh returns to this list because the section no longer runs it, and scripts reports it as
    // other too. The discovered manifest run commands that the section replaced, such as the one
    // in web, do not reappear.
    EXPECT_EQ(described(found.other),
              (QList<Expected>{{"run.sh", "./run.sh"}, {"npm run test", "npm run test"}}));

    file.run = {command("./run.sh")};
    EXPECT_EQ(described(RunCommands::find(dir.path(), &file).other),
              (QList<Expected>{{"npm run test", "npm run test"}}));

    QuorvelFile empty;
    // A file whose run list is empty counts as having no Run section, so the four discovered
    // commands come back.
    EXPECT_EQ(RunCommands::find(dir.path(), &empty).run.size(), 4);
    // The section's commands do not depend on what is on disk: they are returned even for a
    // missing folder.
    EXPECT_EQ(RunCommands::find(dir.filePath("absent"), &file),
              (RunCommands::Found{file.run, {}}));
}

TEST(RunCommands, FindKeepsTwentyRunCommands)
{
    const test::TempDir dir;
    // The inclusive bound creates 21 scripts, run-00 to run-20, one more than the limit.
    for (int i = 0; i <= 20; ++i)
        writeScript(dir, QStringLiteral("scripts/run-%1.sh").arg(i, 2, 10, QLatin1Char('0')), "", true);
    const RunCommands::Found found = RunCommands::find(dir.path(), nullptr);
    // Stops the test here if the count is wrong, as back() on an empty list is undefined.
    ASSERT_EQ(found.run.size(), 20);
    EXPECT_EQ(found.run.back().command(), "scripts/run-19.sh");
    // Only the kept run commands filter other, so the one cut from run stays there.
    EXPECT_EQ(described(found.other), (QList<Expected>{{"run-20.sh", "scripts/run-20.sh"}}));
}

TEST(RunCommands, SubfolderCommandsLandInTheirFolderInEveryShell)
{
    const test::TempDir project;
    const QStringList folders{"my app", "$HOME", "a`id`b", QString::fromUtf16(u"caf\u00E9 \u00FC"),
                              "it's", "back\\slash"};
    for (const QString &folder : folders)
        project.write(folder + "/Makefile", "run:\n");
    // A make that only tells where it runs.
    const test::TempDir tools;
    writeScript(tools, "make", "#!/bin/sh\npwd\n", true);

    const QList<RunCommand> run = RunCommands::find(project.path(), nullptr).run;
    QStringList names;
    for (const RunCommand &command : run)
        names.append(command.name());
    // Names holding a single quote or a backslash make no word that every shell reads alike.
    EXPECT_EQ(names, (QStringList{"$HOME: make run", "a`id`b: make run",
                                  QString::fromUtf16(u"caf\u00E9 \u00FC: make run"), "my app: make run"}));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Putting the stub's folder first makes the shells find it before an installed make, while the
    // rest of PATH stays usable.
    environment.insert("PATH", tools.path() + ":" + environment.value("PATH"));
    const QList<QStringList> shells{{"/bin/dash", "-c"}, {"/bin/bash", "-c"},
                                    {"/usr/bin/fish", "--no-config", "-c"}};
    for (const QStringList &shell : shells) {
        for (const RunCommand &command : run) {
            QProcess process;
            process.setProcessEnvironment(environment);
            process.setWorkingDirectory(project.path());
            // QProcess passes the command as one argument without a shell of its own, so only the
            // shell under test interprets the quotes.
            process.start(shell.front(), shell.mid(1) << command.command());
            // This also returns false when the shell could not be started, so a missing fish fails
            // the test instead of being skipped.
            ASSERT_TRUE(process.waitForFinished(10000)) << shell.front().toStdString();
            // The part of the name before the first ": " is the raw folder name, which works
            // because none of these folders contains that separator. An expanded $HOME would print
            // the home directory and fail the comparison.
            const QString folder = command.name().section(QStringLiteral(": "), 0, 0);
            EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()).trimmed(), project.filePath(folder))
                << shell.front().toStdString() << ": " << command.command().toStdString()
                << process.readAllStandardError().toStdString();
        }
    }
}
