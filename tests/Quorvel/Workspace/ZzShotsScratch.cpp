/*
 * Draws the application's windows and menus in a light and a dark palette and writes them as PNG
 * files, for a person to look at; it checks nothing itself. Each pass sets the palette, builds
 * fixtures with sample projects, then repeats one cycle: change the state, let the event loop run
 * for a while, grab the widget. The palette belongs to the whole application, so it is set before
 * the windows of a pass are built.
 */
#include "WorkspaceFixture.h"

#include "Quorvel/Main/Sidebar.h"
#include "Quorvel/Workspace/InstalledApps.h"
#include "Quorvel/Workspace/ProjectDetailView.h"
#include "Quorvel/Workspace/ProjectWorkspaceView.h"
#include "Quorvel/Workspace/WorkspaceToolbar.h"

#include <QDir>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::WorkspaceFixture;

namespace {

// grab() renders the widget itself rather than copying the screen, so windows lying over it don't
// show in the picture. A file left from an earlier run is replaced.
void save(QWidget *widget, const QString &name)
{
    QDir().mkpath("/tmp/shots");
    widget->grab().save("/tmp/shots/" + name + ".png");
}

// Keeps the event loop turning for the whole time instead of sleeping, so that timers, layout and
// painting go on. processEvents returns once nothing is pending; the 20 ms only caps a single
// pass.
void wait(int ms)
{
    QDeadlineTimer t(ms);
    while (!t.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Fusion is set in both cases, so the pictures don't depend on the desktop's style. The light case
// must set a palette too, since a dark one would otherwise stay in force for the application.
void usePalette(bool dark)
{
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    if (!dark) {
        QApplication::setPalette(QApplication::style()->standardPalette());
        return;
    }
    // setColor without a colour group sets the active, inactive and disabled colours alike.
    QPalette p;
    p.setColor(QPalette::Window, QColor(40, 40, 44));
    p.setColor(QPalette::WindowText, QColor(230, 230, 230));
    p.setColor(QPalette::Base, QColor(30, 30, 33));
    p.setColor(QPalette::AlternateBase, QColor(45, 45, 50));
    p.setColor(QPalette::Text, QColor(230, 230, 230));
    p.setColor(QPalette::Button, QColor(55, 55, 60));
    p.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    p.setColor(QPalette::Highlight, QColor(10, 132, 255));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(80, 160, 255));
    p.setColor(QPalette::ToolTipBase, QColor(50, 50, 55));
    p.setColor(QPalette::ToolTipText, QColor(230, 230, 230));
    QApplication::setPalette(p);
}

TEST(ZzShots, Take)
{
    // An ordinary test run passes here without opening a window; the variable has to be set and
    // not empty.
    if (qEnvironmentVariableIsEmpty("QUORVEL_SHOTS"))
        return;
    for (const bool dark : {false, true}) {
        usePalette(dark);
        const QString suffix = dark ? "-dark" : "-light";
        {
            // The inner scope destroys this fixture, which has no projects, before the one with
            // the sample data is built.
            WorkspaceFixture fixture;
            MainWindow &window = fixture.show();
            window.resize(1200, 760);
            wait(400);
            save(&window, "welcome" + suffix);
        }
        WorkspaceFixture fixture;
        const QString main = fixture.folders.mkdir("atlas");
        fixture.folders.write("atlas/QUORVEL.md",
                              "---\nstatus: active\n---\n## Now\n- [ ] Write the README\n## Run\n- Dev server: `npm run "
                              "dev`\n- Deploy: `./scripts/deploy.sh --production --region eu-central-1 && echo done`\n- "
                              "Test: `npm test`\n");
        const Project atlas = fixture.addProject("Atlas", main);
        fixture.make();
        fixture.state->addFolder(fixture.folders.mkdir("atlas-backend"), atlas.id);
        const Project gone = fixture.addProject("Moved Away");
        // The folder goes only after the project was added, so the library still lists a project
        // whose folder is missing. refreshFolderAvailability() below has to come after this.
        QDir(gone.folderPath).removeRecursively();
        const Project idea = fixture.addProject("<b>A</b> & B");
        fixture.library->updateProject(idea.id, [](Project &p) {
            p.status = ProjectStatus::idea;
            p.summary = "A sketch";
        });
        fixture.addProject("Shipped tool");
        fixture.library->addInboxIdea("Weather bot", "");
        fixture.library->refreshFolderAvailability();
        // A fixed list of apps keeps the pictures the same on machines with other programs
        // installed. It is set before the window is shown.
        InstalledAppsCache::of(*fixture.state).setReader([] {
            return InstalledApps {{{"org.gnome.Terminal", "GNOME Terminal"}},
                                  {{"code", "VS Code"}, {"dev.zed.Zed", "Zed"}},
                                  true};
        });
        MainWindow &window = fixture.show();
        window.resize(1300, 800);
        fixture.state->setSelection(SidebarItem::project(atlas.id));
        fixture.state->showTab(WorkspaceTab::code);
        wait(2500);
        save(&window, "workspace" + suffix);

        auto *page = qobject_cast<ProjectWorkspaceView *>(fixture.content->currentPage());
        QToolButton *run = page->toolbar()->runButton();
        // QToolButton::showMenu() returns only when the menu has closed, so the timer is started
        // first. It fires inside the menu's own event loop, takes the picture and closes the menu,
        // which lets the test go on.
        QTimer::singleShot(300, [&] {
            if (QMenu *m = qobject_cast<QMenu *>(QApplication::activePopupWidget()))
                save(m, "runmenu" + suffix), m->close();
        });
        run->showMenu();
        wait(200);
        QMenu *project = fixture.commands->projectMenu();
        // popup() returns at once, unlike showMenu(), so a plain wait and save are enough here.
        project->popup(QPoint(100, 100));
        wait(300);
        save(project, "projectmenu" + suffix);
        project->close();
        // The submenu is found by its visible text. Without a match it stays null and its picture
        // is left out.
        QMenu *sub = nullptr;
        for (QAction *a : project->actions())
            if (a->menu() && a->text() == "Run")
                sub = a->menu();
        if (sub) {
            sub->popup(QPoint(100, 100));
            wait(300);
            save(sub, "projectrun" + suffix);
            sub->close();
        }

        fixture.state->setSelection(SidebarItem::project(gone.id));
        fixture.library->setStorageProblem("Quorvel couldn’t save your library: the disk is full. Your changes are kept "
                                           "in memory until it can save again.");
        fixture.library->setNotice("The “Atlas” folder was moved to ~/code/atlas, and Quorvel followed it.");
        wait(600);
        save(&window, "missing-banners" + suffix);

        // Declared after the fixture, so it is destroyed first, while the state it was given still
        // exists.
        ProjectDetailView details(*fixture.state, gone);
        details.resize(560, 520);
        details.show();
        wait(300);
        save(&details, "details" + suffix);
    }
}

} // namespace
