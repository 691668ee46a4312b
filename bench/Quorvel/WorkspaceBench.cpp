// The main window's steady costs: the sidebar's update for one search keystroke and its
// paint over a large library, working out the Project menu and the toolbar, and what one
// return to the application costs (every folder checked, the pages told to reload).
#include "Quorvel/App/AppState.h"
#include "Quorvel/Main/Sidebar.h"
#include "Quorvel/Workspace/ProjectCommands.h"
#include "Quorvel/Workspace/WorkspaceToolbar.h"
#include "QuorvelCore/Git/GitInspector.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelCore/Process/SystemProcessRunner.h"
#include "QuorvelShared/Foundation/Settings.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace quorvel;

namespace {

// An AppState over a library without a file of its own, with `count` projects whose main
// folders (and `extraFolders` more each) exist in a temporary folder.
struct Library {
    // Members are destroyed in reverse order: the state goes before the library and settings it
    // was given as plain pointers, and the folder goes last.
    QTemporaryDir dir;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<ProjectLibrary> library;
    std::unique_ptr<AppState> state;

    Library(int count, int extraFolders = 0)
        : settings(std::make_unique<Settings>(dir.filePath("settings.ini"))),
          library(std::make_unique<ProjectLibrary>(std::nullopt, FolderLocator {}, std::chrono::milliseconds(0)))
    {
        // Accented names, so that the search compares by collation, not by code units.
        const QStringList stems {"Café", "Überblick", "Señal", "Ærø", "Crème", "Naïve", "Fjörd", "Ça va"};
        // Names and statuses cycle separately: project 9 becomes "Überblick 9" (9 % 8 = 1) with
        // the status at index 3 (9 % 6), so the status list must have at least six entries.
        for (int i = 0; i < count; ++i) {
            const QString folder = dir.filePath(QStringLiteral("p%1").arg(i));
            QDir().mkpath(folder);
            const QUuid id = library->addProject(folder).projectID;
            library->updateProject(id, [&](Project &project) {
                project.name = QStringLiteral("%1 %2").arg(stems.at(i % stems.size())).arg(i);
                project.summary = QStringLiteral("Project number %1, résumé included").arg(i);
                project.status = allProjectStatuses().at(i % 6);
            });
            for (int e = 0; e < extraFolders; ++e) {
                // BM_Activation removes folders by this name pattern, so the two must change
                // together.
                const QString extra = dir.filePath(QStringLiteral("e%1-%2").arg(i).arg(e));
                QDir().mkpath(extra);
                library->addFolder(extra, id);
            }
        }
        AppState::Services services;
        services.library = library.get();
        services.git = std::make_shared<GitInspector>(std::make_shared<SystemProcessRunner>(), "/usr/bin/git", 10);
        services.defaults = settings.get();
        // Made after the projects are added, so that it starts with the full library.
        state = std::make_unique<AppState>(services);
    }
};

void BM_SidebarSearchKeystroke(benchmark::State &bench)
{
    // The library and sidebar are set up outside the loop. Of the 1000 names, 125 begin with
    // "Café" (0, 8, 16 and so on), while the search text has no accent.
    Library library(1000);
    Sidebar sidebar(*library.state);
    sidebar.flush();
    bool toggle = false;
    for (auto _ : bench) {
        // The text alternates, starting with "cafe 1", so that every iteration is a real change of
        // search and not the same text set again.
        library.state->setSidebarSearch(toggle ? QStringLiteral("cafe") : QStringLiteral("cafe 1"));
        // Called directly because no event loop runs between iterations to carry out an update
        // that was put off.
        sidebar.model().reload();
        toggle = !toggle;
    }
}
BENCHMARK(BM_SidebarSearchKeystroke)->Unit(benchmark::kMillisecond);

void BM_SidebarPaint(benchmark::State &bench)
{
    Library library(1000);
    Sidebar sidebar(*library.state);
    sidebar.resize(260, 900);
    sidebar.flush();
    // Takes its size from the sidebar, so it must come after the resize. The sidebar is not shown
    // on screen; render() draws it into this image, in a format that QPainter handles quickly.
    QImage image(sidebar.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : bench) {
        // Clears the last paint, so that translucent parts don't build up over the iterations. The
        // fill is part of the measured time.
        image.fill(Qt::transparent);
        sidebar.render(&image);
    }
}
BENCHMARK(BM_SidebarPaint)->Unit(benchmark::kMillisecond);

void BM_ProjectMenuAndToolbar(benchmark::State &bench)
{
    // These inputs are plain values in memory, and the paths under /work need not exist. The lists
    // are long, with 20 commands, 40 scripts and 7 editors, so that the cost of building the
    // entries shows.
    Project project;
    project.id = QUuid::createUuid();
    project.name = QStringLiteral("Atlas");
    project.folderPath = QStringLiteral("/work/atlas");
    QList<ProjectFolder> extras;
    for (int i = 0; i < 5; ++i)
        extras.append(ProjectFolder {QUuid::createUuid(), QStringLiteral("folder%1").arg(i),
                                     QStringLiteral("/work/folder%1").arg(i), std::nullopt, std::nullopt, std::nullopt});
    project.extraFolders = extras;
    QList<RunCommand> commands;
    QList<RunCommand> scripts;
    // The result of make() is dereferenced unchecked, so the names and command lines here must be
    // ones it accepts.
    for (int i = 0; i < 20; ++i)
        commands.append(*RunCommand::make(QStringLiteral("task %1").arg(i), QStringLiteral("npm run task%1").arg(i)));
    for (int i = 0; i < 40; ++i)
        scripts.append(*RunCommand::make(QStringLiteral("script %1").arg(i), QStringLiteral("./scripts/s%1.sh").arg(i)));
    InstalledApps apps;
    for (int i = 0; i < 7; ++i)
        apps.editors.append({QStringLiteral("editor%1").arg(i), QStringLiteral("Editor %1").arg(i)});
    apps.terminals.append({QStringLiteral("kitty"), QStringLiteral("kitty")});

    ProjectMenuState::Input menu;
    menu.project = project;
    menu.usable = true;
    menu.terminal = apps.chosenTerminal(QStringLiteral("kitty"));
    menu.suggestedEditor = apps.editors.at(2);
    menu.apps = apps;
    menu.commands = commands;
    menu.otherScripts = scripts;
    WorkspaceToolbarState::Input toolbar;
    toolbar.project = project;
    toolbar.tab = WorkspaceTab::code;
    toolbar.shownFolder = project.mainFolder();
    // Answers at once for any folder, which keeps disk checks by this callback out of the timing.
    toolbar.isUsable = [](const QUuid &) { return true; };
    toolbar.commands = commands;
    toolbar.otherScripts = scripts;
    toolbar.apps = apps;
    toolbar.suggestedEditor = apps.editors.at(2);
    // One iteration builds the menu, the toolbar and the run menu, so the reported time is the sum
    // of the three.
    for (auto _ : bench) {
        benchmark::DoNotOptimize(ProjectMenuState::make(menu));
        benchmark::DoNotOptimize(WorkspaceToolbarState::make(toolbar));
        benchmark::DoNotOptimize(RunMenuItems::make(commands, scripts, true));
    }
}
BENCHMARK(BM_ProjectMenuAndToolbar)->Unit(benchmark::kMicrosecond);

// One activation: every project's folders checked, then the generation raised. The
// argument is the number of folders that are missing.
void BM_Activation(benchmark::State &bench)
{
    // 50 projects with a main folder and two extra ones each: 150 folders in all.
    Library library(50, 2);
    const int missing = int(bench.range(0));
    // Removes the first extra folder of the first projects: with 5, e0-0 to e4-0 go, while the
    // main folders stay. This happens once before the loop, so the first iteration meets the
    // change and later ones find the same folders missing again.
    for (int i = 0; i < missing; ++i)
        QDir(library.dir.filePath(QStringLiteral("e%1-0").arg(i))).removeRecursively();
    for (auto _ : bench) {
        // Availability is refreshed first, so that whatever responds to the new generation finds
        // the folder states up to date.
        library.library->refreshFolderAvailability();
        library.state->raiseRefreshGeneration();
    }
}
BENCHMARK(BM_Activation)->Arg(0)->Arg(5)->Unit(benchmark::kMillisecond);

} // namespace
