/*
 * Checks the values ProjectInsights derives from its lists and, above all, how adding merges the
 * scans of extra folders into that of the main folder. Technologies and commands are merged for
 * each extra folder, but its line counts only when the main walk has not already covered that
 * folder. The first merge tests use hand-made insights and paths that need not exist; the last two
 * scan real folders, so that the scanner's walk and the merge are shown to agree on what was
 * covered.
 */
#include "QuorvelCore/Analysis/ProjectInsights.h"

#include "QuorvelCore/Analysis/ProjectScanner.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

using Language = ProjectInsights::Language;

// Each call makes a new random id, so two folders built from the same name and path still differ
// in their id.
ProjectFolder folder(const QString &name, const QString &path)
{
    ProjectFolder result;
    result.id = QUuid::createUuid();
    result.name = name;
    result.path = path;
    return result;
}

// The result of make is dereferenced without a check, so the name and text passed here have to be
// ones it accepts.
RunCommand command(const QString &name, const QString &text, bool asksFirst = false)
{
    return *RunCommand::make(name, text, asksFirst);
}

} // namespace

TEST(ProjectInsights, IdentitiesAndTotals)
{
    ProjectInsights insights;
    EXPECT_EQ(insights.totalLines(), 0);
    EXPECT_EQ(insights.totalFiles(), 0);
    // A language holds its name, its files and its lines: 2 + 3 files and 100 + 40 lines give the
    // totals below.
    insights.languages = {{"Go", 2, 100}, {"Swift", 3, 40}};
    EXPECT_EQ(insights.totalLines(), 140);
    EXPECT_EQ(insights.totalFiles(), 5);

    // Ids are built from file and line only, with "#" for open items and ":" for code notes, so an
    // item keeps its id when its text or heading changes.
    EXPECT_EQ((ProjectInsights::OpenItem{"Ship", "TODO.md \u203A Next", "TODO.md", 12}.id()),
              "TODO.md#12");
    EXPECT_EQ((ProjectInsights::CodeNote{"TODO", "x", "src/app.ts", 40}.id()), "src/app.ts:40");

    ProjectInsights reordered = insights;
    insights.technologies = {"Go", "Docker"};
    reordered.technologies = {"Docker", "Go"};
    // Equality depends on order: the same two technologies the other way round make different
    // insights.
    EXPECT_NE(insights, reordered);
}

TEST(ProjectInsights, AddingMergesExtraFolders)
{
    ProjectInsights main;
    main.name = "App";
    main.technologies = {"TypeScript", "Docker"};
    main.runCommands = {command("dev", "npm run dev")};
    main.otherScripts = {command("lint", "npm run lint")};
    main.openItems = {{"Ship", "README", "README.md", 3}};
    main.codeNotes = {{"TODO", "main", "a.ts", 1}};
    main.codeNoteCount = 1;
    main.languages = {{"Kotlin", 1, 100}, {"TypeScript", 2, 50}};

    ProjectInsights api;
    api.name = "API";
    api.technologies = {"Go", "TypeScript"};
    api.runCommands = {command("Start", "go run .", true)};
    api.otherScripts = {command("deploy.sh", "./deploy.sh", true)};
    api.openItems = {{"Other", "README", "README.md", 1}};
    api.codeNotes = {{"FIXME", "api", "b.go", 2}};
    api.codeNoteCount = 7;
    api.languages = {{"Go", 4, 100}, {"TypeScript", 1, 10}};
    api.isPartial = true;

    const ProjectFolder apiFolder = folder("api", "/work/api");
    // /work/api lies beside /work/app, not inside it, so its lines are added: TypeScript becomes 2
    // + 1 files and 50 + 10 lines.
    const ProjectInsights merged = main.adding("/work/app", {{apiFolder, api}});

    EXPECT_EQ(merged.name, main.name);
    // The main folder's technologies keep their order; only new ones are appended, so the second
    // TypeScript is dropped.
    EXPECT_EQ(merged.technologies, (QStringList{"TypeScript", "Docker", "Go"}));
    ASSERT_EQ(merged.runCommands.size(), 2);
    EXPECT_EQ(merged.runCommands[0], main.runCommands[0]);
    // The prefix is the name of the folder, "api", not the name in its insights, "API". The
    // command text stays as it was, and the folder path records where the command belongs.
    EXPECT_EQ(merged.runCommands[1].name(), "api: Start");
    EXPECT_EQ(merged.runCommands[1].command(), "go run .");
    EXPECT_TRUE(merged.runCommands[1].asksFirst());
    EXPECT_EQ(merged.runCommands[1].folderPath(), QString("/work/api"));
    ASSERT_EQ(merged.otherScripts.size(), 2);
    EXPECT_EQ(merged.otherScripts[1].name(), "api: deploy.sh");
    // Equal line counts are ordered by name.
    EXPECT_EQ(merged.languages, (QList<Language>{{"Go", 4, 100}, {"Kotlin", 1, 100},
                                                 {"TypeScript", 3, 60}}));
    EXPECT_TRUE(merged.isPartial);
    // Open items and code notes are not merged. The count stays at 1 as well, rather than growing
    // by the extra folder's 7.
    EXPECT_EQ(merged.openItems, main.openItems);
    EXPECT_EQ(merged.codeNotes, main.codeNotes);
    EXPECT_EQ(merged.codeNoteCount, 1);

    // A main folder that stopped early stays so; the inputs are left unchanged.
    ProjectInsights partialMain = main;
    // The flag is set when either side is partial; a complete extra folder does not clear it.
    partialMain.isPartial = true;
    EXPECT_TRUE(partialMain.adding("/work/app", {{apiFolder, ProjectInsights()}}).isPartial);
    EXPECT_EQ(main.runCommands.size(), 1);
    EXPECT_EQ(main.adding("/work/app", {}), main);
}

TEST(ProjectInsights, FoldersTheMainWalkCoversAddNoLines)
{
    ProjectInsights main;
    main.languages = {{"Go", 1, 10}};
    ProjectInsights extra;
    extra.languages = {{"Go", 1, 5}};
    extra.technologies = {"Go"};
    extra.runCommands = {command("run", "go run .")};

    // The expected total is 10 when the main scan already holds the folder's lines, and 10 + 5 =
    // 15 when they have to be added.
    struct Case {
        const char *path;
        qint64 lines;
    };
    // The decision rests on each folder name between the main folder and the extra one: a single
    // skipped or hidden name on the way means that the walk never got there.
    const Case cases[] = {
        {"/p/app/server", 10},              // entered by the walk
        {"/p/app/.github/tools", 10},       // ".github" is entered
        {"/p/app", 10},                     // the main folder itself
        {"/p/app/node_modules/lib", 15},    // skipped by the walk: counted here
        {"/p/app/src/.cache/repo", 15},     // hidden on the way
        {"/p/app/build", 15},               // a skipped name itself
        {"/p/application", 15},             // a sibling, not inside
        {"/elsewhere/server", 15},
    };
    for (const Case &c : cases) {
        const ProjectInsights merged =
            main.adding("/p/app", {{folder("server", QString::fromLatin1(c.path)), extra}});
        EXPECT_EQ(merged.totalLines(), c.lines) << c.path;
        // Technologies and commands merge either way.
        EXPECT_EQ(merged.runCommands.size(), 1) << c.path;
    }
}

TEST(ProjectInsights, AnInsideRepositoryIsCountedOnce)
{
    const test::TempDir project;
    project.write("web/app.ts", "let a = 1;\nlet b = 2;\n");
    // The main walk enters server and counts these three lines, and the folder's own scan counts
    // them again. The merged total has to be 3, not 6.
    project.write("server/main.go", "package main\n\nfunc main() {}\n");
    project.write("server/go.mod", "module server\n");

    const QString server = project.filePath("server");
    const ProjectInsights merged = ProjectScanner().scan(project.path()).adding(
        project.path(), {{folder("server", server), ProjectScanner().scan(server)}});
    EXPECT_EQ(merged.languages, (QList<Language>{{"Go", 1, 3}, {"TypeScript", 1, 2}}));
    // Checked first because last() needs a list that is not empty. Commands of extra folders are
    // appended after the main ones, so the last one is the server's.
    ASSERT_FALSE(merged.runCommands.isEmpty());
    EXPECT_EQ(merged.runCommands.last().name(), "server: go run .");
    EXPECT_EQ(merged.runCommands.last().folderPath(), server);
}

TEST(ProjectInsights, AFolderReachedThroughALinkIsCountedByItsOwnScan)
{
    // The main walk never follows links: what an extra folder through one holds counts once,
    // from that folder's own scan.
    const test::TempDir dir;
    dir.write("main/web/app.ts", "let a = 1;\n");
    dir.write("shared/server/main.go", "package main\n");
    // In main/shared/server the link is on the way to the folder; in main/server it is the folder
    // itself. Both have to be seen as not covered by the main walk, although their paths lie
    // inside main.
    ASSERT_TRUE(QFile::link(dir.filePath("shared"), dir.filePath("main/shared")));
    ASSERT_TRUE(QFile::link(dir.filePath("shared/server"), dir.filePath("main/server")));
    const QString main = dir.filePath("main");

    for (const QString &extra : {dir.filePath("main/server"), dir.filePath("main/shared/server")}) {
        const ProjectInsights merged =
            ProjectScanner().scan(main).adding(main, {{folder("server", extra), ProjectScanner().scan(extra)}});
        EXPECT_EQ(merged.languages, (QList<Language>{{"Go", 1, 1}, {"TypeScript", 1, 1}})) << extra.toStdString();
    }
}
