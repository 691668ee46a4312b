/*
 * Runs a ContentView over a fixture's AppState and library and checks the link between them in
 * both directions. The tests change the selection, the alert or the pending removal in the state,
 * let the event loop run, and then read the current page or the visible message box. Going the
 * other way, picking a sidebar row, closing the alert or confirming the removal must change the
 * state or the library.
 */
#include "Quorvel/Main/ContentView.h"
#include "Quorvel/Main/Sidebar.h"

#include "../App/AppStateFixture.h"

#include "support/QStringPrinter.h"

#include <QAbstractButton>
#include <QLabel>
#include <QListView>
#include <QMessageBox>

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::AppStateFixture;

namespace {

QString pageName(ContentView &view)
{
    QCoreApplication::processEvents();
    return view.currentPage()->objectName();
}

// Searches labels at any depth and compares the whole text. Visibility is not checked, so callers
// pass the current page rather than the whole view, where a label on another page could match.
bool showsText(QWidget *widget, const QString &text)
{
    for (const QLabel *label : widget->findChildren<QLabel *>()) {
        if (label->text() == text)
            return true;
    }
    return false;
}

// Hidden boxes are skipped because a closed one may still be a child of the window. Null means
// that none is open, so callers assert before using the result.
QMessageBox *openBox(QWidget &window)
{
    QCoreApplication::processEvents();
    const QList<QMessageBox *> boxes = window.findChildren<QMessageBox *>();
    for (QMessageBox *box : boxes) {
        if (box->isVisible())
            return box;
    }
    return nullptr;
}

TEST(ContentView, ThePageFollowsTheSelection)
{
    AppStateFixture fixture;
    AppState &state = fixture.make();
    ContentView view(state);
    EXPECT_EQ(pageName(view), u"welcome"_qs) << "an empty library welcomes";
    state.setSelection(SidebarItem::today());
    EXPECT_EQ(pageName(view), u"today"_qs) << "Today even with no project";

    const QUuid id = fixture.library->addProject(fixture.data.mkdir("app")).projectID;
    state.setSelection(std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_TRUE(showsText(view.currentPage(), "Select a project"));
    state.setSelection(SidebarItem::project(id));
    EXPECT_EQ(pageName(view), u"project"_qs);
    // A fresh random id belongs to no project in the library and must lead to the same text as no
    // selection.
    state.setSelection(SidebarItem::project(QUuid::createUuid()));
    QCoreApplication::processEvents();
    EXPECT_TRUE(showsText(view.currentPage(), "Select a project")) << "a project that is gone";

    // The sidebar lists the pages and the project, and picking a row selects it.
    SidebarModel &model = view.sidebar().model();
    ASSERT_EQ(model.rowCount(), 4);
    // The selection still holds the unknown id here, so the check below passes only if picking the
    // row changed it. Rows count from 0, which makes the project's row the third of four.
    view.sidebar().list().setCurrentIndex(model.index(2));
    EXPECT_EQ(state.selection(), SidebarItem::project(id));
}

TEST(ContentView, AlertsAndTheRemovalQuestionFollowTheState)
{
    AppStateFixture fixture;
    AppState &state = fixture.make();
    QWidget window;
    auto *view = new ContentView(state, &window);
    window.show();
    state.setAlert(AlertContent {"Something failed.", "Try again."});
    QMessageBox *alert = openBox(window);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), u"Something failed."_qs);
    EXPECT_EQ(alert->informativeText(), u"Try again."_qs);
    alert->button(QMessageBox::Ok)->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(state.alert(), std::nullopt) << "closing the alert clears it";

    const QUuid id = fixture.library->addProject(fixture.data.mkdir("app")).projectID;
    fixture.library->updateProject(id, [](Project &p) { p.name = "Atlas"; });
    state.setPendingRemoval(*fixture.library->project(id));
    QMessageBox *question = openBox(window);
    ASSERT_TRUE(question);
    EXPECT_EQ(question->text(), u"Remove “Atlas” from Quorvel?"_qs);
    // Stays null when no button has this text, which the assertion after the loop catches before
    // the click.
    QAbstractButton *remove = nullptr;
    for (QAbstractButton *button : question->buttons())
        remove = button->text() == u"Remove Project" ? button : remove;
    ASSERT_TRUE(remove);
    remove->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(fixture.library->project(id));
    EXPECT_EQ(state.pendingRemoval(), std::nullopt);
    delete view;
}

} // namespace
