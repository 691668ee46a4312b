/*
 * Runs the Code tab against real folders on disk, with the tree on one side and the chosen file on
 * the other. CodeTabFixture fills a project folder, registers it, builds the application state and
 * then shows the view. Folder listings arrive through the event loop, so tests wait with listed()
 * for the root and expand() for a folder before they look at rows. Drafts and requests to open a
 * file go in through the shared state, and their effect is read from the model, the view or the
 * painted pixels.
 */
#include "Quorvel/Code/CodeBrowserView.h"

#include "Quorvel/App/AppStateFixture.h"
#include "Quorvel/Code/FileContentView.h"
#include "Quorvel/Code/FileTreeModel.h"
#include "Quorvel/Main/Pages.h"
#include "Quorvel/Style/Style.h"

#include "support/EventLoopWait.h"
#include "support/QStringPrinter.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;
using quorvel::test::AppStateFixture;
using quorvel::test::waitUntil;

namespace {

// A project over a folder of the fixture and its Code tab, shown offscreen.
struct CodeTabFixture {
    // Declared before the view, so the view, which is built on this state, is destroyed first.
    AppStateFixture fixture;
    QString root;
    QUuid projectID;
    std::unique_ptr<CodeBrowserView> view;

    CodeTabFixture() { root = fixture.data.mkdir("project"); }

    // The path is relative to the project folder and the full path comes back, in the form the
    // view's selection uses. Files must be written before the folder around them is listed, unless
    // a test wants them missed.
    QString write(const QString &relative, const QByteArray &bytes = "x\n")
    {
        return fixture.data.write("project/" + relative, bytes);
    }
    QString mkdir(const QString &relative) { return fixture.data.mkdir("project/" + relative); }
    // The target is stored as given, so a relative one such as "src" is resolved from the folder
    // that holds the link. ASSERT_EQ needs a function returning void and leaves only this helper
    // on failure.
    void link(const QString &target, const QString &relative)
    {
        ASSERT_EQ(::symlink(target.toUtf8().constData(), (root + "/" + relative).toUtf8().constData()), 0);
    }
    // Usable only after prepare(), which makes the state.
    AppState &state() { return *fixture.state; }

    // Makes the state with a project over `folder` (the project's folder when empty).
    void prepare(const QString &folder = {})
    {
        // The project is added to the library before make() builds the state. The id is kept
        // because show() and later changes to the project look it up.
        projectID = fixture.library->addProject(folder.isEmpty() ? root : folder).projectID;
        fixture.make();
    }
    // The project's Code tab, shown.
    CodeBrowserView &show()
    {
        // Needs prepare() first, as the lookup is dereferenced without a check. It is separate
        // from prepare() so that a test can change the state before the view exists.
        const Project project = *fixture.library->project(projectID);
        view = std::make_unique<CodeBrowserView>(state(), project, project.folders().first());
        view->resize(900, 600);
        view->show();
        return *view;
    }
    CodeBrowserView &open(const QString &folder = {})
    {
        prepare(folder);
        return show();
    }
    // Waits until the tree pane shows the listing or its problem.
    bool listed()
    {
        // True for a failed listing too, so a test that expects rows also has to look at problem()
        // or at the rows themselves.
        return waitUntil([this] { return view->treePaneContent() == view->tree() || view->problem(); });
    }

    FileTreeModel &model() { return *view->model(); }
    // Reads the accessible text, which holds the name as it is on disk; the displayed text
    // replaces line breaks. Only rows already in the model are returned, so an unexpanded folder
    // gives an empty list.
    QStringList names(const QModelIndex &parent = {})
    {
        QStringList names;
        for (int row = 0; row < model().rowCount(parent); ++row)
            names.append(model().index(row, 0, parent).data(Qt::AccessibleTextRole).toString());
        return names;
    }
    // The tests expand a folder before they ask for a row inside it, since the model reads a
    // folder's rows only then.
    QModelIndex row(const QString &relative) { return model().indexOfPath(root + "/" + relative); }
    // Expands a folder row and waits until its listing has arrived.
    bool expand(const QModelIndex &folder)
    {
        // Expanding starts the listing and returns at once. isListed also becomes true when the
        // listing fails, so success here does not mean that the folder could be read.
        view->tree()->expand(folder);
        return waitUntil([&] { return model().isListed(folder); });
    }
    QString treeSelection()
    {
        const QModelIndexList chosen = view->tree()->selectionModel()->selectedIndexes();
        return chosen.isEmpty() ? QString() : chosen.first().data(FileTreeModel::pathRole).toString();
    }
};

TEST(CodeBrowserView, TheTreeListsEachFolderOnceOnItsFirstExpansionWithoutToolFolders)
{
    CodeTabFixture f;
    // Each of these is made in the root and again two levels down, where it holds a file. Leaving
    // them out must therefore work at each depth and not only for empty folders.
    for (const char *hidden : {".git", ".DS_Store", ".build", ".swiftpm", "DerivedData", "Pods", "node_modules",
                               "__pycache__", ".venv"}) {
        f.mkdir(hidden);
        f.write(QStringLiteral("src/deep/") + hidden + "/inside.txt");
    }
    f.write(".gitignore");
    f.write(".env");
    // Written with 10 before 2. Comparing character by character would keep that order, while the
    // expected one compares the numbers.
    f.write("file10.txt");
    f.write("file2.txt");
    f.write("src/main.c");
    f.write("src/deep/leaf.md");
    f.mkdir("Assets");
    f.link("src", "linked");
    CodeBrowserView &view = f.open();
    // Until the listing arrives the pane shows the spinner.
    EXPECT_NE(view.treePaneContent(), view.tree());
    ASSERT_TRUE(f.listed());
    EXPECT_EQ(view.problem(), std::nullopt);

    // Folders first, then files and links in the file manager's order.
    EXPECT_EQ(f.names(), QStringList({"Assets", "src", ".env", ".gitignore", "file2.txt", "file10.txt", "linked"}));
    const QModelIndex src = f.row("src");
    const QModelIndex linked = f.row("linked");
    // The folder has entries on disk, but none are read before its first expansion.
    EXPECT_EQ(f.model().rowCount(src), 0);
    // A link to a folder is a row to choose, never to open.
    EXPECT_FALSE(f.model().hasChildren(linked));
    EXPECT_TRUE(f.model().flags(linked) & Qt::ItemIsSelectable);
    EXPECT_TRUE(f.model().flags(f.row("file2.txt")) & Qt::ItemIsSelectable);
    // Folders are opened and not chosen, while files and links are the reverse, so the selection
    // can never be a folder row.
    EXPECT_FALSE(f.model().flags(src) & Qt::ItemIsSelectable);

    ASSERT_TRUE(f.expand(src));
    EXPECT_EQ(f.names(src), QStringList({"deep", "main.c"}));
    const QModelIndex deep = f.row("src/deep");
    ASSERT_TRUE(f.expand(deep));
    EXPECT_EQ(f.names(deep), QStringList({"leaf.md"}));

    // Collapsing and expanding again shows what was read, not what is on disk now.
    f.write("src/added.txt");
    view.tree()->collapse(src);
    view.tree()->expand(src);
    // Time for a second listing to arrive, if expanding again had started one. Without the wait
    // the old rows would prove nothing.
    test::runEventLoop(200);
    EXPECT_EQ(f.names(src), QStringList({"deep", "main.c"}));

    // Clicking a folder row chooses nothing; clicking a file shows it in the pane.
    QTest::mouseClick(view.tree()->viewport(), Qt::LeftButton, {}, view.tree()->visualRect(src).center());
    // The folder row is clicked first, while nothing is chosen, so an empty selection shows that
    // the click chose nothing.
    EXPECT_EQ(view.selection(), std::nullopt);
    const QModelIndex mainC = f.row("src/main.c");
    QTest::mouseClick(view.tree()->viewport(), Qt::LeftButton, {}, view.tree()->visualRect(mainC).center());
    EXPECT_EQ(view.selection(), f.root + "/src/main.c");
    EXPECT_EQ(view.filePane()->file(), f.root + "/src/main.c");
}

TEST(CodeBrowserView, AFolderThatCannotBeListedSaysWhyAndAnEmptyRootIsAnEmptyTree)
{
    // A folder that is gone by the time it is expanded fails its listing as an unreadable
    // one does (the tests run as root, which reads every folder).
    CodeTabFixture f;
    f.mkdir("vanishing");
    f.mkdir("empty");
    CodeBrowserView &view = f.open();
    ASSERT_TRUE(f.listed());
    // Removed after the root was listed, so its row is still in the tree and can be expanded.
    ASSERT_TRUE(QDir(f.root + "/vanishing").removeRecursively());
    const QModelIndex vanishing = f.row("vanishing");
    ASSERT_TRUE(f.expand(vanishing));
    // The reason takes the place of the children as a single row. It is marked by problemRole and
    // cannot be chosen, so it is not mistaken for a file, and the rest of the tree stays in view.
    ASSERT_EQ(f.model().rowCount(vanishing), 1);
    const QModelIndex note = f.model().index(0, 0, vanishing);
    EXPECT_EQ(note.data().toString(), "Can’t read this folder: No such file or directory");
    EXPECT_TRUE(note.data(FileTreeModel::problemRole).toBool());
    EXPECT_FALSE(f.model().flags(note) & Qt::ItemIsSelectable);
    EXPECT_EQ(view.treePaneContent(), view.tree());
    // A folder that is only empty has no rows.
    const QModelIndex emptyFolder = f.row("empty");
    ASSERT_TRUE(f.expand(emptyFolder));
    EXPECT_EQ(f.model().rowCount(emptyFolder), 0);
    // Known only after the listing: once nothing was found, the row stops offering to expand.
    EXPECT_FALSE(f.model().hasChildren(emptyFolder));

    // An empty root is a successful listing, so the pane has to show the tree with no rows and not
    // the page for a problem.
    CodeTabFixture empty;
    CodeBrowserView &emptyView = empty.open();
    ASSERT_TRUE(empty.listed());
    EXPECT_EQ(emptyView.treePaneContent(), emptyView.tree());
    EXPECT_EQ(empty.model().rowCount(), 0);
}

TEST(CodeBrowserView, AManyFileFolderShowsItsFirst2000)
{
    CodeTabFixture f;
    // 500 files more than the limit. Their creation order is no promise about which 2000 are
    // shown, and the test does not ask.
    for (int i = 0; i < 2500; ++i)
        f.write(QStringLiteral("many/file%1").arg(i));
    f.open();
    ASSERT_TRUE(f.listed());
    const QModelIndex many = f.row("many");
    ASSERT_TRUE(f.expand(many));
    // Exactly 2000, so no extra row stands for the files left out.
    EXPECT_EQ(f.model().rowCount(many), 2000);
}

TEST(CodeBrowserView, ARootThatCannotBeListedSaysWhyUntilAListingSucceeds)
{
    // make returns the path to open as the project's folder and may create something there, which
    // needs the case's own fixture.
    struct Case {
        const char *name;
        std::function<QString(CodeTabFixture &)> make;
    };
    const Case cases[] = {
        {"deleted", [](CodeTabFixture &f) { return f.fixture.data.filePath("gone"); }},
        {"a file", [](CodeTabFixture &f) { return f.fixture.data.write("plain", "not a folder"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CodeTabFixture f;
        // Lies in the fixture's usual folder, not at the failing path, so it can appear only after
        // the project has been moved there.
        f.write("kept.txt");
        const QString path = c.make(f);
        CodeBrowserView &view = f.open(path);
        ASSERT_TRUE(f.listed());
        const auto *page = qobject_cast<UnavailablePage *>(view.treePaneContent());
        ASSERT_TRUE(page);
        QStringList texts;
        for (const QLabel *label : page->findChildren<QLabel *>())
            texts.append(label->text());
        // The same path is listed directly to get the expected reason, so the test does not repeat
        // the system's wording. The check for a non-empty reason matters because an empty label
        // would otherwise satisfy the search below.
        const QString reason = ProjectFiles::children(path).error();
        EXPECT_FALSE(reason.isEmpty());
        EXPECT_TRUE(texts.contains("Files can’t be listed"));
        EXPECT_TRUE(texts.contains(reason));
        EXPECT_EQ(view.filePane()->file(), std::nullopt);

        // The folder found again at the project's place is listed.
        f.fixture.library->relocateProject(f.projectID, f.root);
        ASSERT_TRUE(waitUntil([&] { return view.treePaneContent() == view.tree(); }));
        EXPECT_EQ(view.problem(), std::nullopt);
        EXPECT_EQ(f.names(), QStringList({"kept.txt"}));
    }
}

TEST(CodeBrowserView, TheDraftMarkerAppearsAndGoesWithTheDraftAndRepaintsOnlyItsRow)
{
    CodeTabFixture f;
    const QString edited = f.write("src/edited.c");
    f.write("src/other.c");
    CodeBrowserView &view = f.open();
    ASSERT_TRUE(f.listed());
    const QModelIndex src = f.row("src");
    ASSERT_TRUE(f.expand(src));
    const QModelIndex row = f.row("src/edited.c");
    // Attached after both listings, so that it counts only the changes drafts cause.
    QSignalSpy changes(&f.model(), &QAbstractItemModel::dataChanged);
    const auto draft = [&](const QString &text) {
        // The whole set of drafts is replaced on each call, so an empty set removes the marker.
        f.state().setCodeDrafts({{edited, CodeDraft{text, std::nullopt, f.root}}});
    };

    draft("a");
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0][0].value<QModelIndex>(), row);
    EXPECT_TRUE(row.data(FileTreeModel::hasDraftRole).toBool());
    EXPECT_EQ(row.data(Qt::AccessibleDescriptionRole).toString(), "Edited, not saved");
    // Neither a sibling nor the folder around the edited file takes on the marker.
    EXPECT_FALSE(f.row("src/other.c").data(FileTreeModel::hasDraftRole).toBool());
    EXPECT_FALSE(src.data(FileTreeModel::hasDraftRole).toBool());

    // Every key typed replaces the draft; the marker stays without a repaint.
    draft("ab");
    draft("abc");
    // Still one signal after three texts: what counts is whether the file has a draft, not what
    // the draft says.
    EXPECT_EQ(changes.size(), 1);

    // The dot is drawn after the name, in the secondary colour, with its help text.
    const QImage marked = view.tree()->viewport()->grab().toImage();
    f.state().setCodeDrafts({});
    const QImage plain = view.tree()->viewport()->grab().toImage();
    ASSERT_EQ(marked.size(), plain.size());
    // Grows to the smallest rectangle around all differing pixels. A difference in another row
    // would stretch it beyond the row and fail the containment check.
    QRect dot;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            if (marked.pixel(x, y) != plain.pixel(x, y))
                dot |= QRect(x, y, 1, 1);
    const QRect rowRect = view.tree()->visualRect(row);
    EXPECT_TRUE(rowRect.contains(dot));
    // A range of 6 to 8 pixels, because the blended rim may or may not differ from the background.
    EXPECT_GE(dot.width(), 6);
    EXPECT_LE(dot.width(), 8);
    EXPECT_GE(dot.height(), 6);
    EXPECT_LE(dot.height(), 8);
    EXPECT_EQ(marked.pixelColor(dot.center()).rgb(), secondaryTextColor(view.tree()->palette()).rgb());
    // The marker was removed for the second picture, so it has to be back before its help is asked
    // for.
    draft("abcd");
    // Sent straight to the viewport at the dot's centre, which avoids moving the pointer and
    // waiting for the tooltip delay.
    QHelpEvent help(QEvent::ToolTip, dot.center(), view.tree()->viewport()->mapToGlobal(dot.center()));
    QApplication::sendEvent(view.tree()->viewport(), &help);
    EXPECT_EQ(QToolTip::text(), "Edited, not saved");

    f.state().setCodeDrafts({});
    // Four signals: the first draft, its removal for the plain picture, the draft for the tooltip,
    // and this removal. The two replaced texts in between added none.
    ASSERT_EQ(changes.size(), 4);
    EXPECT_EQ(changes[1][0].value<QModelIndex>(), row);
    EXPECT_FALSE(row.data(FileTreeModel::hasDraftRole).toBool());
}

TEST(CodeBrowserView, HostileNamesAndAFifoShowAndOpenLikeAnyFile)
{
    CodeTabFixture f;
    const QString markup = f.write("<b>x<br>y.md");
    const QString broken = f.write("two\nlines.txt");
    const QString fifo = f.root + "/pipe";
    // Opening a pipe for reading normally blocks until something opens it for writing, and nothing
    // here does. If choosing it opened it that way, the test would hang.
    ASSERT_EQ(::mkfifo(fifo.toUtf8().constData(), 0644), 0);
    CodeBrowserView &view = f.open();
    ASSERT_TRUE(f.listed());

    EXPECT_EQ(f.row("<b>x<br>y.md").data(Qt::DisplayRole).toString(), "<b>x<br>y.md");
    // One line: the line break shows as its symbol.
    EXPECT_EQ(f.row("two\nlines.txt").data(Qt::DisplayRole).toString(), "two\u2424lines.txt");
    EXPECT_EQ(f.row("two\nlines.txt").data(Qt::AccessibleTextRole).toString(), "two\nlines.txt");

    // Each path gets a draft so that its row is painted with the marker as well as the unusual
    // name.
    for (const QString &path : {markup, broken, fifo}) {
        const QModelIndex index = f.model().indexOfPath(path);
        ASSERT_TRUE(index.isValid()) << path.toStdString();
        f.state().setCodeDrafts({{path, CodeDraft{"x", std::nullopt, f.root}}});
        // A row outside the visible part would have a rectangle the click could not reach.
        view.tree()->scrollTo(index);
        QTest::mouseClick(view.tree()->viewport(), Qt::LeftButton, {}, view.tree()->visualRect(index).center());
        // Forces the row to be painted now; the event loop after it gives the file pane time to
        // react to the choice.
        view.tree()->viewport()->grab();
        test::runEventLoop(100);
        EXPECT_EQ(view.selection(), path);
    }
}

TEST(CodeBrowserView, AFileToOpenIsChosenAndRevealedThroughUnreadFolders)
{
    CodeTabFixture f;
    const QString target = f.write("a/b/c/target.txt");
    f.write("a/b/other.txt");
    // Not of this folder: left for the Code tab of its own.
    const QString elsewhere = f.fixture.data.write("elsewhere/file.txt", "x");
    // Asked before the tab exists, as a page that switches to the Code tab does.
    f.prepare();
    f.state().setCodeFileToOpen(target);
    CodeBrowserView &view = f.show();

    // The view takes the request while it is built and clears it, so it is not carried out twice.
    EXPECT_EQ(f.state().codeFileToOpen(), std::nullopt);
    // The selection and the file pane do not wait for the tree, which has not listed a single
    // folder yet.
    EXPECT_EQ(view.selection(), target);
    EXPECT_EQ(view.filePane()->file(), target);
    // The tree catches up later: the root, a, a/b and a/b/c have to be listed one after another
    // before the target has a row to select.
    ASSERT_TRUE(waitUntil([&] {
        const QModelIndexList chosen = view.tree()->selectionModel()->selectedIndexes();
        return !chosen.isEmpty() && chosen.first().data(FileTreeModel::pathRole).toString() == target;
    }));
    const QModelIndex row = view.model()->indexOfPath(target);
    // The row's parent is a/b/c, and two levels further up is a. Both must be open for the row to
    // be visible.
    EXPECT_TRUE(view.tree()->isExpanded(row.parent()));
    EXPECT_TRUE(view.tree()->isExpanded(row.parent().parent().parent()));
    EXPECT_TRUE(view.tree()->viewport()->rect().intersects(view.tree()->visualRect(row)));

    f.state().setCodeFileToOpen(elsewhere);
    // The request is still there and the selection has not moved: the view clears only requests
    // for files within its own folder.
    EXPECT_EQ(f.state().codeFileToOpen(), elsewhere);
    EXPECT_EQ(view.selection(), target);
}

TEST(CodeBrowserView, TheTreePaneKeepsItsWidthsBesideTheFilePane)
{
    CodeTabFixture f;
    CodeBrowserView &view = f.open();
    auto *splitter = view.findChild<QSplitter *>();
    ASSERT_TRUE(splitter);
    // The tests rely on the order in the splitter: the tree pane first, the file pane second.
    QWidget *tree = splitter->widget(0);
    EXPECT_EQ(tree->minimumWidth(), 180);
    EXPECT_EQ(tree->maximumWidth(), 420);
    // The starting width lies between the two limits. With the view 900 wide, the pane is neither
    // squeezed nor stretched to reach it.
    EXPECT_EQ(tree->width(), 240);
    EXPECT_EQ(splitter->widget(1), view.filePane());
    // At least 300 pixels are asked for the file, so dragging the splitter cannot be expected to
    // hand the tree that space.
    EXPECT_GE(view.filePane()->minimumSizeHint().width(), 300);
}

} // namespace
