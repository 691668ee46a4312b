// The Ideas page offscreen over an AppState with an in-memory library: capturing ideas,
// editing the inbox in place, starting an idea as a project, the Idea-status projects and
// Claude's section.
#include "../App/AppStateFixture.h"

#include "Quorvel/Advice/ClaudeAdviceStore.h"
#include "Quorvel/Ideas/ClaudeAnswersSections.h"
#include "Quorvel/Ideas/IdeasView.h"
#include "Quorvel/Ideas/InboxIdeaRow.h"
#include "Quorvel/Ideas/ProjectIdeaRow.h"
#include "Quorvel/Ideas/RemoveButton.h"
#include "Quorvel/Main/GrowingTextEdit.h"
#include "Quorvel/Main/ProjectRow.h"

#include "QuorvelCore/Text/Formatting.h"

#include "support/HeldClaudeRunner.h"
#include "support/QStringPrinter.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

using namespace quorvel;
using quorvel::test::AppStateFixture;

using quorvel::test::HeldClaudeRunner;

namespace {

// Claude's ideas as the answers file beside the library keeps them.
QByteArray answersFile(const char *ideas)
{
    // The text passed in goes between the list's brackets as it is, so it must be comma-separated
    // JSON objects, or "" for an answer without ideas. Starting from a QByteArray makes each +
    // join bytes instead of adding pointers. ClaudesSectionShowsTheStoredAnswer repeats this
    // askedAt as a QDateTime, so change both together.
    return QByteArray(R"({"ideas": {"askedAt": "2026-03-04T07:12:33Z", "ideas": [)") + ideas + "]}}";
}

// An Ideas page shown in a window of its own over a library without a file.
struct IdeasFixture : AppStateFixture {
    test::TempDir folders;
    // Shared with the ClaudeCLI that makeStore() builds. The fixture keeps its own handle so that
    // a test, or the destructor, can release the process the request waits for.
    std::shared_ptr<HeldClaudeRunner> runner = std::make_shared<HeldClaudeRunner>();
    std::unique_ptr<ClaudeAdviceStore> store;
    std::unique_ptr<IdeasView> page;

    IdeasFixture() : AppStateFixture(false) {}

    ~IdeasFixture()
    {
        // A request still waiting ends before the store goes.
        ProcessResult notFound;
        // Exit code 1 stands for a login shell that did not find Claude Code, the same answer the
        // failing-request test gives.
        notFound.exitCode = 1;
        runner->release(notFound);
        QDeadlineTimer deadline(20000);
        // Waiting with qWait keeps the event loop turning, which the store needs to see its
        // request end. The deadline turns a stuck request into a 20 second delay instead of a
        // hang. The store is null in tests that never called makeStore().
        while (store && !store->running().isEmpty() && !deadline.hasExpired())
            QTest::qWait(20);
        // The page was built on *state, so it goes first. The state belongs to the base and would
        // otherwise outlive this struct's members, the store among them, although the base was
        // given the store's address.
        page.reset();
        state.reset();
    }

    // An advice store that loads `answers` as its file and finds Claude Code nowhere: the
    // login shell that looks for it waits for `runner`. Before make().
    ClaudeAdviceStore &makeStore(const QByteArray &answers)
    {
        store = std::make_unique<ClaudeAdviceStore>(
            data.write("claude-answers.json", answers),
            ClaudeCLI(runner, data.mkdir("home"), [](const QString &) { return false; }));
        // Only the address is handed over; `store` remains the owner.
        advice = store.get();
        return *store;
    }

    IdeasView &show()
    {
        // Tests that fill the library, set a clock or read the state before the page exists call
        // make() themselves; the others get their state here.
        if (!state)
            make();
        page = std::make_unique<IdeasView>(*state);
        page->resize(700, 900);
        page->show();
        // Qt reports a focus widget only inside the active window, so the tests' focusWidget()
        // checks depend on this call.
        QApplication::setActiveWindow(page.get());
        settle();
        return *page;
    }

    void settle() const
    {
        // Posted events are delivered first, then the page is flushed, so that what the library
        // changed can be read from the page. Call it between a change and the checks on rows,
        // labels or counts. Without a page it only runs the events.
        QApplication::processEvents();
        if (page)
            page->flush();
    }

    QStringList inboxTitles() const
    {
        // Keeps the library's order, in which a newly added idea comes first.
        QStringList titles;
        for (const InboxIdea &idea : library->inbox())
            titles.append(idea.title);
        return titles;
    }
};

TEST(IdeasView, CapturingAnIdeaWithReturnOrCtrlReturn)
{
    IdeasFixture fixture;
    IdeasView &page = fixture.show();
    EXPECT_EQ(page.subtitle()->text(), "0 ideas");
    EXPECT_TRUE(page.emptyInboxLabel()->isVisible());
    EXPECT_TRUE(page.noIdeaProjectsLabel()->isVisible());
    EXPECT_TRUE(page.claudeSection()->showsIntroduction());
    EXPECT_EQ(QApplication::focusWidget(), page.titleField()) << "the title field has the focus when shown";

    // Return adds the title as trimmed by the library, with the notes.
    QTest::keyClicks(page.titleField(), "  Garden planner \t");
    page.notesField()->setPlainText("For the allotment");
    QTest::keyClick(page.titleField(), Qt::Key_Return);
    fixture.settle();
    ASSERT_EQ(fixture.library->inbox().size(), 1);
    EXPECT_EQ(fixture.library->inbox().first().title, "Garden planner");
    EXPECT_EQ(fixture.library->inbox().first().details, "For the allotment");
    EXPECT_TRUE(page.titleField()->text().isEmpty());
    EXPECT_TRUE(page.notesField()->toPlainText().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), page.titleField());
    // The word after the number does not change, so a single idea reads "1 ideas".
    EXPECT_EQ(page.subtitle()->text(), "1 ideas");
    EXPECT_FALSE(page.emptyInboxLabel()->isVisible());

    // Ctrl+Return adds from the notes field too; the new idea comes first.
    QTest::keyClicks(page.titleField(), "Recipe box");
    page.notesField()->setFocus();
    QTest::keyClicks(page.notesField(), "cards");
    QTest::keyClick(page.notesField(), Qt::Key_Return, Qt::ControlModifier);
    fixture.settle();
    EXPECT_EQ(fixture.inboxTitles(), (QStringList {"Recipe box", "Garden planner"}));
    EXPECT_EQ(fixture.library->inbox().first().details, "cards");
    // The key was pressed in the notes field, yet the focus goes back to the title, ready for the
    // next idea.
    EXPECT_EQ(QApplication::focusWidget(), page.titleField());
    ASSERT_EQ(page.inboxRows().size(), 2);
    EXPECT_EQ(page.inboxRows().first()->titleField()->text(), "Recipe box");
}

TEST(IdeasView, ABlankTitleAddsNothing)
{
    IdeasFixture fixture;
    IdeasView &page = fixture.show();
    EXPECT_FALSE(page.addButton()->isEnabled());
    QTest::keyClicks(page.titleField(), " \t ");
    page.notesField()->setPlainText("notes");
    EXPECT_FALSE(page.addButton()->isEnabled()) << "spaces and tabs are no title";

    // The disabled button's key does nothing and keeps the form.
    QTest::keyClick(page.titleField(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(page.notesField()->toPlainText(), "notes");
    // Return is not guarded: it adds nothing but empties both fields.
    QTest::keyClick(page.titleField(), Qt::Key_Return);
    fixture.settle();
    EXPECT_TRUE(fixture.library->inbox().isEmpty());
    EXPECT_TRUE(page.titleField()->text().isEmpty());
    EXPECT_TRUE(page.notesField()->toPlainText().isEmpty());

    // A line break is a title the button accepts; the library refuses it silently.
    page.titleField()->setText("x");
    EXPECT_TRUE(page.addButton()->isEnabled());
}

TEST(IdeasView, InboxRowsWriteEachKeystrokeAndKeepTheCursorAcrossUpdates)
{
    IdeasFixture fixture;
    fixture.make();
    // Both ideas exist before the page does, so their rows come from building it. The ideas added
    // further down reach the page as updates instead.
    fixture.library->addInboxIdea("Older", "first notes");
    fixture.library->addInboxIdea("Tide clock", "");
    IdeasView &page = fixture.show();
    ASSERT_EQ(page.inboxRows().size(), 2);
    // This pointer is used across several updates and compared with the page's row later. If the
    // page rebuilt its rows on each change, the pointer would dangle and the user would lose the
    // cursor.
    InboxIdeaRow *row = page.inboxRows().first();
    EXPECT_EQ(row->titleField()->text(), "Tide clock");

    // Typing in the middle of the title writes each keystroke and keeps the cursor.
    QLineEdit *title = row->titleField();
    title->setFocus();
    // Position 4 is just after "Tide". Typing "al" there gives "Tideal clock" and moves the cursor
    // to 4 + 2 = 6.
    title->setCursorPosition(4);
    QTest::keyClicks(title, "al");
    // Read before settle(), so this also shows that the keystroke reaches the library at once and
    // not with the page's next update.
    EXPECT_EQ(fixture.library->inbox().first().title, "Tideal clock");
    fixture.settle();
    EXPECT_EQ(title->cursorPosition(), 6);

    // Updates of the library (a new idea, another field) leave the edited field alone.
    fixture.library->addInboxIdea("Newest", "");
    // The idea is addressed by its identifier because "Newest" has just taken index 0 and pushed
    // this one to index 1.
    fixture.library->updateInboxIdea(row->ideaID(), [](InboxIdea &idea) { idea.details = "moon phases"; });
    fixture.settle();
    ASSERT_EQ(page.inboxRows().size(), 3);
    EXPECT_EQ(page.inboxRows().at(1), row) << "the row is kept by the idea's identifier";
    EXPECT_EQ(QApplication::focusWidget(), title);
    EXPECT_EQ(title->cursorPosition(), 6);
    EXPECT_EQ(row->notesField()->toPlainText(), "moon phases");
    // The cursor is still at 6, so the mark lands after "Tideal". Had an update reset the text,
    // the cursor would have moved and the mark would appear elsewhere.
    QTest::keyClicks(title, "!");
    EXPECT_EQ(fixture.library->inbox().at(1).title, "Tideal! clock");

    // An emptied title is stored empty and shows the placeholder.
    title->selectAll();
    QTest::keyClick(title, Qt::Key_Delete);
    // Editing in place may leave a title empty, unlike the capture form, which adds nothing for a
    // blank one. The idea stays in the inbox, as the "" in the list of titles below shows.
    EXPECT_EQ(fixture.library->inbox().at(1).title, "");
    EXPECT_EQ(title->placeholderText(), "Untitled idea");

    // Notes are written untrimmed.
    InboxIdeaRow *older = page.inboxRows().last();
    older->notesField()->setFocus();
    older->notesField()->moveCursor(QTextCursor::End);
    QTest::keyClicks(older->notesField(), " ");
    EXPECT_EQ(fixture.library->inbox().last().details, "first notes ");

    // Deleting asks nothing; the count drops.
    EXPECT_EQ(page.subtitle()->text(), "3 ideas");
    older->removeButton()->click();
    fixture.settle();
    // The row leaves the page along with its idea, so `older` is not used again from here on.
    EXPECT_EQ(fixture.inboxTitles(), (QStringList {"Newest", ""}));
    EXPECT_EQ(page.inboxRows().size(), 2);
    EXPECT_EQ(page.subtitle()->text(), "2 ideas");
}

TEST(IdeasView, NotesTheFieldShowsDifferentlyAreKeptUntilTheUserEditsThem)
{
    IdeasFixture fixture;
    fixture.make();
    // A no-break space, a line separator and a CRLF: Qt's text edits return these as a plain space
    // and plain line feeds. A row that wrote its field's text back after merely loading it would
    // therefore change the stored notes.
    const QString notes = QString::fromUtf8("two\u00A0words\u2028next line\r\nlast");
    fixture.library->addInboxIdea("Odd spaces", notes);
    IdeasView &page = fixture.show();
    ASSERT_EQ(page.inboxRows().size(), 1);
    fixture.library->addInboxIdea("Another", "");
    // Changing the title sends this row an update while its notes stay the same, which is the
    // moment an unwanted write-back would happen.
    fixture.library->updateInboxIdea(page.inboxRows().first()->ideaID(), [](InboxIdea &idea) { idea.title = "Changed"; });
    fixture.settle();
    ASSERT_EQ(page.inboxRows().size(), 2);
    // "Another" was added later and comes first, so the idea with the odd characters is now the
    // last one.
    EXPECT_EQ(fixture.library->inbox().last().details, notes);

    // The user's own edit writes what the field shows.
    InboxIdeaRow *row = page.inboxRows().last();
    row->notesField()->setFocus();
    row->notesField()->moveCursor(QTextCursor::End);
    QTest::keyClicks(row->notesField(), "!");
    // Compared with the field and not with `notes` plus "!", because after a real edit the
    // converted spaces and line breaks are what is stored.
    EXPECT_EQ(fixture.library->inbox().last().details, row->notesField()->toPlainText());
    EXPECT_TRUE(fixture.library->inbox().last().details.endsWith("last!"));
}

TEST(IdeasView, AGoneIdeasRowReadsItsOwnCopyAndWritesNothing)
{
    IdeasFixture fixture;
    fixture.make();
    fixture.library->addInboxIdea("Kite", "red");
    // A copy, not a reference, since the idea is about to be removed from the list it comes from.
    // The row is built without a page, so nothing takes it away when its idea goes.
    const InboxIdea idea = fixture.library->inbox().first();
    InboxIdeaRow row(idea, *fixture.state);
    fixture.library->removeInboxIdea(idea.id);
    EXPECT_EQ(row.field(InboxIdeaRow::Field::title), "Kite");
    EXPECT_EQ(row.field(InboxIdeaRow::Field::details), "red");
    // Writing to a missing idea must not bring it back, so the inbox has to stay empty.
    row.setField(InboxIdeaRow::Field::title, "Kites");
    EXPECT_TRUE(fixture.library->inbox().isEmpty());
}

TEST(IdeasView, StartProjectPicksAFolderForTheIdea)
{
    IdeasFixture fixture;
    AppState &state = fixture.make();
    fixture.library->addInboxIdea("Bird feeder cam", "Watch the feeder");
    const QUuid ideaID = fixture.library->inbox().first().id;
    const QString taken = fixture.folders.mkdir("taken");
    const QUuid existing = fixture.library->addProject(taken).projectID;
    fixture.library->updateProject(existing, [](Project &p) { p.name = "Taken"; });
    QList<FolderPurpose> asked;
    QString answer;
    // Stands in for the folder dialog and answers before it returns. An empty `answer` plays the
    // cancel: `chosen` is then not called at all. Both variables are captured by reference, so the
    // test steers the next click by assigning `answer`.
    state.setFolderChooser([&](const FolderPurpose &purpose, std::function<void(const QString &)> chosen) {
        asked.append(purpose);
        if (!answer.isEmpty())
            chosen(answer);
    });
    IdeasView &page = fixture.show();

    // A cancel changes nothing.
    page.inboxRows().first()->startButton()->click();
    EXPECT_EQ(asked, QList<FolderPurpose> {FolderPurpose::startFromInboxIdea(ideaID)});
    EXPECT_EQ(fixture.library->inbox().size(), 1);

    // A folder already in the library selects its project and keeps the idea.
    answer = taken;
    // The cancel left the idea and its row in place, so the same button can be pressed again, now
    // with the folder of the project "Taken".
    page.inboxRows().first()->startButton()->click();
    ASSERT_TRUE(state.alert());
    EXPECT_EQ(state.alert()->title, u"This folder is already in Quorvel."_qs);
    // Only the ending is compared, the part that tells the user the idea was not lost; the start
    // of the message may change without failing this test.
    EXPECT_TRUE(state.alert()->message.endsWith(
        u" Your idea is still in Ideas — choose a different folder to start it."_qs));
    EXPECT_EQ(state.selection(), SidebarItem::project(existing));
    EXPECT_EQ(fixture.library->inbox().size(), 1);

    // A new folder becomes a planning project named after the idea; the idea leaves.
    state.setAlert(std::nullopt);
    // The alert was cleared just before, so finding none at the end proves that this start raised
    // none of its own.
    answer = fixture.folders.mkdir("feeder");
    page.inboxRows().first()->startButton()->click();
    fixture.settle();
    const std::optional<ProjectLibrary::FolderOwner> owner = fixture.library->ownerOfFolder(answer);
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner->project.name, "Bird feeder cam");
    EXPECT_EQ(owner->project.summary, "Watch the feeder");
    EXPECT_EQ(owner->project.status, ProjectStatus::planning);
    EXPECT_EQ(state.selection(), SidebarItem::project(owner->project.id));
    EXPECT_EQ(state.alert(), std::nullopt);
    EXPECT_TRUE(page.inboxRows().isEmpty());
    EXPECT_TRUE(page.ideaProjectButtons().isEmpty()) << "a planning project is no Idea-status project";
}

TEST(IdeasView, IdeaStatusProjectsFollowTheLibraryAndOpenTheirWorkspace)
{
    IdeasFixture fixture;
    AppState &state = fixture.make();
    // Adding takes only a folder, so name and status are set in a second step. The folder is named
    // after the project, so each name may be used once per test.
    const auto addProject = [&](const QString &name, ProjectStatus status) {
        const QUuid id = fixture.library->addProject(fixture.folders.mkdir(name)).projectID;
        fixture.library->updateProject(id, [&](Project &p) {
            p.name = name;
            p.status = status;
        });
        return id;
    };
    const QUuid first = addProject("Lantern", ProjectStatus::idea);
    addProject("Busy", ProjectStatus::active);
    const QUuid third = addProject("Seedling", ProjectStatus::planning);
    IdeasView &page = fixture.show();
    const auto names = [&page] {
        QStringList shown;
        for (QPushButton *button : page.ideaProjectButtons())
            shown.append(button->findChild<ProjectRow *>()->model().name);
        return shown;
    };
    EXPECT_EQ(names(), QStringList {"Lantern"});
    EXPECT_EQ(page.subtitle()->text(), "1 ideas");
    EXPECT_FALSE(page.noIdeaProjectsLabel()->isVisible());

    // A status changed elsewhere shows at once, in library order.
    fixture.library->updateProject(third, [](Project &p) { p.status = ProjectStatus::idea; });
    fixture.settle();
    // "Busy" lies between the two in the library but is active, so it is skipped. "Seedling"
    // follows "Lantern" because it was added later, not because its status changed last.
    EXPECT_EQ(names(), (QStringList {"Lantern", "Seedling"}));
    EXPECT_EQ(page.subtitle()->text(), "2 ideas");

    QPushButton *lantern = page.ideaProjectButtons().first();
    EXPECT_EQ(lantern->toolTip(), "Open this project");
    QTest::mouseClick(lantern, Qt::LeftButton, {}, QPoint(20, lantern->height() / 2));
    EXPECT_EQ(state.selection(), SidebarItem::project(first));
}

TEST(IdeasView, AClaudeIdeaIsSavedWhenAnInboxTitleMatchesItsTrimmedName)
{
    // Builds the ideas directly instead of adding them to a library, which would trim the titles.
    // The case with a leading space needs its title exactly as written.
    const auto inbox = [](std::initializer_list<const char16_t *> titles) {
        QList<InboxIdea> ideas;
        for (const char16_t *title : titles)
            ideas.append(InboxIdea {QUuid::createUuid(), QString::fromUtf16(title), {}, {}});
        return ideas;
    };
    // Blanks are trimmed from Claude's name only, so the inbox title " Tide Clock" does not match.
    // Case is ignored, and an accented letter equals its letter plus combining accent. The whole
    // title has to match: neither "Tide Clocks" nor "Clock" is enough.
    const struct {
        const char16_t *name;
        QList<InboxIdea> inbox;
        bool saved;
    } cases[] = {
        {u"Tide Clock", inbox({u"tide clock"}), true},
        {u"  Tide Clock\n", inbox({u"Tide Clock"}), true},
        {u"\tTide Clock \u2028", inbox({u"TIDE CLOCK"}), true},
        {u"Caf\u00e9 finder", inbox({u"CAFE\u0301 FINDER"}), true},
        {u"Tide Clock", inbox({u"Tide Clocks", u"Clock"}), false},
        {u"Tide Clock", inbox({u" Tide Clock"}), false},
        {u"Tide Clock", inbox({}), false},
    };
    for (const auto &c : cases) {
        const ClaudeAdvice::ProjectIdea idea {QString::fromUtf16(c.name), "d", "w"};
        EXPECT_EQ(ProjectIdeaRow::isSaved(idea, c.inbox), c.saved) << QString::fromUtf16(c.name).toStdString();
    }
}

TEST(IdeasView, AddingAClaudeIdeaTurnsItsRowIntoSaved)
{
    IdeasFixture fixture;
    fixture.make();
    ProjectIdeaRow row({" Star map\n", "Charts the sky.", "You like astronomy."}, *fixture.library);
    row.show();
    const QList<QLabel *> labels = row.findChildren<QLabel *>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel *label) { return label->text() == "Star map"; }))
        << "the blanks around Claude's name are not shown";
    EXPECT_TRUE(row.addButton()->isVisible());
    EXPECT_FALSE(row.savedLabel()->isVisible());
    row.addButton()->click();
    ASSERT_EQ(fixture.library->inbox().size(), 1);
    EXPECT_EQ(fixture.library->inbox().first().title, "Star map");
    // Description and reason become the notes, with an empty line between them.
    EXPECT_EQ(fixture.library->inbox().first().details, "Charts the sky.\n\nYou like astronomy.");
    EXPECT_FALSE(row.addButton()->isVisible()) << "a second click would add a copy";
    EXPECT_TRUE(row.savedLabel()->isVisible());

    // Renaming the inbox idea brings the button back.
    fixture.library->updateInboxIdea(fixture.library->inbox().first().id, [](InboxIdea &i) { i.title = "Sky"; });
    // The row looks for its name among the inbox titles and remembers no identifier. With the only
    // idea now called "Sky", nothing matches "Star map" and it can be added again. No settle() is
    // needed, as the row follows the library directly.
    EXPECT_TRUE(row.addButton()->isVisible());

    // An override in Claude's text shows as a mark and cannot turn the words around; what
    // is saved keeps Claude's characters.
    const QString spoofed = QString::fromUtf8("Tide \u202Eevil\u202C");
    // The label shows each control character as its code in angle brackets and wraps the whole
    // name in U+2068 and U+2069, which keep its direction from affecting the text around it.
    ProjectIdeaRow shown({spoofed, "Charts the sea.", "Why not."}, *fixture.library);
    const QList<QLabel *> texts = shown.findChildren<QLabel *>();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](QLabel *label) {
        return label->text() == QString::fromUtf8("\u2068Tide \u27E8U+202E\u27E9evil\u27E8U+202C\u27E9\u2069");
    }));
    shown.addButton()->click();
    EXPECT_EQ(fixture.library->inbox().first().title, spoofed);
}

TEST(IdeasView, BeforeAnyAnswerClaudesSectionIntroducesTheAskClaudeMenu)
{
    IdeasFixture fixture;
    IdeasView &page = fixture.show();
    ClaudeAnswersSections &section = *page.claudeSection();
    EXPECT_TRUE(section.showsIntroduction());
    const QLabel *introduction = section.findChild<QLabel *>("ideasIntroduction");
    ASSERT_TRUE(introduction);
    EXPECT_TRUE(introduction->text().contains("<b>Ask Claude</b>"));
    // The emphasis has to arrive as tags; an asterisk here would mean that Markdown marks were
    // left in the text.
    EXPECT_FALSE(introduction->text().contains('*'));
    EXPECT_FALSE(section.askAgainButton());
    EXPECT_FALSE(section.rewordsTimes());

    QToolButton *ask = page.askClaudeButton();
    EXPECT_EQ(ask->text(), "Ask Claude");
    EXPECT_EQ(ask->toolTip(), "Ask Claude for new project ideas");
    EXPECT_TRUE(ask->isEnabled());
    // The menu is filled when it is about to open. Emitting the signal by hand fills it without
    // opening a popup.
    emit ask->menu()->aboutToShow();
    ASSERT_EQ(ask->menu()->actions().size(), 1) << "Smart Schedule is not offered here";
    EXPECT_EQ(ask->menu()->actions().first()->text(), "New Project Ideas");
    EXPECT_TRUE(ask->menu()->actions().first()->isEnabled());
    emit ask->menu()->aboutToShow();
    // Items appended to the old ones would make two here.
    EXPECT_EQ(ask->menu()->actions().size(), 1) << "the items are made anew at each opening";
}

TEST(IdeasView, ClaudesSectionShowsTheStoredAnswer)
{
    const QDateTime askedAt(QDate(2026, 3, 4), QTime(7, 12, 33), Qt::UTC);
    const struct {
        const char *name;
        QByteArray file;
        QStringList rows;
    } cases[] = {
        {"two ideas",
         answersFile(R"({"name": "Star map", "description": "Charts the sky.", "why": "Astronomy."},)"
                     R"({"name": "<b>Kite</b> log", "description": "d", "why": "w"})"),
         {"Star map", "<b>Kite</b> log"}},
        {"no ideas", answersFile(""), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        IdeasFixture fixture;
        // The store has to exist before make(), so it comes first. Each case gets a fixture of its
        // own and with it a fresh file, store and page.
        fixture.makeStore(c.file);
        AppState &state = fixture.make();
        // The clock captures `now` by reference, so assigning to it later moves the page's time.
        // It starts two minutes after the answer.
        QDateTime now = askedAt.addSecs(120);
        state.setClock([&now] { return now; });
        IdeasView &page = fixture.show();
        ClaudeAnswersSections &section = *page.claudeSection();
        EXPECT_FALSE(section.showsIntroduction());
        EXPECT_FALSE(section.problemLabel());
        EXPECT_FALSE(section.thinking());
        EXPECT_TRUE(section.askAgainButton());
        QStringList rows;
        for (ProjectIdeaRow *row : section.ideaRows())
            rows.append(row->idea().name);
        EXPECT_EQ(rows, c.rows);
        // An answer without ideas is still an answer: the section says there are none and does not
        // fall back to the introduction.
        EXPECT_EQ(section.noIdeasLabel() != nullptr, c.rows.isEmpty());

        // "Asked …" follows the clock, reworded once a minute while the page shows.
        ASSERT_TRUE(section.askedLabel());
        const QString shortlyAfter = section.askedLabel()->text();
        EXPECT_EQ(shortlyAfter, "Asked " + relativeDate(askedAt, now, QTimeZone::systemTimeZone()));
        EXPECT_TRUE(section.rewordsTimes());
        now = askedAt.addDays(1);
        // Called directly so that the test need not wait a minute for the timer. A day has passed
        // on the clock, so the wording must differ from the one after two minutes.
        section.reword();
        EXPECT_NE(section.askedLabel()->text(), shortlyAfter);
        EXPECT_EQ(section.askedLabel()->text(), "Asked " + relativeDate(askedAt, now, QTimeZone::systemTimeZone()));
        page.hide();
        EXPECT_FALSE(section.rewordsTimes()) << "no timer runs while the page is hidden";
    }
}

TEST(IdeasView, ClaudesSectionFollowsARequestThatFails)
{
    IdeasFixture fixture;
    // An earlier answer is loaded so that the test can see it hide during the request and come
    // back after the failure.
    ClaudeAdviceStore &store = fixture.makeStore(
        answersFile(R"({"name": "Star map", "description": "Charts the sky.", "why": "Astronomy."})"));
    fixture.make();
    IdeasView &page = fixture.show();
    ClaudeAnswersSections &section = *page.claudeSection();
    QToolButton *menuButton = page.askClaudeButton();
    ASSERT_EQ(section.ideaRows().size(), 1);

    // While the request runs: the spinner line alone, the menu and its item disabled.
    emit menuButton->menu()->aboutToShow();
    // The runner holds the search for Claude Code, so the request keeps running until release()
    // and the state in between can be checked without a race.
    menuButton->menu()->actions().first()->trigger();
    page.flush();
    ASSERT_TRUE(store.isRunning(ClaudeAdvice::Kind::newProjectIdeas));
    EXPECT_TRUE(section.thinking());
    EXPECT_FALSE(section.askAgainButton());
    EXPECT_FALSE(section.askedLabel());
    EXPECT_TRUE(section.ideaRows().isEmpty()) << "the stored ideas hide";
    EXPECT_FALSE(menuButton->isEnabled());
    // The items are made at each opening, so the disabled state shows only after the menu has been
    // filled again.
    emit menuButton->menu()->aboutToShow();
    EXPECT_FALSE(menuButton->menu()->actions().first()->isEnabled());

    // The failure: the problem over the earlier ideas, with Ask Again.
    ProcessResult notFound;
    notFound.exitCode = 1;
    fixture.runner->release(notFound);
    QDeadlineTimer deadline(20000);
    while (store.isRunning(ClaudeAdvice::Kind::newProjectIdeas) && !deadline.hasExpired())
        QTest::qWait(20);
    fixture.settle();
    // Stops the test here if no problem was recorded, because the lines below dereference it.
    ASSERT_TRUE(store.problem(ClaudeAdvice::Kind::newProjectIdeas));
    ASSERT_TRUE(section.problemLabel());
    EXPECT_EQ(section.problemLabel()->text(), *store.problem(ClaudeAdvice::Kind::newProjectIdeas));
    EXPECT_EQ(section.problemLabel()->textFormat(), Qt::PlainText);
    EXPECT_FALSE(section.askedLabel()) << "a problem comes before the time of the last answer";
    EXPECT_FALSE(section.thinking());
    ASSERT_EQ(section.ideaRows().size(), 1);
    EXPECT_EQ(section.ideaRows().first()->idea().name, "Star map");
    EXPECT_TRUE(menuButton->isEnabled());

    // Ask Again asks once more.
    ASSERT_TRUE(section.askAgainButton());
    qobject_cast<QPushButton *>(section.askAgainButton())->click();
    EXPECT_TRUE(store.isRunning(ClaudeAdvice::Kind::newProjectIdeas));
    // The second request waits at the runner just like the first and needs a release of its own.
    fixture.runner->release(notFound);
    // Gives the second wait its full 20 seconds, whatever the first one used up.
    deadline.setRemainingTime(20000);
    while (store.isRunning(ClaudeAdvice::Kind::newProjectIdeas) && !deadline.hasExpired())
        QTest::qWait(20);
}

} // namespace
