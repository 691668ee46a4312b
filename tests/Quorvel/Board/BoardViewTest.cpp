// The Board page: the entries and cards it derives from the library and the insights store
// (order, tints, what is hidden, Done's order), and offscreen the page itself: the empty
// state, the Done column's limit, the column's card widgets near the viewport and kept by
// id across changes, the project filter's upkeep and the page setting.
#include "../App/AppStateFixture.h"

#include "Quorvel/Analysis/InsightsStore.h"
#include "Quorvel/Board/BoardCardView.h"
#include "Quorvel/Board/BoardColumn.h"
#include "Quorvel/Board/BoardView.h"
#include "Quorvel/Board/ScheduledTasksView.h"
#include "Quorvel/Main/Pages.h"
#include "Quorvel/Main/SegmentedPicker.h"
#include "Quorvel/Main/SidebarScanPass.h"
#include "QuorvelCore/Board/BoardDrag.h"
#include "QuorvelCore/Library/ProjectLibrary.h"

#include "support/EventLoopWait.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <QAccessible>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// A QUORVEL.md with the given tasks; `priority` goes into the front matter.
QByteArray boardViewFile(const QStringList &next, const QStringList &done = {}, const char *priority = nullptr)
{
    QByteArray text;
    // Without a priority the front matter is left out altogether, so the file starts at its
    // heading. That differs from an explicit "normal", and the sort test uses both forms.
    if (priority)
        text += QByteArray("---\npriority: ") + priority + "\n---\n";
    // Now is written with no tasks, and no Blocked heading is written at all, so both a section
    // that is present but empty and one that is absent get exercised.
    text += "# Tasks\n\n## Now\n\n## Next\n";
    for (const QString &task : next)
        text += "- [ ] " + task.toUtf8() + "\n";
    text += "\n## Done\n";
    for (const QString &task : done)
        text += "- [x] " + task.toUtf8() + "\n";
    return text;
}

// A library of real folders, with insights entries made by hand (no scans): enough for the
// pure derivations.
struct BoardEntriesFixture {
    // Declared before the library so that it is destroyed after it: the project folders exist for
    // as long as the library refers to them.
    TempDir folders;
    ProjectLibrary library {std::nullopt, FolderLocator {}, std::chrono::milliseconds(0)};
    // Stands in for the insights store, keyed by a project's folder path. BoardView::projects()
    // looks projects up in it, so a project without a key counts as never scanned.
    QHash<QString, ProjectInsights> byPath;

    // A project; with a file its insights entry holds it parsed, with `scanned` false it has
    // no entry at all.
    QUuid add(const QString &name, ProjectStatus status, const std::optional<QByteArray> &file, bool scanned = true)
    {
        const QString folder = folders.mkdir(name);
        const QUuid id = library.addProject(folder).projectID;
        library.updateProject(id, [&](Project &project) {
            project.name = name;
            project.status = status;
        });
        // Three states can result: no entry at all, an entry whose `file` is unset (scanned, but
        // no QUORVEL.md), and an entry with a parsed file. Only the last can give the board tasks.
        if (scanned) {
            ProjectInsights insights;
            if (file)
                insights.file = QuorvelFile::parse(QString::fromUtf8(*file));
            // The key is read back from the library's own record instead of reusing `folder`, so
            // it is the very string the library holds for the project.
            byPath.insert(library.project(id)->folderPath, insights);
        }
        return id;
    }
    // Derived again on each call, so a test can change the library or `byPath` first and then read
    // the effect.
    QList<BoardEntry> entries() const { return BoardView::projects(library, byPath); }
};

QStringList boardViewNames(const QList<BoardEntry> &entries)
{
    QStringList names;
    for (const BoardEntry &entry : entries)
        names.append(entry.project.name);
    return names;
}

QStringList boardViewTexts(const QList<BoardCard> &cards)
{
    QStringList texts;
    for (const BoardCard &card : cards)
        texts.append(card.item.text);
    return texts;
}

} // namespace

// Only "high" moves a project up. "low", "normal" and no priority at all rank alike, and then the
// status decides.
TEST(BoardEntries, SortHighPriorityFirstThenByStatusKeepingLibraryOrderOnTies)
{
    BoardEntriesFixture board;
    board.add("A", ProjectStatus::paused, boardViewFile({"a"}, {}, "normal"));
    board.add("B", ProjectStatus::active, boardViewFile({"b"}));
    board.add("C", ProjectStatus::shipped, boardViewFile({"c"}, {}, "high"));
    board.add("D", ProjectStatus::active, boardViewFile({"d"}, {}, "high"));
    board.add("E", ProjectStatus::active, boardViewFile({"e"}, {}, "low"));
    board.add("F", ProjectStatus::idea, boardViewFile({"f"}));
    board.add("G", ProjectStatus::planning, boardViewFile({"g"}));
    // D and C are high, and active D goes before shipped C. Of the rest, B and E are both active
    // and keep the order they were added in, even though E is low; then come planning G, paused A
    // and idea F.
    EXPECT_EQ(boardViewNames(board.entries()), (QStringList {"D", "C", "B", "E", "G", "A", "F"}));
}

// Four projects are each hidden for a different reason, followed by five that show. The visible
// ones are named after their position in the library, 5 to 9, which makes the expected tints easy
// to count.
TEST(BoardEntries, HideWhatCannotShowAndTintByLibraryIndex)
{
    BoardEntriesFixture board;
    board.add("archived", ProjectStatus::archived, boardViewFile({"x"}));
    board.add("unscanned", ProjectStatus::active, boardViewFile({"x"}), false);
    board.add("no file", ProjectStatus::active, std::nullopt);
    // This one has a parsed file with a task like the visible ones, so the loss of its folder is
    // the only thing that can hide it.
    const QUuid gone = board.add("missing folder", ProjectStatus::active, boardViewFile({"x"}));
    for (int i = 5; i <= 9; ++i)
        board.add(QString::number(i), ProjectStatus::active, boardViewFile({"x"}));
    // The folder is deleted only after its project was added, and the availability is then
    // refreshed explicitly. The assertion after that makes sure the library has noticed before the
    // entries are derived.
    ASSERT_TRUE(QDir(board.library.project(gone)->folderPath).removeRecursively());
    board.library.refreshFolderAvailability();
    ASSERT_FALSE(board.library.availability(gone).isUsable());

    const QList<BoardEntry> entries = board.entries();
    EXPECT_EQ(boardViewNames(entries), (QStringList {"5", "6", "7", "8", "9"}));
    ASSERT_EQ(entries.size(), 5);
    // The tint comes from the index in the library, not in the visible list: "5" has index 4,
    // which is teal in tints(). "9" has index 8, one past the eight colours, so it gets the first
    // one, blue. Hiding or archiving a project therefore does not recolour the others.
    EXPECT_EQ(entries[0].tint, NamedColor::teal) << "the fifth project, whatever the four before it";
    EXPECT_EQ(entries[1].tint, NamedColor::green);
    EXPECT_EQ(entries[4].tint, NamedColor::blue) << "the ninth starts the colours again";
    // The order is pinned as well as the set, because a project's colour is picked by position:
    // moving one colour in this list would change the tint of existing projects.
    EXPECT_EQ(BoardView::tints(),
              (std::array {NamedColor::blue, NamedColor::purple, NamedColor::pink, NamedColor::orange,
                           NamedColor::teal, NamedColor::green, NamedColor::indigo, NamedColor::brown}));
}

TEST(BoardEntries, CardsRunEntryByEntryWithDoneLatestFirst)
{
    BoardEntriesFixture board;
    // A sorts first: high priority. Its d1 and d2 are the last two lines of its file.
    const QUuid b = board.add("B", ProjectStatus::active, boardViewFile({"b1"}, {"e1"}));
    // Added after B on purpose, so that A coming first can only be due to its priority.
    const QUuid a = board.add("A", ProjectStatus::active, boardViewFile({"a1", "a2"}, {"d1", "d2"}, "high"));
    const QList<BoardEntry> entries = board.entries();
    ASSERT_EQ(boardViewNames(entries), (QStringList {"A", "B"}));

    const QList<BoardCard> done = BoardView::cards(QuorvelFile::Section::done, entries);
    // Done is reversed within each project, not across the board: A's d2 and d1 come first, then
    // B's e1. The other sections keep the order of the file.
    EXPECT_EQ(boardViewTexts(done), (QStringList {"d2", "d1", "e1"}));
    EXPECT_GT(done[1].item.line, 0);
    // Reversing the cards leaves their line numbers alone: d2 is shown first but still carries the
    // line after d1's.
    EXPECT_EQ(done[0].item.line, done[1].item.line + 1);
    EXPECT_EQ(done[0].tint, entries[0].tint);
    EXPECT_EQ(done[0].section, QuorvelFile::Section::done);
    EXPECT_EQ(boardViewTexts(BoardView::cards(QuorvelFile::Section::next, entries)),
              (QStringList {"a1", "a2", "b1"}));
    EXPECT_TRUE(BoardView::cards(QuorvelFile::Section::blocked, entries).isEmpty());

    EXPECT_EQ(boardViewNames(BoardView::visibleEntries(entries, b)), QStringList {"B"});
    EXPECT_EQ(boardViewNames(BoardView::visibleEntries(entries, std::nullopt)), (QStringList {"A", "B"}));
    // A filter on an id that has no entry yields nothing; it does not fall back to all entries.
    // The page therefore has to drop a filter whose project has left, which
    // ColumnsPickerAndFilterFollowTheEntries checks.
    EXPECT_TRUE(BoardView::visibleEntries(entries, QUuid::createUuid()).isEmpty());
    Q_UNUSED(a);
}

// The limit is 12 cards, so 12 and 13 are the two sides of the boundary. Now with 400 and Next
// with 13 show that the limit belongs to the Done section and not to long columns in general.
TEST(BoardEntries, OnlyDoneHoldsCardsBack)
{
    const struct {
        QuorvelFile::Section section;
        qsizetype cards;
        bool showsAll;
        qsizetype shown;
    } cases[] = {
        {QuorvelFile::Section::done, 12, false, 12}, {QuorvelFile::Section::done, 13, false, 12},
        {QuorvelFile::Section::done, 13, true, 13},  {QuorvelFile::Section::done, 0, false, 0},
        {QuorvelFile::Section::now, 400, false, 400}, {QuorvelFile::Section::next, 13, false, 13},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BoardColumn::shownCount(c.section, c.cards, c.showsAll), c.shown) << c.cards << " " << c.showsAll;
}

namespace {

// Synthetic cards for a column: `count` tasks of one project, lines 1 on.
QList<BoardCard> boardViewCards(QuorvelFile::Section section, int count, int firstLine = 1)
{
    // The project id is fixed, so cards from separate calls belong to the same project and differ
    // only by text and line. A test can thus add a card from a second call to an earlier list.
    Project project;
    project.id = QUuid::fromString(QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"));
    project.name = QStringLiteral("Many");
    QList<BoardCard> cards;
    for (int i = 0; i < count; ++i) {
        QuorvelFile::Item item {QStringLiteral("task %1").arg(firstLine + i), true, false, firstLine + i};
        cards.append(BoardCard {project, section, item, NamedColor::teal});
    }
    return cards;
}

// A column shown in a window of its own.
struct BoardColumnFixture {
    // Declared before the column so that it outlives it: the column is built on the state that
    // this fixture makes.
    AppStateFixture app;
    std::unique_ptr<BoardColumn> column;

    explicit BoardColumnFixture(QuorvelFile::Section section, QSize size = {300, 600})
    {
        column = std::make_unique<BoardColumn>(app.make(), section);
        column->resize(size);
        // The column is shown and its events are processed before any cards arrive, so the
        // viewport has its real size when the column decides which cards get a widget.
        column->show();
        QApplication::processEvents();
    }
    // The card widgets that exist, once deferred deletions are done.
    QList<BoardCardView *> liveViews() const
    {
        // A widget given to deleteLater() stays a child until its deletion event is delivered, and
        // findChildren() would still count it. The null receiver delivers these events for all
        // objects.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return column->findChildren<BoardCardView *>();
    }
};

} // namespace

TEST(BoardColumn, DoneShowsTwelveUntilAskedAndCountsEveryCard)
{
    BoardColumnFixture twelve(QuorvelFile::Section::done);
    twelve.column->setCards(boardViewCards(QuorvelFile::Section::done, 12));
    EXPECT_EQ(twelve.column->countLabel()->text(), "12");
    // isVisibleTo() asks whether the button would show if the column did, so the answer does not
    // depend on the state of the window around it.
    EXPECT_FALSE(twelve.column->showMoreButton()->isVisibleTo(twelve.column.get()));
    EXPECT_EQ(twelve.liveViews().size(), 12);

    BoardColumnFixture thirteen(QuorvelFile::Section::done);
    BoardColumn &column = *thirteen.column;
    column.setCards(boardViewCards(QuorvelFile::Section::done, 13));
    EXPECT_EQ(column.countLabel()->text(), "13");
    // The header reads as one element.
    QAccessibleInterface *header = QAccessible::queryAccessibleInterface(column.countLabel()->parentWidget());
    EXPECT_EQ(header->text(QAccessible::Name), "Done, 13");
    EXPECT_EQ(header->childCount(), 0);
    // The header counts all 13 cards while only 12 are shown; the button offers the difference, 13
    // - 12 = 1.
    EXPECT_EQ(column.shownCount(), 12);
    ASSERT_TRUE(column.showMoreButton()->isVisibleTo(&column));
    EXPECT_EQ(column.showMoreButton()->text(), "Show 1 more");
    EXPECT_EQ(thirteen.liveViews().size(), 12);
    // cards() holds the full list and cardViews() only those with a widget. The held-back card is
    // the last one, which in Done is the oldest.
    EXPECT_FALSE(column.cardViews().contains(column.cards().last().id()));

    column.showMoreButton()->click();
    EXPECT_TRUE(column.showsAll());
    EXPECT_FALSE(column.showMoreButton()->isVisibleTo(&column));
    EXPECT_EQ(thirteen.liveViews().size(), 13);
    // Having asked for all is a state of the column and not of its cards, so new cards must not
    // bring the limit back.
    column.setCards(boardViewCards(QuorvelFile::Section::done, 20));
    EXPECT_EQ(column.shownCount(), 20) << "once asked, the column keeps showing all";

    // A Next column never holds back, and an empty column says so.
    BoardColumnFixture next(QuorvelFile::Section::next);
    next.column->setCards(boardViewCards(QuorvelFile::Section::next, 13));
    EXPECT_EQ(next.column->shownCount(), 13);
    EXPECT_FALSE(next.column->emptyLabel()->isVisibleTo(next.column.get()));
    next.column->setCards({});
    EXPECT_TRUE(next.column->emptyLabel()->isVisibleTo(next.column.get()));
    EXPECT_EQ(next.column->emptyLabel()->text(), "No tasks");
    EXPECT_GE(next.column->emptyLabel()->height(), 60);
    EXPECT_EQ(next.column->countLabel()->text(), "0");
    EXPECT_TRUE(next.liveViews().isEmpty());
}

// Widgets exist only for cards near the visible part, while the scroll area is sized for all of
// them. When the cards change, a widget is matched to its card by id and reused. The list is far
// longer than a screen, so a column that built every widget would fail the bounds.
TEST(BoardColumn, KeepsCardWidgetsNearTheViewportOnlyAndByIdAcrossChanges)
{
    BoardColumnFixture board(QuorvelFile::Section::next);
    BoardColumn &column = *board.column;
    QList<BoardCard> cards = boardViewCards(QuorvelFile::Section::next, 2000);
    column.setCards(cards);
    column.flush();

    QScrollArea *scroll = column.scrollArea();
    // The bounds below are measured in viewport heights, so they mean something only if the layout
    // has given the viewport a real size.
    ASSERT_GT(scroll->viewport()->height(), 100);
    // The views that exist are those within a screen of the visible part.
    const auto checkBounded = [&](const char *when) {
        const QList<BoardCardView *> live = board.liveViews();
        const int scrolled = scroll->verticalScrollBar()->value();
        const int viewport = scroll->viewport()->height();
        EXPECT_FALSE(live.isEmpty()) << when;
        EXPECT_LT(live.size(), 100) << when;
        // The widget tree and the map by id must agree. A widget dropped from the map but not
        // deleted would show up as a difference here.
        EXPECT_EQ(live.size(), column.cardViews().size()) << when;
        for (const BoardCardView *view : live) {
            // With a viewport of 500 scrolled to 10000, a widget must end below 9499 and start
            // above 11000: one screen before the visible part, the part itself and one screen
            // after it.
            EXPECT_GT(view->geometry().bottom(), scrolled - viewport - 1) << when;
            EXPECT_LT(view->geometry().top(), scrolled + 2 * viewport) << when;
        }
        // The card at the top of the visible part has its widget.
        const QWidget *top = scroll->widget()->childAt(10, scrolled + 1);
        EXPECT_TRUE(qobject_cast<const BoardCardView *>(top)) << when;
    };
    checkBounded("at the top");
    EXPECT_TRUE(column.cardViews().contains(cards.first().id()));
    // At more than 20 pixels a card, 2000 cards need over 40000. The content must have this height
    // although most cards have no widget, or the scroll bar could not reach them.
    EXPECT_GT(scroll->widget()->height(), 2000 * 20) << "every card has its place";

    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
    checkBounded("in the middle");
    EXPECT_FALSE(column.cardViews().contains(cards.first().id()));

    // A change: three cards go, one comes, one gets a new face. The others keep their widget.
    const QHash<QString, BoardCardView *> before = column.cardViews();
    const QList<QString> shownIDs = before.keys();
    ASSERT_GE(shownIDs.size(), 10);
    // A QHash returns its keys in no useful order, so the shown ids are mapped back to their
    // positions in `cards` and sorted to find the middle of the shown range.
    QHash<QString, qsizetype> position;
    for (qsizetype i = 0; i < cards.size(); ++i)
        position.insert(cards[i].id(), i);
    QList<qsizetype> shown;
    for (const QString &id : shownIDs)
        shown.append(position.value(id));
    std::sort(shown.begin(), shown.end());
    // The middle is chosen so that the cards around it have widgets too. At least ten are shown,
    // so the two before it and the one after it lie well inside the range.
    const qsizetype middle = shown[shown.size() / 2];
    const QString gone = cards[middle].id();
    const QString renamed = cards[middle + 1].id();
    // Edited before the removals, while middle + 1 still is the position of this card.
    cards[middle + 1].item.text = QStringLiteral("a new text");
    // Removed from the highest index down, so the lower ones stay valid. With middle at 1000, the
    // cards at 1000, 999 and 998 go, the new one is inserted at 998, and the renamed card moves
    // from 1001 to 999.
    cards.removeAt(middle);
    cards.removeAt(middle - 1);
    cards.removeAt(middle - 2);
    QList<BoardCard> added = boardViewCards(QuorvelFile::Section::next, 1, 5000);
    cards.insert(middle - 2, added.first());
    column.setCards(cards);

    const QHash<QString, BoardCardView *> after = column.cardViews();
    EXPECT_FALSE(after.contains(gone));
    EXPECT_TRUE(after.contains(added.first().id()));
    ASSERT_TRUE(after.contains(renamed));
    // The same pointer with a new text: the id does not depend on the text, and the widget is
    // updated in place instead of being replaced.
    EXPECT_EQ(after.value(renamed), before.value(renamed));
    EXPECT_EQ(after.value(renamed)->card().item.text, "a new text");
    int kept = 0;
    for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
        if (after.contains(it.key())) {
            EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
            ++kept;
        }
    }
    // The three removed cards may have had widgets, which cannot be kept. The other three allow
    // for cards at the edge of the range, as everything below the change moves up by two places.
    EXPECT_GE(kept, before.size() - 6);
    // 2000 cards less three, plus one.
    EXPECT_EQ(column.countLabel()->text(), "1998");
    checkBounded("after the change");

    // Taller and shorter: the widgets follow the viewport.
    board.column->resize(300, 1200);
    QApplication::processEvents();
    column.flush();
    checkBounded("taller");
}

namespace {

// Projects in temporary folders, each with a QUORVEL.md (or none) scanned into the insights
// store, and the Board shown in a window of its own.
struct BoardViewFixture {
    AppStateFixture app;
    // Owned by `app`, so this pointer dangles once app.state is reset and has to be set again from
    // make().
    AppState *state = nullptr;
    std::unique_ptr<BoardView> view;

    BoardViewFixture() { state = &app.make(); }

    QUuid addProject(const QString &name, const std::optional<QByteArray> &file,
                     ProjectStatus status = ProjectStatus::active)
    {
        // An empty name cannot name a folder, so the folder gets a substitute while the project
        // itself stays nameless. That is how a test gets an "Untitled Project".
        const QString folderName = name.isEmpty() ? QStringLiteral("unnamed") : name;
        const QString folder = app.data.mkdir(folderName);
        const QUuid id = app.library->addProject(folder).projectID;
        app.library->updateProject(id, [&](Project &project) {
            project.name = name;
            project.status = status;
        });
        if (file)
            app.data.write(folderName + "/QUORVEL.md", *file);
        // The file is written before the scan, and the scan has finished before this returns, so a
        // board shown afterwards finds the project's insights in place.
        EXPECT_TRUE(finish(state->scanInsights(*app.library->project(id), true)));
        return id;
    }
    BoardView &show()
    {
        view = std::make_unique<BoardView>(*state);
        view->resize(1200, 800);
        view->show();
        settle();
        return *view;
    }
    void settle() const
    {
        // Pending events come first, since they can bring the page new work, and flush() then runs
        // on the page. There may be no view yet, as show() is what creates it.
        QApplication::processEvents();
        if (view)
            view->flush();
    }
    QStringList pickerEntries() const
    {
        QStringList entries;
        // The divider counts as an item with an empty text. Projects therefore start at index 2,
        // after "All Projects" and the divider.
        for (int index = 0; index < view->projectPicker()->count(); ++index)
            entries.append(view->projectPicker()->itemText(index));
        return entries;
    }
    // `column` is the position on the board: 0 is Next, 1 Now, 2 Blocked and 3 Done. The index is
    // valid only while the columns exist, not on the empty state or the Scheduled page.
    QStringList columnTexts(int column) const { return boardViewTexts(view->columns().at(column)->cards()); }
};

} // namespace

// Neither project can give a card: one is archived although it has a task, the other has no file.
// The empty state then takes the place of the columns, and choosing the Scheduled page replaces it
// in turn.
TEST(BoardView, WithoutTasksShowsTheEmptyStateAndTheScheduledPageStillShows)
{
    BoardViewFixture board;
    board.addProject("Old", boardViewFile({"task"}), ProjectStatus::archived);
    board.addProject("Plain", std::nullopt);
    BoardView &view = board.show();

    ASSERT_TRUE(view.emptyState());
    EXPECT_TRUE(view.emptyState()->isVisibleTo(&view));
    EXPECT_TRUE(view.columns().isEmpty());
    EXPECT_EQ(board.pickerEntries(), (QStringList {"All Projects", ""})) << "the divider only";
    EXPECT_EQ(view.subtitleLabel()->text(), "Tasks from each project’s QUORVEL.md. Drag a card to move it.");
    const QList<QLabel *> labels = view.emptyState()->findChildren<QLabel *>();
    QStringList texts;
    for (const QLabel *label : labels)
        texts.append(label->text());
    EXPECT_TRUE(texts.contains("No tasks yet"));
    EXPECT_TRUE(texts.contains("Projects with a QUORVEL.md show their tasks here. Open a project and choose Set "
                               "Up with Claude to add one."));

    view.pagePicker()->segmentButton(1)->click();
    board.settle();
    EXPECT_EQ(board.state->boardPage(), BoardPage::scheduled);
    ASSERT_TRUE(view.scheduledPage());
    EXPECT_TRUE(view.scheduledPage()->isVisibleTo(&view));
    EXPECT_FALSE(view.emptyState());
    EXPECT_EQ(view.subtitleLabel()->text(),
              "Smart Schedule’s tasks. Each one runs in a new terminal of its project.");
}

TEST(BoardView, ColumnsPickerAndFilterFollowTheEntries)
{
    BoardViewFixture board;
    const QUuid p = board.addProject("P", boardViewFile({"p next"}, {"p done"}));
    board.addProject("", boardViewFile({"untitled next"}), ProjectStatus::paused);
    board.addProject("Q", boardViewFile({"q next"}), ProjectStatus::planning);
    BoardView &view = board.show();

    ASSERT_EQ(view.columns().size(), 4);
    QStringList titles;
    for (const BoardColumn *column : view.columns())
        titles.append(column->titleLabel()->text());
    // The board starts with Next, whereas the file made by boardViewFile() lists Now first.
    EXPECT_EQ(titles, (QStringList {"Next", "Now", "Blocked", "Done"}));
    EXPECT_EQ(board.pickerEntries(), (QStringList {"All Projects", "", "P", "Q", "Untitled Project"}));
    // The untitled project was added second but is paused, so it sorts behind Q, which is
    // planning.
    EXPECT_EQ(board.columnTexts(0), (QStringList {"p next", "q next", "untitled next"}));

    // Choosing P narrows every column; the Scheduled page gets the same filter.
    QComboBox *picker = view.projectPicker();
    // setCurrentIndex() does not emit activated(), which QComboBox keeps for choices made by the
    // user, so the signal is sent by hand. Index 2 is P.
    picker->setCurrentIndex(2);
    emit picker->activated(2);
    EXPECT_EQ(view.projectFilter(), std::optional<QUuid>(p));
    EXPECT_EQ(board.columnTexts(0), QStringList {"p next"});
    EXPECT_EQ(board.columnTexts(3), QStringList {"p done"});

    // Another project leaving keeps the filter; P leaving returns to All Projects.
    const QUuid q = view.entries().at(1).project.id;
    board.app.library->updateProject(q, [](Project &project) { project.status = ProjectStatus::archived; });
    board.settle();
    EXPECT_EQ(view.projectFilter(), std::optional<QUuid>(p));
    EXPECT_EQ(board.pickerEntries(), (QStringList {"All Projects", "", "P", "Untitled Project"}));
    EXPECT_EQ(picker->currentIndex(), 2);

    board.app.library->updateProject(p, [](Project &project) { project.status = ProjectStatus::archived; });
    board.settle();
    // Had the filter stayed on the archived P, no entry would match it and the page would be blank
    // although another project still has a task.
    EXPECT_FALSE(view.projectFilter().has_value());
    EXPECT_EQ(picker->currentIndex(), 0);
    EXPECT_EQ(board.columnTexts(0), QStringList {"untitled next"});
}

TEST(BoardView, OpensOnThePageLastChosen)
{
    BoardViewFixture board;
    board.addProject("P", boardViewFile({"task"}));
    BoardView &view = board.show();
    EXPECT_EQ(view.pagePicker()->currentIndex(), 0);
    ASSERT_EQ(view.columns().size(), 4);

    view.pagePicker()->segmentButton(1)->click();
    board.settle();
    EXPECT_EQ(board.app.settings->stringValue("board.page").value_or(QString()), "scheduled");
    EXPECT_TRUE(view.columns().isEmpty());

    // A new launch reads the setting.
    board.view.reset();
    board.app.state.reset();
    board.state = &board.app.make();
    BoardView &again = board.show();
    EXPECT_EQ(again.pagePicker()->currentIndex(), 1);
    EXPECT_TRUE(again.scheduledPage());

    // The new state's insights come from the page's own scan pass.
    ASSERT_TRUE(waitUntil([&] { return !again.scanPass().isRunning(); }));
    again.pagePicker()->segmentButton(0)->click();
    board.settle();
    EXPECT_EQ(board.app.settings->stringValue("board.page").value_or(QString()), "tasks");
    ASSERT_EQ(again.columns().size(), 4);
    EXPECT_FALSE(again.columns().at(3)->showsAll()) << "the columns are made anew";
}

// passes() counts the scan passes started: one on showing, one for the refresh, none for a refresh
// while hidden, and one more on showing again, three in all. Hiding also ends a running pass.
TEST(BoardView, ScansWhileShownAndAgainOnARefresh)
{
    BoardViewFixture board;
    board.addProject("P", boardViewFile({"task"}));
    BoardView &view = board.show();
    EXPECT_EQ(view.scanPass().passes(), 1);
    board.state->refreshFromMenu();
    board.settle();
    EXPECT_EQ(view.scanPass().passes(), 2) << "the refresh generation is part of the key";
    view.hide();
    EXPECT_FALSE(view.scanPass().isRunning());
    board.state->refreshFromMenu();
    EXPECT_EQ(view.scanPass().passes(), 2) << "a hidden page follows nothing";
    view.show();
    EXPECT_EQ(view.scanPass().passes(), 3);
}

TEST(BoardView, RedrawsFromTheFileAfterADrop)
{
    BoardViewFixture board;
    const QUuid p = board.addProject("P", boardViewFile({"a", "b"}, {"old"}));
    BoardView &view = board.show();
    ASSERT_EQ(view.columns().size(), 4);
    BoardColumn *done = view.columns().at(3);
    EXPECT_TRUE(done->drop({BoardDrag {p, "next", "a"}.dragText()}, std::nullopt));
    // drop() only reports that the drop was taken; the cards change after the file was written and
    // read again, so the test keeps settling the page until they match. "a" is shown above "old"
    // because Done runs latest first.
    EXPECT_TRUE(waitUntil([&] {
        board.settle();
        return board.columnTexts(3) == QStringList {"a", "old"};
    }));
    EXPECT_EQ(board.columnTexts(0), QStringList {"b"});
    // The same column object takes the new cards. Only a switch between the pages makes the
    // columns anew.
    EXPECT_EQ(view.columns().at(3), done) << "the columns stay";
    EXPECT_EQ(done->countLabel()->text(), "2");
}
