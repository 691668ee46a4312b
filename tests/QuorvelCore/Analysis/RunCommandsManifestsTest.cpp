/*
 * Checks how RunCommands reads build manifests: choosing a package manager, sorting package.json
 * scripts into run and other, and finding make targets and Swift executables. The helpers that
 * take text are tested first on strings, then manifestCommands is run on folders where several
 * manifests meet. What it returns is still raw: each command is its own name, and shortening or
 * renaming is left to later steps.
 */
#include "QuorvelCore/Analysis/RunCommands.h"

#include "QuorvelCore/Detection/ToolOutputs.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// Keeps just the command lines, so expected lists stay short; names and asksFirst are checked
// separately where they matter.
QStringList commandTexts(const QList<RunCommand> &commands)
{
    QStringList texts;
    for (const RunCommand &command : commands)
        texts.append(command.command());
    return texts;
}

// Takes UTF-16 literals so that members can hold non-ASCII letters. As the result is a QSet,
// comparisons ignore order and repeats.
QSet<QString> set(std::initializer_list<const char16_t *> members)
{
    QSet<QString> result;
    for (const char16_t *member : members)
        result.insert(QString::fromUtf16(member));
    return result;
}

} // namespace

TEST(RunCommandsManifests, PackageManagerFromMemberThenLockFiles)
{
    struct Case {
        QByteArray manifest;
        QStringList folderFiles;
        QStringList rootFiles;
        QString manager;
    };
    // The lookup goes from the packageManager member to the folder's lock files, then the root's,
    // and ends at npm. In the first row only yarn.lock lies on disk, so pnpm must come from the
    // manifest. An unknown manager such as deno, or a member that is not a string, falls through
    // to the lock files. With two lock files in one folder, package-lock.json wins over yarn.lock.
    const Case cases[] = {
        {test::tooloutput::npmScriptsPackageJson, {"yarn.lock"}, {}, "pnpm"},
        {R"({"packageManager": "deno@1.0"})", {"yarn.lock"}, {}, "yarn"},
        {R"({"packageManager": 7})", {}, {"pnpm-lock.yaml"}, "pnpm"},
        {"{}", {"package-lock.json", "yarn.lock"}, {"bun.lock"}, "npm"},
        {"{}", {"bun.lockb"}, {}, "bun"},
        {"[1, 2]", {}, {}, "npm"},
        {"not json", {}, {}, "npm"},
    };
    for (const Case &c : cases) {
        const test::TempDir root;
        const QString folder = root.mkdir("web");
        for (const QString &name : c.folderFiles)
            root.write("web/" + name, "");
        for (const QString &name : c.rootFiles)
            root.write(name, "");
        EXPECT_EQ(RunCommands::packageManager(QString::fromUtf8(c.manifest), folder, root.path()), c.manager)
            << c.manifest.toStdString();
    }
}

TEST(RunCommandsManifests, PackageScriptsSplitIntoRunAndOther)
{
    using Names = RunCommands::ScriptNames;
    struct Case {
        QByteArray manifest;
        Names names;
    };
    // Exact run names come before their colon variants, hence dev, start, dev:web, start:api.
    // Hooks are dropped: predev and pretest belong to existing scripts, and postinstall goes
    // although no install script is listed. "prettier" begins with "pre" but stays, as there is no
    // script "ttier". Names with a space, a leading dash or dot, or a non-ASCII letter are left
    // out.
    const Case cases[] = {
        {R"({"scripts": {"dev": "", "build": "", "test": "", "lint": "", "predev": "", "postinstall": "",
                         "start:api": "", "deploy": "", "start": "", "dev:web": "", "Build": ""}})",
         {{"dev", "start", "dev:web", "start:api"}, {"Build", "build", "deploy", "lint", "test"}}},
        {R"({"scripts": {"prettier": "", "pretest": "", "test": "", "my script": "", "-x": "", ".x": "",
                         "café": ""}})",
         {{}, {"prettier", "test"}}},
        {test::tooloutput::npmScriptsPackageJson, {{"dev"}, {"build", "deploy", "test"}}},
        {R"({"scripts": ["dev"]})", {}},
        {R"(["dev"])", {}},
        {R"({"scripts": {"dev": "x",}})", {}}, // trailing comma: not JSON
    };
    for (const Case &c : cases)
        EXPECT_EQ(RunCommands::packageScripts(QString::fromUtf8(c.manifest)), c.names)
            << c.manifest.toStdString();
}

TEST(RunCommandsManifests, MakeTargetsAtTheStartOfALine)
{
    struct Case {
        const char16_t *text;
        QStringList targets;
    };
    // Only names that mean running are reported, so build and test give nothing. The name must
    // start its line, which rules out the indented serve and " run:", and ":=" is an assignment
    // rather than a rule. U+2028 and U+2029 also end a line, and the result is not in text order:
    // start then run comes back as run, start.
    const Case cases[] = {
        {u"run: build\n", {"run"}},
        {u"run :\n", {"run"}},
        {u"run:: build\n", {"run"}},
        {u"\tserve \t: x\r\ndev:\r\nstart:\n", {"dev", "start"}},
        {u"x\u2028start:\u2029run:\n", {"run", "start"}},
        {u"run := 1\nrunner: x\n run:\n.PHONY: run\nbuild:\ntest:\n", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RunCommands::makeTargets(QString::fromUtf16(c.text)), c.targets)
            << QString::fromUtf16(c.text).toStdString();
}

TEST(RunCommandsManifests, WordsAndSwiftExecutables)
{
    EXPECT_EQ(RunCommands::words("Deploy-Prod.sh"), set({u"deploy", u"prod"}));
    EXPECT_EQ(RunCommands::words("run_tests"), set({u"run", u"tests"}));
    EXPECT_EQ(RunCommands::words("test:e2e"), set({u"test", u"e2e"}));
    // U+1D400 takes two UTF-16 units and must be read as one letter, or the word would be split.
    // The ending .py is dropped, while "v2" remains a word.
    EXPECT_EQ(RunCommands::words(QString::fromUtf16(u"\u00DCber-\U0001D400x.v2.py")),
              set({u"\u00FCber", u"\U0001D400x", u"v2"}));
    // The match is on whole words: "submit-app.sh" contains the word submit, "submitter.sh" does
    // not.
    EXPECT_TRUE(RunCommands::asksFirst("submit-app.sh"));
    EXPECT_FALSE(RunCommands::asksFirst("submitter.sh"));

    // The name has to be the first argument, though line breaks may precede it, so "Late" is
    // missed. "App" is declared twice and reported once, and the non-ASCII name is left out.
    EXPECT_EQ(RunCommands::packageExecutables(
                  R"(.executable(name: "App", targets: ["App"]),
                     .executableTarget(
                         name: "App"),
                     .executableTarget(name: "Tool-2.x"),
                     .executable(targets: ["X"], name: "Late"),
                     .executable(name: "Ünicode"))"),
              (QStringList{"App", "Tool-2.x"}));
}

TEST(RunCommandsManifests, EveryManifestInTableOrder)
{
    const test::TempDir dir;
    dir.write("Package.swift", R"(products: [.executable(name: "Notes", targets: ["Notes"])])");
    dir.write("package.json", test::tooloutput::npmScriptsPackageJson);
    dir.write("Makefile", "run:\n\tgo run .\n");
    dir.write("GNUmakefile", "dev:\n");
    dir.write("Cargo.toml", test::tooloutput::cargoToml);
    dir.write("go.mod", "module notes\n");
    dir.write("main.go", "package main\n");
    dir.write("manage.py", "");
    dir.write("pubspec.yaml", "dependencies:\n  flutter:\n    sdk: flutter\n");
    dir.write("compose.yaml", "");
    dir.write("docker-compose.yml", "");

    // The same path is passed twice because the folder being read is also the project root.
    const RunCommands::Found found = RunCommands::manifestCommands(dir.path(), dir.path());
    EXPECT_EQ(commandTexts(found.run),
              (QStringList{"swift run Notes", "pnpm run dev", "make run", "cargo run", "go run .",
                           "python3 manage.py runserver", "flutter run", "docker compose up"}));
    EXPECT_EQ(commandTexts(found.other),
              (QStringList{"pnpm run build", "pnpm run deploy", "pnpm run test"}));
    // Of all these commands, only the deploy script must ask before it runs.
    for (const RunCommand &command : found.run + found.other) {
        EXPECT_EQ(command.name(), command.command());
        EXPECT_EQ(command.asksFirst(), command.command() == "pnpm run deploy") << command.command().toStdString();
    }
}

TEST(RunCommandsManifests, UnusableManifestsYieldNothing)
{
    const test::TempDir dir;
    dir.mkdir("Makefile");                   // a folder: the next name counts
    dir.write("makefile", "start:\n");
    dir.write("Cargo.toml", "[workspace]\nmembers = []\n");
    dir.write("go.mod", "module x\n");       // no main.go beside it
    dir.write("pubspec.yaml", "name: dart_only\n");
    dir.write("package.json", "[\"dev\"]");
    // The single result comes from the lowercase makefile, which shows that a folder called
    // Makefile does not end the search for a usable name.
    EXPECT_EQ(commandTexts(RunCommands::manifestCommands(dir.path(), dir.path()).run),
              QStringList{"make start"});
    EXPECT_EQ(RunCommands::manifestCommands(dir.filePath("absent"), dir.path()), RunCommands::Found());
}
