/*
 * Checks how a project is handed to an editor, a terminal, the file manager, T3 Code or the
 * browser. The first two tests run ProjectLauncher against a RecordingWorkspace, whose installed
 * list and fails switch are set by hand and whose calls list shows what was asked of the system.
 * The last one uses the real DesktopWorkspace: it reads desktop entries from temporary XDG folders
 * and starts a stub script that writes its working folder and arguments to a record file. The
 * program runs on its own, so the test waits for that file before comparing it and deletes it
 * before the next launch.
 */
#include "QuorvelCore/Launcher/DesktopEntry.h"
#include "QuorvelCore/Launcher/DesktopWorkspace.h"
#include "QuorvelCore/Launcher/ProjectLauncher.h"

#include "support/EnvironmentGuard.h"
#include "support/QStringPrinter.h"
#include "support/RecordingWorkspace.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <sys/stat.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Polls every 10 ms for up to 5 seconds. Existence alone is not enough: the shell creates the file
// for its redirection before the script has printed anything, so an empty file means the stub has
// only just started.
bool waitForFile(const QString &path)
{
    QDeadlineTimer deadline(5000);
    while (!QFile::exists(path) || QFileInfo(path).size() == 0) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    // A size above zero proves only that the first write arrived. The stub prints the folder and
    // then each argument in turn, so the pause gives the remaining writes time to land.
    QThread::msleep(50);
    return true;
}

} // namespace

TEST(ProjectLauncher, EditorsTargetsAndSuggestions)
{
    TempDir dir;
    const QString project = dir.mkdir("app");
    // As plain text a10 sorts before a2, because 1 comes before 2. The test expects a2, so the
    // digits have to be compared as the numbers 10 and 2. The project file b.xcodeproj must lose
    // to both workspaces.
    dir.mkdir("app/a10.xcworkspace");
    dir.mkdir("app/a2.xcworkspace");
    dir.mkdir("app/b.xcodeproj");
    const QString package = dir.mkdir("package");
    dir.write("package/Package.swift", "");
    const QString plain = dir.mkdir("plain");

    EXPECT_EQ(EditorApp::xcode().target(project), project + "/a2.xcworkspace") << "numbers by value";
    // A Package.swift makes the folder itself the target, and it counts as an Xcode project
    // although it holds no workspace or project file.
    EXPECT_EQ(EditorApp::xcode().target(package), package);
    EXPECT_EQ(EditorApp::known()[1].target(project), project) << "other editors get the folder";
    EXPECT_TRUE(EditorApp::isXcodeProject(package));
    EXPECT_FALSE(EditorApp::isXcodeProject(plain));

    auto workspace = std::make_shared<RecordingWorkspace>();
    ProjectLauncher launcher(workspace);
    EXPECT_EQ(launcher.suggestedEditor(project, std::nullopt), std::nullopt);
    workspace->installed = {"com.apple.dt.Xcode"};
    // A plain folder gets Xcode only while no other editor is installed. Once VS Code is there
    // too, the plain folder goes to VS Code and the Xcode project stays with Xcode.
    EXPECT_EQ(launcher.suggestedEditor(plain, std::nullopt), EditorApp::xcode());
    workspace->installed = {"com.apple.dt.Xcode", "code", "dev.zed.Zed"};
    EXPECT_EQ(launcher.suggestedEditor(project, std::nullopt), EditorApp::xcode());
    EXPECT_EQ(launcher.suggestedEditor(plain, std::nullopt)->name, "VS Code");
    // A preferred editor that is installed wins even for an Xcode project. One that is no longer
    // installed is ignored, and the choice falls back to what it would be without a preference.
    EXPECT_EQ(launcher.suggestedEditor(project, "dev.zed.Zed")->name, "Zed");
    EXPECT_EQ(launcher.suggestedEditor(plain, "windsurf")->name, "VS Code") << "uninstalled since";
}

TEST(ProjectLauncher, FailuresAndTheirTexts)
{
    TempDir dir;
    const QString folder = dir.mkdir("project");
    const QString file = dir.write("file", "x");
    auto workspace = std::make_shared<RecordingWorkspace>();
    ProjectLauncher launcher(workspace);
    const TerminalApp kitty{"kitty", "kitty"};
    const EditorApp code = EditorApp::known()[1];

    // Two kinds of unusable path: one where nothing exists and one that is a regular file. kitty
    // is not installed yet either, so getting folderUnavailable from openTerminal shows that the
    // folder is checked before the app.
    for (const QString &missing : {dir.filePath("gone"), file}) {
        EXPECT_EQ(launcher.openTerminal(missing, kitty).error(), LaunchError::folderUnavailable(missing));
        EXPECT_EQ(launcher.openInEditor(missing, code).error(), LaunchError::folderUnavailable(missing));
        EXPECT_EQ(launcher.openInFinder(missing).error(), LaunchError::folderUnavailable(missing));
        EXPECT_EQ(launcher.openInT3Code(missing, dir.path()).error(), LaunchError::folderUnavailable(missing));
    }
    // The refusals above must come before the workspace is asked to start anything.
    EXPECT_TRUE(workspace->calls.isEmpty());

    const auto notInstalled = launcher.openTerminal(folder, kitty).error();
    EXPECT_EQ(notInstalled.message(), "kitty isn’t installed on this computer.");
    EXPECT_EQ(notInstalled.recoverySuggestion(), "Choose a different terminal in Quorvel Settings (Ctrl+,).");
    workspace->installed = {"kitty", "code", "t3code"};
    // From here the workspace reports a failure for each launch. The terminal and editor messages
    // end with its reason, while the file manager's message names the folder instead.
    workspace->fails = true;
    EXPECT_EQ(launcher.openTerminal(folder, kitty).error().message(), "kitty couldn’t open the project folder. It crashed.");
    EXPECT_EQ(launcher.openInEditor(folder, code).error().message(), "VS Code couldn’t open the project. It crashed.");
    EXPECT_EQ(launcher.openInFinder(folder).error().message(), "The file manager couldn’t open " + folder + ".");
    workspace->fails = false;
    ASSERT_TRUE(launcher.openInT3Code(folder, dir.path()));
    EXPECT_EQ(workspace->calls.last(), "start /apps/t3code") << "no thread yet: T3 Code alone";

    // The workspace no longer fails, and the https page below opens under the same conditions, so
    // it is the scheme that gets http and file addresses refused.
    const auto http = launcher.openWebPage(QUrl("http://example.com/"));
    EXPECT_EQ(http.error().message(), "Your browser couldn’t open http://example.com/.");
    EXPECT_EQ(http.error().recoverySuggestion(), "Check that a default web browser is set in system settings.");
    EXPECT_FALSE(launcher.openWebPage(QUrl("file:///etc/passwd")));
    // Counted after both refusals, so the difference of one belongs to the https page alone.
    const qsizetype before = workspace->calls.size();
    EXPECT_TRUE(launcher.openWebPage(QUrl("https://example.com/")));
    EXPECT_EQ(workspace->calls.size(), before + 1);
    EXPECT_EQ(LaunchError::folderUnavailable("/x").recoverySuggestion(),
              "Use “Locate Folder…” on the project to point Quorvel at its new location.");
}

// Real desktop entries in temporary XDG folders whose Exec is a stub that records its
// arguments and working folder.
TEST(ProjectLauncher, DesktopEntriesStartTheirProgramsInTheFolder)
{
    TempDir dir;
    EnvironmentGuard environment;
    // Entries in home-data take precedence over system-data, which comes before more-data. PATH
    // begins with the temporary bin folder, so the bare name stub in an Exec line resolves to the
    // script written below.
    environment.set("XDG_DATA_HOME", dir.mkdir("home-data"));
    environment.set("XDG_DATA_DIRS", dir.mkdir("system-data") + ":" + dir.mkdir("more-data"));
    environment.set("PATH", dir.mkdir("bin") + ":/usr/bin:/bin");
    const QString record = dir.filePath("record");
    // The working folder goes on the first line and each argument into its own brackets, so an
    // argument with a space in it can be told from two arguments.
    const QString stub = dir.write("bin/stub", ("#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '[%s]' \"$a\"; done; echo; } > '"
                                                + record + "'\n").toUtf8());
    ::chmod(QFile::encodeName(stub).constData(), 0755);
    // The quoted part of Exec is unescaped twice: first two backslashes become one, then backslash
    // and quote become a quote, giving the single argument a "b. %F becomes the project folder, %i
    // becomes --icon and vscode, and %% becomes a single percent sign.
    dir.write("home-data/applications/code.desktop",
              "[Desktop Entry]\nType=Application\nName=Code\nIcon=vscode\nExec=stub --new-window \"a \\\\\"b\" %F --icon-test %i %%\n");
    // Same id as the entry in home-data, which must hide it; its Exec names a program that is not
    // in the temporary bin folder.
    dir.write("system-data/applications/code.desktop", "[Desktop Entry]\nType=Application\nExec=never\n");
    dir.write("system-data/applications/kitty.desktop", "[Desktop Entry]\nType=Application\nName=kitty\nExec=stub\n");
    // Hidden=true in the earlier folder also masks the usable Konsole entry in more-data, so the
    // search must stop here and not carry on to the next folder.
    dir.write("system-data/applications/org.kde.konsole.desktop", "[Desktop Entry]\nName=Konsole\nExec=stub\nHidden=true\n");
    dir.write("more-data/applications/org.kde.konsole.desktop", "[Desktop Entry]\nName=Konsole\nExec=stub\n");
    // Exec would resolve, but TryExec names a program that cannot be found, and that alone makes
    // Alacritty count as not installed.
    dir.write("more-data/applications/Alacritty.desktop", "[Desktop Entry]\nName=Alacritty\nTryExec=not-there\nExec=stub\n");
    dir.write("more-data/applications/org.gnome.Console.desktop", "[Desktop Entry]\nName=Console\nExec=stub\n");
    const QString project = dir.mkdir("my project");

    auto workspace = std::make_shared<DesktopWorkspace>([](const QUrl &) { return true; });
    ProjectLauncher launcher(workspace);
    QStringList names;
    for (const TerminalApp &app : launcher.installedTerminals())
        names << app.name;
    // Whether the machine running the test has a terminal emulator program is beyond its control,
    // so Terminal is expected only when that file is executable.
    const bool alternative = QFileInfo(DesktopWorkspace::terminalEmulatorProgram()).isExecutable();
    const QStringList expected = (alternative ? QStringList{"Terminal"} : QStringList{}) + QStringList{"Console", "kitty"};
    EXPECT_EQ(names, expected)
        << "hidden and unresolvable entries count as absent";

    const auto opened = launcher.openInEditor(project, EditorApp::known()[1]);
    ASSERT_TRUE(opened) << opened.error().message().toStdString();
    ASSERT_TRUE(waitForFile(record));
    EXPECT_EQ(dir.read("record"), (project + "\n[--new-window][a \"b][" + project + "][--icon-test][--icon][vscode][%]\n").toUtf8());

    // Without this, waitForFile would return at once with the output of the previous launch.
    QFile::remove(record);
    // This entry's Exec has no arguments, so both the flag and the folder in the record were added
    // by the launcher.
    ASSERT_TRUE(launcher.openTerminal(project, TerminalApp{"org.gnome.Console", "Console"}));
    ASSERT_TRUE(waitForFile(record));
    EXPECT_EQ(dir.read("record"), (project + "\n[--working-directory][" + project + "]\n").toUtf8());

    // WezTerm's own entry already starts in the working folder; its flags are not added twice.
    dir.write("more-data/applications/org.wezfurlong.wezterm.desktop", "[Desktop Entry]\nName=WezTerm\nExec=stub start --cwd .\n");
    QFile::remove(record);
    ASSERT_TRUE(launcher.openTerminal(project, TerminalApp{"org.wezfurlong.wezterm", "WezTerm"}));
    ASSERT_TRUE(waitForFile(record));
    EXPECT_EQ(dir.read("record"), (project + "\n[start][--cwd][.]\n").toUtf8());

    // Reading the entry succeeds; the open quote is reported only when the arguments are built,
    // with the path of the file in the message.
    EXPECT_EQ(DesktopEntry::read(dir.write("bad.desktop", "[Desktop Entry]\nExec=\"open\n"))->arguments({}).error(),
              "The Exec line of " + dir.filePath("bad.desktop") + " has a quote that does not close.");
    EXPECT_FALSE(DesktopEntry::find("../escape"));
}
