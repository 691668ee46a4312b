#pragma once

#include "../App/AppStateFixture.h"

#include "Quorvel/Main/ContentView.h"
#include "Quorvel/Main/Sidebar.h"
#include "Quorvel/Main/SidebarScanPass.h"
#include "Quorvel/Shell/MainWindow.h"
#include "Quorvel/Workspace/ProjectCommands.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace quorvel::test {

// A main window with its content and the View and Project menus over an AppState whose
// library has no file of its own, and project folders made in a temporary folder.
struct WorkspaceFixture : AppStateFixture {
    TempDir folders;
    std::unique_ptr<MainWindow> window;
    ContentView *content = nullptr;
    ProjectCommands *commands = nullptr;

    WorkspaceFixture() : AppStateFixture(false) {}

    // Scans still running when the state goes would report to a state that is gone: the
    // sidebar's pass ends first.
    ~WorkspaceFixture()
    {
        QDeadlineTimer deadline(20000);
        while (content && content->sidebar().scanPass().isRunning() && !deadline.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        window.reset();
        settle();
    }

    // Adds a project over a new folder (or an existing path) and names it.
    Project addProject(const QString &name, const QString &folder = {})
    {
        const QString path = folder.isEmpty() ? folders.mkdir(QStringLiteral("p%1").arg(++m_count)) : folder;
        const QUuid id = library->addProject(path).projectID;
        library->updateProject(id, [&name](Project &project) { project.name = name; });
        return *library->project(id);
    }

    // Builds the state and the window.
    MainWindow &show()
    {
        if (!state)
            make();
        window = std::make_unique<MainWindow>();
        content = new ContentView(*state, window.get());
        window->setCentralWidget(content);
        commands = new ProjectCommands(window->menuBar(), window.get(), *state, window.get());
        window->show();
        settle();
        return *window;
    }

    // Lets coalesced updates and queued calls run.
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    // The message box open now, if any.
    static QMessageBox *openBox()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
                return box;
        }
        return nullptr;
    }

    // Clicks the box's button with the text.
    static void click(QMessageBox *box, const QString &text)
    {
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == text) {
                button->click();
                settle();
                return;
            }
        }
        ADD_FAILURE() << "no button " << qPrintable(text);
    }

private:
    int m_count = 0;
};

} // namespace quorvel::test
