/*
 * The tests drive a page that searches a project folder for database schemas and shows a table
 * list beside an overview diagram or one table's detail. A fixture makes a temporary project,
 * builds the page and counts its schemasChanged signals. The search runs on another thread and its
 * result arrives through the event loop, so tests wait for a condition before they look. Where the
 * moment in between matters, a held search takes the place of the real one and blocks until
 * released. The refresh generation and the fit-width setting live in the application state, which
 * the page shares with other pages.
 */
#include "Quorvel/Database/DatabaseView.h"

#include "../App/AppStateFixture.h"
#include "Quorvel/App/AppState.h"
#include "Quorvel/Database/TableDetail.h"
#include "Quorvel/Diagrams/DiagramsView.h"
#include "Quorvel/Diagrams/MermaidPicture.h"
#include "Quorvel/Main/SegmentedPicker.h"
#include "Quorvel/Style/ElidedLabel.h"
#include "Quorvel/Style/PlainText.h"
#include "QuorvelCore/Database/DatabaseSchemas.h"

#include "support/EventLoopWait.h"
#include "support/QStringPrinter.h"
#include "support/WidgetParts.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QApplication>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

using namespace quorvel;

namespace {

// users and posts, posts pointing to users: two tables, one link.
const QByteArray databaseViewBlogSQL = "CREATE TABLE users (id bigint PRIMARY KEY, email text NOT NULL);\n"
                                       "CREATE TABLE posts (id bigint PRIMARY KEY,\n"
                                       "  author_id bigint NOT NULL REFERENCES users(id));\n";

// A search the test lets finish: it waits (polling, never past the page's stop flag) until
// released, then searches for real.
struct DatabaseViewHeldSearch {
    // Starts held, so the first search blocks until the test sets this to false. The members are
    // atomic because the search reads and writes them off the test's thread.
    std::atomic<bool> held {true};
    // Raised before the wait and lowered after the real search, so 1 means a search has begun and
    // 0 means none is inside the function.
    std::atomic<int> running {0};
    std::atomic<bool> sawStop {false};

    // Declared before the page's fixture, so that this outlives the page: lets any search
    // still running end.
    ~DatabaseViewHeldSearch()
    {
        // Releasing has to come before the wait: a search that is still held and was never told to
        // stop would keep the count above zero forever.
        held = false;
        while (running.load() > 0)
            QThread::msleep(2);
    }

    // The returned function captures this object by pointer, so the object has to outlive every
    // search started with it.
    DatabaseView::Find find()
    {
        return [this](const QString &folder, const std::atomic<bool> *stop) {
            ++running;
            // Either a release or the page's stop flag ends the wait. Without the second
            // condition, a page destroyed while the search is held would leave it blocked here.
            while (held.load() && !stop->load())
                QThread::msleep(2);
            if (stop->load())
                sawStop = true;
            // The stop flag is passed on, so the real search can see it as well.
            QList<DatabaseSchema> found = DatabaseSchemas::find(folder, stop);
            // The last use of this object in the search. Once the count is zero the destructor may
            // finish, and what follows touches only the local result.
            --running;
            return found;
        };
    }
};

// The members are initialized in the order they are declared, and each needs those above it: the
// state comes from the app, the project from the id, the id from the folder. The page comes after
// them and is therefore destroyed before the app and its state.
struct DatabasePageFixture {
    test::AppStateFixture app;
    AppState &state = app.make();
    QString folderPath = app.data.mkdir("project");
    QUuid projectID = app.library->addProject(folderPath).projectID;
    // Dereferenced without a check, which relies on the line above having just added the project.
    Project project = *app.library->project(projectID);
    std::unique_ptr<DatabaseView> page;
    // Number of schemasChanged signals so far, the first result included.
    int results = 0;

    void write(const QString &relative, const QByteArray &bytes) const
    {
        // The prefix is the directory made for folderPath, so relative paths are relative to the
        // project.
        app.data.write(QStringLiteral("project/") + relative, bytes);
    }

    // Returns without waiting, so a test can look at the page before its first result. An empty
    // function leaves the page's own search in place.
    DatabaseView &build(DatabaseView::Find find = {})
    {
        page = std::make_unique<DatabaseView>(state, project, state.shownFolder(project));
        // Set before the page is shown and before events run, so that the very first search
        // already uses the replacement. The tests with a held search depend on this.
        if (find)
            page->setFind(std::move(find));
        // Connected before any event is processed, so the first result is counted too.
        QObject::connect(page.get(), &DatabaseView::schemasChanged, [this] { ++results; });
        page->resize(900, 600);
        page->show();
        return *page;
    }

    // Waits for a value, not for tables: a folder without a database ends with an empty list,
    // which counts as a result. Uses EXPECT because ASSERT macros cannot be used in a function
    // that returns a value.
    DatabaseView &open()
    {
        build();
        EXPECT_TRUE(test::waitUntil([&] { return page->schemas().has_value(); }));
        return *page;
    }

    // Raises the refresh generation and waits for the search it starts.
    void refresh()
    {
        // Read before the generation is raised, so that a result can't slip in between and be
        // missed.
        const int before = results;
        state.raiseRefreshGeneration();
        EXPECT_TRUE(test::waitUntil([&] { return results > before; }));
    }

    // The names of the listed tables, in list order.
    QStringList listed() const
    {
        QStringList names;
        const QAbstractItemModel *model = page->tableList()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            // The list also has an "All Tables" row and a heading, which are of other kinds and
            // are left out.
            if (DatabaseView::RowKind(index.data(DatabaseView::rowKindRole).toInt()) == DatabaseView::RowKind::table)
                names << index.data().toString();
        }
        return names;
    }

    // The list's selected row: "All Tables", a table's name, or "" for none.
    QString selectedRow() const
    {
        const QModelIndexList rows = page->tableList()->selectionModel()->selectedRows();
        // An empty string stands for no selection, which differs from the "All Tables" row being
        // selected.
        return rows.isEmpty() ? QString() : rows.first().data().toString();
    }

    // Selects through the selection model and sends no mouse event, so the row need not be
    // scrolled into view. The first row with this text is taken, "All Tables" included. An unknown
    // name fails the test but does not end it.
    void clickRow(const QString &name) const
    {
        const QAbstractItemModel *model = page->tableList()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            if (index.data().toString() == name) {
                page->tableList()->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
                return;
            }
        }
        ADD_FAILURE() << "no row " << name.toStdString();
    }

    // The detail's table, or "" while the overview shows.
    QString shownTable() const
    {
        // Each branch also checks the overview, so every call proves that the detail and the
        // overview are not shown together and that one of them is there.
        if (page->detail()) {
            EXPECT_FALSE(test::widgetPartShows(*page, "databaseOverview"));
            return page->detail()->table().name;
        }
        EXPECT_TRUE(test::widgetPartShows(*page, "databaseOverview"));
        return QString();
    }
};

// Covers the page's static functions, which need neither a widget nor files.
TEST(DatabaseView, PureRules)
{
    using Table = DatabaseSchema::Table;
    DatabaseSchema schema;
    // The singular belongs to exactly 1, so 0 and 12 both take the plural, and tables and links
    // are decided separately.
    const struct {
        DatabaseSchema::Kind kind;
        int tables;
        int links;
        const char *expected;
    } summaries[] = {
        {DatabaseSchema::Kind::sql, 1, 1, "SQL · 1 table · 1 link"},
        {DatabaseSchema::Kind::prisma, 1, 0, "Prisma · 1 table · 0 links"},
        {DatabaseSchema::Kind::entityFramework, 0, 2, "Entity Framework · 0 tables · 2 links"},
        {DatabaseSchema::Kind::sql, 12, 1, "SQL · 12 tables · 1 link"},
    };
    for (const auto &row : summaries) {
        schema.kind = row.kind;
        // Makes that many default tables, since only their number enters the summary.
        schema.tables = QList<Table>(row.tables);
        EXPECT_EQ(DatabaseView::summary(schema, row.links), QString::fromUtf8(row.expected));
    }

    // Only names are matched (orders has a column user_id), ignoring case and accents, after
    // spaces and tabs (not line breaks) are trimmed; the schema's order stays.
    const QList<Table> tables = {
        Table {"Users", {{"id"}}, "a.sql"},
        Table {"orders", {{"user_id"}}, "a.sql"},
        Table {"app_user_roles", {}, "a.sql"},
        Table {QString::fromUtf8("café"), {}, "a.sql"},
        Table {QString::fromUtf8("cafe\u0301_log"), {}, "a.sql"},
    };
    // The expected numbers are positions in the list above. " user\t" is trimmed to "user" and
    // finds Users (0) and app_user_roles (2). "CAFE" finds both spellings of the accent, the
    // single character (3) and the letter with a combining mark (4). "\nuser" keeps its line break
    // and finds nothing.
    const struct {
        const char *search;
        std::vector<qsizetype> expected;
    } filters[] = {
        {"", {0, 1, 2, 3, 4}},
        {" \t  ", {0, 1, 2, 3, 4}},
        {" user\t", {0, 2}},
        {"CAFE", {3, 4}},
        {"user_id", {}},
        {"\nuser", {}},
        {"ORDERS ", {1}},
    };
    for (const auto &row : filters) {
        const QList<qsizetype> listed = DatabaseView::filteredTables(tables, QString::fromUtf8(row.search));
        // Copied into a vector to compare with the expected one; the order counts, not only the
        // members.
        EXPECT_EQ(std::vector<qsizetype>(listed.begin(), listed.end()), row.expected) << row.search;
    }

    // The current source: the first of the chosen name, else the first.
    QList<DatabaseSchema> schemas(3);
    // Two sources share the name "b", so the checks can tell the first match from a later one by
    // address.
    schemas[0].name = "a";
    schemas[1].name = "b";
    schemas[2].name = "b";
    EXPECT_EQ(DatabaseView::currentSchema(schemas, std::nullopt), &schemas[0]);
    EXPECT_EQ(DatabaseView::currentSchema(schemas, QString("b")), &schemas[1]);
    // Source names are matched with their letter case, so "B" finds nothing and falls back to the
    // first, unlike the table filter above.
    EXPECT_EQ(DatabaseView::currentSchema(schemas, QString("B")), &schemas[0]);
    EXPECT_EQ(DatabaseView::currentSchema({}, QString("a")), nullptr);
}

TEST(DatabaseView, NothingFoundShowsThePlaceholder)
{
    DatabasePageFixture fixture;
    // Two near misses: the statement in a file with another extension, and a file with the right
    // extension that creates no table.
    fixture.write("notes.txt", "CREATE TABLE t (id int);");
    fixture.write("empty.sql", "-- nothing yet\n");
    DatabaseView &page = fixture.open();
    // The list has a value and is empty, which is how a finished search without a find differs
    // from one that has not ended.
    EXPECT_TRUE(page.schemas()->isEmpty());
    EXPECT_TRUE(test::widgetPartShows(page, "databaseEmpty"));
    QStringList texts;
    for (const QLabel *label : page.findChildren<QLabel *>()) {
        // Visibility is asked relative to the page, so labels in hidden parts are left out
        // whatever the state of the window.
        if (label->isVisibleTo(&page))
            texts << label->text();
    }
    EXPECT_TRUE(texts.contains("No database found"));
    EXPECT_TRUE(texts.contains("Quorvel looks for .sql files that create tables (such as schema.sql and migrations), "
                               "Prisma schemas, and Entity Framework model snapshots."));
    EXPECT_TRUE(page.findChild<QWidget *>("databaseEmpty")->findChildren<QPushButton *>().isEmpty());
}

TEST(DatabaseView, OneSourceIsNamedSeveralArePickedAndPickingClearsTheTable)
{
    DatabasePageFixture fixture;
    // The folder name looks like markup on purpose, to show that paths reach the label as plain
    // text.
    fixture.write("<b>db</b>/schema.sql", databaseViewBlogSQL);
    DatabaseView &page = fixture.open();
    ASSERT_TRUE(page.schema());
    auto *name = test::widgetPart<ElidedLabel>(page, "databaseSourceName");
    EXPECT_TRUE(name->isVisibleTo(&page));
    EXPECT_EQ(name->fullText(), "<b>db</b>/schema.sql");
    EXPECT_EQ(name->textFormat(), Qt::PlainText);
    // Shown whole while the header has room for it.
    QApplication::processEvents();
    // What an elided label shows depends on its width, so the pending layout had to run first.
    EXPECT_EQ(name->text(), "<b>db</b>/schema.sql");
    EXPECT_FALSE(test::widgetPartShows(page, "databaseSourcePicker"));
    EXPECT_EQ(test::widgetPart<QLabel>(page, "databaseSummary")->text(), "SQL · 2 tables · 1 link");
    EXPECT_EQ(fixture.listed(), QStringList({"users", "posts"}));
    EXPECT_EQ(fixture.selectedRow(), "All Tables");
    EXPECT_EQ(fixture.shownTable(), "");
    EXPECT_TRUE(page.overviewPicture()->source().startsWith("erDiagram"));

    // A Prisma schema with a table of the same name joins: a picker, largest first.
    fixture.write("prisma/schema.prisma", "model users {\n  id Int @id\n}\n");
    // Files are only looked at again by a new search, so the write above has no effect until this.
    fixture.refresh();
    ASSERT_EQ(page.schemas()->size(), 2);
    auto *picker = test::widgetPart<QComboBox>(page, "databaseSourcePicker");
    EXPECT_TRUE(picker->isVisibleTo(&page));
    EXPECT_FALSE(name->isVisibleTo(&page));
    EXPECT_EQ(picker->accessibleName(), "Database");
    ASSERT_EQ(picker->count(), 2);
    // The number in brackets is the count of tables: two in the SQL file against one Prisma model,
    // which also decides the order.
    EXPECT_EQ(picker->itemText(0), "<b>db</b>/schema.sql (2)");
    EXPECT_EQ(picker->itemText(1), "prisma/schema.prisma (1)");
    EXPECT_EQ(picker->currentIndex(), 0);

    // A table is chosen first so that switching the source has something to clear.
    fixture.clickRow("users");
    EXPECT_EQ(page.tableName(), "users");
    EXPECT_EQ(fixture.shownTable(), "users");
    // Emits the signal a user's choice would send. It does not move the box's own index, so the
    // page has to act on the number it is given.
    picker->activated(1);
    EXPECT_EQ(page.schemaName(), "prisma/schema.prisma");
    EXPECT_EQ(page.tableName(), std::nullopt) << "cleared though the new source has a users table";
    EXPECT_EQ(fixture.shownTable(), "");
    EXPECT_EQ(fixture.selectedRow(), "All Tables");
    EXPECT_EQ(test::widgetPart<QLabel>(page, "databaseSummary")->text(), "Prisma · 1 table · 0 links");
    EXPECT_EQ(fixture.listed(), QStringList({"users"}));

    // The chosen source gone falls back to the first without being forgotten.
    fixture.write("prisma/schema.prisma", "// emptied\n");
    // With only a comment left the file defines no table, so its source drops out of the result.
    fixture.refresh();
    EXPECT_EQ(page.schema()->name, "<b>db</b>/schema.sql");
    // The name stays remembered while another source is shown, so the choice can take effect again
    // should that source return.
    EXPECT_EQ(page.schemaName(), "prisma/schema.prisma");
}

TEST(DatabaseView, TheListAndTheDetailFollowTheChosenTable)
{
    DatabasePageFixture fixture;
    fixture.write("schema.sql", databaseViewBlogSQL + "CREATE TABLE app_user_roles (user_id bigint);\n");
    DatabaseView &page = fixture.open();
    const QAbstractItemModel *model = page.tableList()->model();
    // Three tables and two other rows: 0 is "All Tables", 1 the heading, 2 users, 3 posts and 4
    // app_user_roles.
    ASSERT_EQ(model->rowCount(), 5);
    EXPECT_FALSE(model->flags(model->index(1, 0)).testFlag(Qt::ItemIsSelectable)) << "the Tables heading";
    EXPECT_EQ(model->index(1, 0).data().toString(), "Tables");
    const QModelIndex posts = model->index(3, 0);
    EXPECT_EQ(posts.data().toString(), "posts");
    // The columns are id and author_id. The number has a role of its own, and the accessible
    // description puts it into words.
    EXPECT_EQ(posts.data(DatabaseView::columnCountRole).toInt(), 2);
    EXPECT_EQ(posts.data(Qt::AccessibleDescriptionRole).toString(), "2 columns");
    EXPECT_EQ(posts.data(Qt::ToolTipRole).toString(), plainToolTip("schema.sql"));

    fixture.clickRow("posts");
    EXPECT_EQ(fixture.shownTable(), "posts");
    EXPECT_EQ(fixture.selectedRow(), "posts");

    // The detail's link to "users" chooses it; a name in other letter case shows the table
    // with no row marked.
    const QList<QPushButton *> buttons = page.detail()->findChildren<QPushButton *>();
    auto users = std::find_if(buttons.begin(), buttons.end(), [](QPushButton *b) { return b->text() == "users"; });
    // Ends the test if the button is missing, since the iterator is dereferenced next.
    ASSERT_NE(users, buttons.end());
    (*users)->click();
    EXPECT_EQ(page.tableName(), "users");
    EXPECT_EQ(fixture.shownTable(), "users");
    EXPECT_EQ(fixture.selectedRow(), "users");
    // Asks the page for its detail again, as the click above changed the table. The lookup of a
    // table ignores letter case while the marking of a row does not, so "POSTS" shows posts with
    // nothing selected, and the page keeps the name as it was given.
    emit page.detail()->select("POSTS");
    EXPECT_EQ(page.tableName(), "POSTS");
    EXPECT_EQ(fixture.shownTable(), "posts");
    EXPECT_EQ(fixture.selectedRow(), "");

    // The filter hides a chosen table's row but keeps its detail; clearing it marks the row.
    fixture.clickRow("posts");
    // Trimmed and without regard to case, this matches users and app_user_roles but not posts.
    // search() still returns the text as typed, spaces included.
    QTest::keyClicks(test::widgetPart<QLineEdit>(page, "databaseFilter"), " USER ");
    EXPECT_EQ(page.search(), " USER ");
    EXPECT_EQ(fixture.listed(), QStringList({"users", "app_user_roles"}));
    EXPECT_EQ(fixture.shownTable(), "posts");
    EXPECT_EQ(fixture.selectedRow(), "");
    // Setting the search from code also has to update the field, which the next line checks.
    page.setSearch("");
    EXPECT_EQ(test::widgetPart<QLineEdit>(page, "databaseFilter")->text(), "");
    EXPECT_EQ(fixture.selectedRow(), "posts");

    fixture.clickRow("All Tables");
    EXPECT_EQ(page.tableName(), std::nullopt);
    EXPECT_EQ(fixture.shownTable(), "");
}

TEST(DatabaseView, ARescanKeepsTheChosenTableWhileItLastsAndTheOldResultMeanwhile)
{
    DatabaseViewHeldSearch search;
    DatabasePageFixture fixture;
    fixture.write("db/schema.sql", databaseViewBlogSQL);
    DatabaseView &page = fixture.build(search.find());
    // A new page shows the spinner until its first result.
    ASSERT_TRUE(test::waitUntil([&] { return search.running == 1; }));
    EXPECT_FALSE(page.schemas().has_value());
    // Neither the tables nor the "nothing found" placeholder may show yet, because nothing is
    // known before the first result.
    EXPECT_FALSE(test::widgetPartShows(page, "databaseSplit"));
    EXPECT_FALSE(test::widgetPartShows(page, "databaseEmpty"));
    // Stays released, so the refresh after the next step runs through without being held.
    search.held = false;
    ASSERT_TRUE(test::waitUntil([&] { return page.schemas().has_value(); }));
    fixture.clickRow("posts");
    // Kept to compare addresses after the rescan: an equal result must not replace the widget.
    TableDetail *detail = page.detail();

    // An unchanged rescan keeps the very detail; a changed one that keeps the table shows
    // it again. Meanwhile the tables stay on screen.
    fixture.refresh();
    EXPECT_EQ(page.detail(), detail);
    // Held before the file changes and the generation is raised; otherwise the search could finish
    // before the old result is checked.
    search.held = true;
    fixture.write("db/schema.sql", databaseViewBlogSQL + "CREATE TABLE tags (id int);\n");
    // Raised directly, because refresh() would wait for a result that the held search can't
    // deliver.
    fixture.state.raiseRefreshGeneration();
    ASSERT_TRUE(test::waitUntil([&] { return search.running == 1; }));
    EXPECT_TRUE(test::widgetPartShows(page, "databaseSplit"));
    EXPECT_EQ(fixture.listed(), QStringList({"users", "posts"}));
    EXPECT_EQ(fixture.shownTable(), "posts");
    // Read while the search is still held, so its result can't have been counted already.
    const int before = fixture.results;
    search.held = false;
    ASSERT_TRUE(test::waitUntil([&] { return fixture.results > before; }));
    EXPECT_EQ(fixture.listed(), QStringList({"users", "posts", "tags"}));
    EXPECT_EQ(fixture.shownTable(), "posts");
    EXPECT_EQ(fixture.selectedRow(), "posts");

    // The chosen table gone: the overview, and no row marked but All Tables.
    fixture.write("db/schema.sql", "CREATE TABLE users (id int);\n");
    fixture.refresh();
    // A chosen table that is gone is forgotten, whereas a chosen source that is gone keeps its
    // name.
    EXPECT_EQ(page.tableName(), std::nullopt);
    EXPECT_EQ(fixture.shownTable(), "");
    EXPECT_EQ(fixture.selectedRow(), "All Tables");
    EXPECT_EQ(test::widgetPart<QLabel>(page, "databaseSummary")->text(), "SQL · 1 table · 0 links");

    // The page going raises the flag its running search stops at.
    search.held = true;
    fixture.state.raiseRefreshGeneration();
    ASSERT_TRUE(test::waitUntil([&] { return search.running == 1; }));
    // The search is still held here, so the stop flag is its only way out of the wait.
    fixture.page.reset();
    ASSERT_TRUE(test::waitUntil([&] { return search.running == 0; }));
    // Read after the count fell to zero. The search sets this before it lowers the count, so the
    // value is final.
    EXPECT_TRUE(search.sawStop);
}

// Refreshes that arrive while a search runs are gathered into a single further search, however
// many there are.
TEST(DatabaseView, RefreshesDuringASearchAskForOneMore)
{
    DatabaseViewHeldSearch search;
    DatabasePageFixture fixture;
    fixture.write("schema.sql", databaseViewBlogSQL);
    DatabaseView &page = fixture.build(search.find());
    ASSERT_TRUE(test::waitUntil([&] { return search.running == 1; }));
    // Five raises while the first search is blocked. One search for each would make six in all,
    // where two are expected.
    for (int i = 0; i < 5; ++i)
        fixture.state.raiseRefreshGeneration();
    search.held = false;
    ASSERT_TRUE(test::waitUntil([&] { return fixture.results == 2; }));
    // Waits past the spacing between searches plus 200 ms, so that a third search would have had
    // time to start. Without this the counts below could be right only because it was too early.
    test::runEventLoop(int(DatabaseView::searchSpacing.count()) + 200);
    EXPECT_EQ(page.searchesStarted(), 2);
    EXPECT_EQ(fixture.results, 2);
}

TEST(DatabaseView, FitWidthIsSharedWithTheDiagramsPage)
{
    DatabasePageFixture fixture;
    fixture.write("schema.sql", databaseViewBlogSQL);
    DatabaseView &page = fixture.open();
    // A second page on the same application state, which is the only link between the two.
    DiagramsView diagrams(fixture.state, fixture.project, fixture.state.shownFolder(fixture.project));
    auto *size = test::widgetPart<SegmentedPicker>(page, "databaseSize");
    auto *diagramsSize = test::widgetPart<SegmentedPicker>(diagrams, "diagramsSize");
    EXPECT_EQ(size->accessibleName(), "Size");
    EXPECT_EQ(size->segmentButton(0)->text(), "Fit Width");
    EXPECT_EQ(size->segmentButton(1)->text(), "Actual Size");
    EXPECT_EQ(size->currentIndex(), 0);

    // Opens a detail, so that there are two pictures to follow the setting: the detail's and the
    // overview's, which is hidden meanwhile.
    fixture.clickRow("posts");
    size->segmentButton(1)->click();
    EXPECT_FALSE(fixture.state.diagramsFitWidth());
    // The click was on the database page, so this index moved only because the shared state
    // changed.
    EXPECT_EQ(diagramsSize->currentIndex(), 1);
    ASSERT_TRUE(page.detail()->picture());
    EXPECT_FALSE(page.detail()->picture()->fitsWidth());
    EXPECT_FALSE(page.overviewPicture()->fitsWidth());

    // The same in the other direction, from the diagrams page back to both pictures here.
    diagramsSize->segmentButton(0)->click();
    EXPECT_EQ(size->currentIndex(), 0);
    EXPECT_TRUE(page.detail()->picture()->fitsWidth());
    EXPECT_TRUE(page.overviewPicture()->fitsWidth());
}

TEST(DatabaseView, FilesThatCannotBeReadOrHaveMistakesAreTold)
{
    // Collects the texts of the problem labels visible within the page, so sentences in a hidden
    // part are not counted.
    const auto shownProblems = [](const DatabaseView &page) {
        QStringList texts;
        for (const QLabel *label : page.findChildren<QLabel *>("databaseProblem")) {
            if (label->isVisibleTo(&page))
                texts << label->text();
        }
        return texts;
    };
    // A body left open: the table read so far is listed, and the file's mistake is told above.
    DatabasePageFixture broken;
    broken.write("schema.sql", "CREATE TABLE users (id INT,\nCREATE TABLE (((weird id INT REFERENCES nowhere(\n");
    DatabaseView &page = broken.open();
    EXPECT_EQ(broken.listed(), QStringList {"users"});
    EXPECT_EQ(page.schema()->tables.front().columns.size(), 1);
    EXPECT_EQ(shownProblems(page),
        QStringList {"schema.sql has a mistake on line 1: the table users has no closing parenthesis."});

    // Nothing readable: the sentences stand under "No database found", the first five of them
    // and how many more.
    DatabasePageFixture unreadable;
    QStringList problems;
    for (int i = 0; i < 7; ++i)
        problems << QStringLiteral("db%1/schema.sql can\u2019t be read: Permission denied").arg(i);
    // Replaces the search with a fixed answer of no schemas and seven problems, so no unreadable
    // folders have to be made. The list is captured by value, since the function is stored in the
    // page and runs on another thread.
    DatabaseView &empty = unreadable.build([problems](const QString &, const std::atomic<bool> *) {
        return DatabaseSchemas::Found {{}, problems};
    });
    ASSERT_TRUE(test::waitUntil([&] { return empty.schemas().has_value(); }));
    EXPECT_TRUE(test::widgetPartShows(empty, "databaseEmpty"));
    // Seven problems with five shown leave two for the closing sentence, while problems() still
    // returns all seven.
    EXPECT_EQ(shownProblems(empty), problems.mid(0, 5) + QStringList {"2 more files or folders have problems."});
    EXPECT_EQ(empty.problems(), problems);
}

TEST(DatabaseView, TheOverviewOfManyTablesStaysReadableAndScrolls)
{
    // 250 tables, each pointing to the one before it.
    QByteArray sql;
    // Table 5 refers to table 4 and so on down. The maximum keeps table 0 from naming table_-1, so
    // it refers to itself.
    for (int i = 0; i < 250; ++i)
        sql += QStringLiteral("CREATE TABLE table_%1 (id int PRIMARY KEY, prev_id int REFERENCES table_%2);\n")
                   .arg(i)
                   .arg(std::max(i - 1, 0))
                   .toUtf8();
    DatabasePageFixture fixture;
    fixture.write("schema.sql", sql);
    DatabaseView &page = fixture.open();
    MermaidPicture *picture = page.overviewPicture();
    // Drawing 250 linked tables can take long, so this wait has a much higher limit than the
    // others.
    ASSERT_TRUE(test::waitUntil([&] { return picture->drawing().has_value(); }, 120'000));
    // Two separate questions: the wait above tells that drawing has ended, this one that it
    // succeeded. The size may be read only after both.
    ASSERT_TRUE(picture->drawing()->hasValue());
    const QSizeF size = picture->drawing()->value().size;
    // Lets the picture adapt its widgets to the finished drawing before they are measured.
    QApplication::processEvents();
    auto *bitmap = picture->findChild<QWidget *>("diagramBitmap");
    auto *scroll = picture->findChild<QScrollArea *>("diagramFitScroll");
    ASSERT_TRUE(bitmap && scroll);
    // Far wider than the page, so shown at the smallest readable scale, scrolling sideways.
    ASSERT_GT(size.width() * DatabaseView::smallestReadableScale, picture->width());
    EXPECT_GE(bitmap->width(), int(size.width() * DatabaseView::smallestReadableScale));
    // One pixel less is accepted, to leave room for rounding when the height is scaled.
    EXPECT_GE(bitmap->height(), int(size.height() * DatabaseView::smallestReadableScale) - 1);
    // The area is at least as tall as the bitmap, so the drawing is not cut off in height and only
    // its width has to scroll.
    EXPECT_GE(scroll->height(), bitmap->height());
    // A maximum above zero means there is something to scroll to on the side.
    EXPECT_GT(scroll->horizontalScrollBar()->maximum(), 0);
}

} // namespace
