/*
 * Checks how lists of run commands, scripts, folders and editors become the models behind the Run
 * button, its menu and the editor controls, without opening a window. Small builders supply
 * commands and projects in memory, and tables run many inputs through the same make functions,
 * with each row's name printed on failure. One test instead writes an npm package file and passes
 * what discovery finds to the button model, which ties the hand-made lists to real input.
 */
#include "Quorvel/Workspace/RunMenus.h"

#include "QuorvelCore/Analysis/RunCommands.h"

#include "QuorvelCore/Detection/ToolOutputs.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// Needs a name and line that RunCommand::make accepts, because its result is dereferenced at once.
// The shared commands below are built this way before any test runs.
RunCommand command(const QString &name, const QString &line, bool asksFirst = false)
{
    return *RunCommand::make(name, line, asksFirst);
}

// Flattens items to strings so a whole menu compares in one step; an item that carries the
// shortcut reads "dev [key]".
QStringList titles(const QList<RunMenuItem> &items)
{
    QStringList list;
    for (const RunMenuItem &item : items)
        list.append(item.title + (item.hasShortcut ? QStringLiteral(" [key]") : QString()));
    return list;
}

// Builds a project with fresh ids on each call, so two calls never give equal projects. The paths
// are only text, and project(2) has three folders in all: the main one, extra0 and extra1.
Project project(int extraFolders)
{
    Project project;
    project.id = QUuid::createUuid();
    project.name = QStringLiteral("Atlas");
    project.folderPath = QStringLiteral("/work/atlas");
    QList<ProjectFolder> folders;
    for (int i = 0; i < extraFolders; ++i) {
        ProjectFolder folder;
        folder.id = QUuid::createUuid();
        folder.name = QStringLiteral("extra%1").arg(i);
        folder.path = QStringLiteral("/work/extra%1").arg(i);
        folders.append(folder);
    }
    // With no extra folders the optional stays unset instead of holding an empty list.
    if (!folders.isEmpty())
        project.extraFolders = folders;
    return project;
}

const RunCommand dev = command("dev", "npm run dev");
// Asks before it runs, which menus mark with "…" after the name.
const RunCommand deploy = command("deploy", "./deploy.sh", true);
const RunCommand lint = command("lint", "npm run lint");
// Name and line are equal on purpose, for the check that such an item has no detail.
const RunCommand same = command("make", "make");

TEST(RunMenus, ButtonFormFollowsTheNumberOfCommandsAndScripts)
{
    const struct {
        const char *name;
        QList<RunCommand> commands;
        QList<RunCommand> scripts;
        bool usable;
        bool isMenu;
        bool enabled;
        // Set only when there is exactly one thing to run, and kept even when the folder is
        // unusable.
        std::optional<RunCommand> command;
        QString toolTip;
    } cases[] = {
        {"before the first scan", {}, {}, true, false, false, std::nullopt,
         "No run script found. Add a Run section to QUORVEL.md to say how to run this project."},
        {"one command quotes its line", {dev}, {}, true, false, true, dev,
         "Run “npm run dev” in its own terminal (Ctrl+Shift+R)"},
        {"one script alone", {}, {lint}, true, false, true, lint, "Run “npm run lint” in its own terminal (Ctrl+Shift+R)"},
        {"a command and a script", {dev}, {lint}, true, true, true, std::nullopt,
         "Choose what to run (Ctrl+Shift+R runs the first)"},
        {"scripts only", {}, {lint, same}, true, true, true, std::nullopt,
         "Choose what to run (Ctrl+Shift+R runs the first)"},
        {"unusable folder", {dev}, {}, false, false, false, dev, "Run “npm run dev” in its own terminal (Ctrl+Shift+R)"},
        {"unusable folder, menu", {dev, deploy}, {}, false, true, false, std::nullopt,
         "Choose what to run (Ctrl+Shift+R runs the first)"},
    };
    for (const auto &c : cases) {
        // Commands and scripts count together: none gives a disabled button, one gives a button
        // that runs it, two or more give a menu. So one command plus one script is already a menu.
        // An unusable folder changes only enabled, not the form or the tooltip.
        const RunButtonModel model = RunButtonModel::make(c.commands, c.scripts, c.usable);
        EXPECT_EQ(model.isMenu, c.isMenu) << c.name;
        EXPECT_EQ(model.enabled, c.enabled) << c.name;
        EXPECT_EQ(model.command, c.command) << c.name;
        EXPECT_EQ(model.toolTip, c.toolTip) << c.name;
    }
}

TEST(RunMenus, MenuItemsPutScriptsAsideOnlyBesideCommands)
{
    const struct {
        const char *name;
        QList<RunCommand> commands;
        QList<RunCommand> scripts;
        bool showsShortcut;
        QStringList items;
        QStringList otherScripts;
    } cases[] = {
        {"command and script", {dev}, {lint}, true, {"dev [key]"}, {"lint"}},
        {"scripts at the top take the key", {}, {lint, same}, true, {"lint [key]", "make"}, {}},
        {"toolbar shows no key", {dev, deploy}, {}, false, {"dev", "deploy…"}, {}},
        {"asking first is marked", {deploy, dev}, {same}, true, {"deploy… [key]", "dev"}, {"make"}},
    };
    for (const auto &c : cases) {
        // Scripts move to otherScripts only when there are commands; otherwise they are the main
        // items. The shortcut goes to the first main item alone: {deploy, dev} with script make
        // gives "deploy… [key]" and "dev", with "make" set aside.
        const RunMenuItems model = RunMenuItems::make(c.commands, c.scripts, c.showsShortcut);
        EXPECT_EQ(titles(model.items), c.items) << c.name;
        EXPECT_EQ(titles(model.otherScripts), c.otherScripts) << c.name;
    }
    EXPECT_EQ(RunMenuItems::item(dev, false).detail, QStringLiteral("npm run dev"));
    EXPECT_EQ(RunMenuItems::item(same, false).detail, std::nullopt) << "a name equal to its line shows one line";
}

TEST(RunMenus, RealDiscoveryOfAnNpmProjectFillsTheMenu)
{
    const test::TempDir dir;
    dir.write("package.json", test::tooloutput::npmPackageJson);
    const RunCommands::Found found = RunCommands::find(dir.path(), nullptr);
    // The sum is checked because this test does not care which of the two lists the script lands
    // in.
    ASSERT_EQ(found.run.size() + found.other.size(), 1) << "npm init -y gives one script";
    const RunButtonModel button = RunButtonModel::make(found.run, found.other, true);
    ASSERT_TRUE(button.command);
    EXPECT_TRUE(button.enabled);
    EXPECT_TRUE(button.toolTip.contains(button.command->command())) << qPrintable(button.toolTip);
}

TEST(RunMenus, EditorControlsFollowFoldersAndInstalledEditors)
{
    const OutsideApp code {"code", "VS Code"};
    const OutsideApp zed {"dev.zed.Zed", "Zed"};
    const struct {
        const char *name;
        int extraFolders;
        QList<OutsideApp> editors;
        std::optional<OutsideApp> suggested;
        EditorButtonModel::Form form;
        bool enabled;
        // Set only for the plain button with one editor and one folder; in the menu forms the
        // choice is still open.
        std::optional<OutsideApp> editor;
        QString toolTip;
    } cases[] = {
        {"no editor", 0, {}, std::nullopt, EditorButtonModel::Form::button, false, std::nullopt,
         "No code editor found. Install VS Code, Cursor, or another editor to open projects in it."},
        {"no editor, several folders", 2, {}, std::nullopt, EditorButtonModel::Form::button, false, std::nullopt,
         "No code editor found. Install VS Code, Cursor, or another editor to open projects in it."},
        {"one editor", 0, {code}, code, EditorButtonModel::Form::button, true, code, "Open in VS Code (Ctrl+Alt+E)"},
        {"two editors", 0, {code, zed}, zed, EditorButtonModel::Form::editorMenu, true, std::nullopt,
         "Open in an editor (Ctrl+Alt+E opens Zed)"},
        {"two editors, none suggested", 0, {code, zed}, std::nullopt, EditorButtonModel::Form::editorMenu, true,
         std::nullopt, "Open in an editor (Ctrl+Alt+E opens the last one used)"},
        {"one editor, several folders", 1, {code}, code, EditorButtonModel::Form::folderMenus, true, std::nullopt,
         "Open a folder in an editor (Ctrl+Alt+E opens the main folder)"},
    };
    for (const auto &c : cases) {
        // Extra folders outweigh the number of editors: one editor with one extra folder already
        // gives folderMenus. Without any editor the form stays a disabled button, however many
        // folders there are.
        const EditorButtonModel model = EditorButtonModel::make(project(c.extraFolders), c.editors, c.suggested, true);
        EXPECT_EQ(model.form, c.form) << c.name;
        EXPECT_EQ(model.enabled, c.enabled) << c.name;
        EXPECT_EQ(model.editor, c.editor) << c.name;
        EXPECT_EQ(model.toolTip, c.toolTip) << c.name;
        // The last argument alone must disable the control, whatever the other inputs are.
        EXPECT_FALSE(EditorButtonModel::make(project(c.extraFolders), c.editors, c.suggested, false).enabled) << c.name;
    }

    // Each folder's own suggestion comes first; a missing folder's submenu is disabled.
    const Project atlas = project(2);
    const QUuid missing = atlas.folders().at(2).id;
    // The first callback suggests an editor per folder, the second tells whether a folder is
    // there. The main folder shares the project's id, so only it gets Zed as its suggestion, and
    // only the last extra folder counts as missing.
    const QList<FolderEditorMenu> menus = folderEditorMenus(
        atlas, {code, zed},
        [&](const ProjectFolder &folder) { return folder.id == atlas.id ? std::optional(zed) : std::nullopt; },
        [&](const QUuid &id) { return id != missing; });
    ASSERT_EQ(menus.size(), 3);
    EXPECT_EQ(menus[0].items, (QList<EditorMenuItem> {{zed, "Open in Zed"}, {code, "Open in VS Code"}}));
    // Without a suggestion the editors keep the order they were given in.
    EXPECT_EQ(menus[1].items, (QList<EditorMenuItem> {{code, "Open in VS Code"}, {zed, "Open in Zed"}}));
    EXPECT_EQ((QList<bool> {menus[0].enabled, menus[1].enabled, menus[2].enabled}), (QList<bool> {true, true, false}));
}

} // namespace
