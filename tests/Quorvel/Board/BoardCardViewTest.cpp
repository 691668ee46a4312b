#include "Quorvel/Board/BoardCardView.h"

#include "Quorvel/Advice/ClaudeAdviceStore.h"
#include "Quorvel/Board/BoardDrop.h"
#include "Quorvel/App/AppState.h"
#include "Quorvel/Tasks/TaskRunner.h"
#include "QuorvelCore/Board/BoardDrag.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelCore/Process/SystemProcessRunner.h"
#include "QuorvelShared/Foundation/UuidText.h"

#include "../App/AppStateFixture.h"
#include "../Tasks/RecordingTaskTerminals.h"
#include "support/EnvironmentGuard.h"
#include "support/QStringPrinter.h"
#include "support/StubPrograms.h"

#include <QAccessible>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace quorvel;
using namespace quorvel::test;
using namespace std::chrono_literals;

namespace {

using Section = QuorvelFile::Section;

const QByteArray atlasFile = "# Atlas\n\n"
                             "## Now\n- [ ] Write the docs\n- [x] Ship the beta\n\n"
                             "## Next\n- [ ] Fix the build\n- [ ] Plan the launch\n\n"
                             "## Blocked\n- [ ] Wait for review\n\n"
                             "## Done\n- [x] Set up CI\n";
// No heading: the project keeps its empty name. One task has the same text as one of Atlas.
const QByteArray zephyrFile = "## Now\n- [ ] Tune the engine\n\n## Blocked\n- [ ] Wait for review\n- [ ] Order parts\n";

enum class Planned { no, today, week, both, byNameOnly };

// An application state over two real project folders, Atlas and one without a name, scanned;
// an advice store whose answers file the test may write first, and a recording terminal
// layer under the task runner.
struct BoardCardFixture {
    AppStateFixture app;
    std::unique_ptr<ClaudeAdviceStore> store;
    AppState *state = nullptr;
    RecordingTaskTerminals *terminals = nullptr;
    QUuid atlas;
    QUuid zephyr;

    BoardCardFixture()
    {
        atlas = addProject("atlas", "Atlas", atlasFile);
        zephyr = addProject("zephyr", "", zephyrFile);
    }
    ~BoardCardFixture()
    {
        settle();
        app.state.reset();
    }

    QUuid addProject(const QString &folderName, const QString &name, const QByteArray &file)
    {
        app.data.write(folderName + "/QUORVEL.md", file);
        const QUuid id = app.library->addProject(app.data.filePath(folderName)).projectID;
        app.library->updateProject(id, [&](Project &project) { project.name = name; });
        return id;
    }

    // A stored Smart Schedule answer with these lists, for the state made next.
    void writePlan(const ClaudeAdvice::Plan &plan)
    {
        const QJsonObject schedule {{"askedAt", "2026-05-04T07:00:00Z"}, {"automatic", false},
            {"waiting", QJsonArray()}, {"plan", toJson(plan)}};
        app.data.write("claude-answers.json", QJsonDocument(QJsonObject {{"schedule", schedule}}).toJson());
    }

    AppState &make()
    {
        store = std::make_unique<ClaudeAdviceStore>(app.data.filePath("claude-answers.json"),
            ClaudeCLI(std::make_shared<SystemProcessRunner>(), app.data.mkdir("home")));
        app.advice = store.get();
        state = &app.make();
        terminals = &RecordingTaskTerminals::installIn(state->taskRunner());
        state->taskRunner().setLoopInterval(1h);
        for (const QUuid &id : {atlas, zephyr})
            EXPECT_TRUE(finish(state->scanInsights(project(id), true)));
        return *state;
    }

    Project project(const QUuid &id) const { return *app.library->project(id); }
    QByteArray file(const QUuid &id) const { return app.data.read((id == atlas ? "atlas" : "zephyr") + QString("/QUORVEL.md")); }
    QuorvelFile parsed(const QUuid &id) const { return QuorvelFile::parse(QString::fromUtf8(file(id))); }

    // The card of a task as the Board makes it from the file on disk.
    BoardCard card(const QUuid &id, Section section, const QString &text) const
    {
        const QuorvelFile parsedFile = parsed(id);
        const QList<QuorvelFile::Item> &items = section == Section::now ? parsedFile.now
            : section == Section::next                                  ? parsedFile.next
            : section == Section::blocked                               ? parsedFile.blocked
                                                                        : parsedFile.done;
        for (const QuorvelFile::Item &item : items) {
            if (item.text == text)
                return BoardCard {project(id), section, item, NamedColor::teal};
        }
        ADD_FAILURE() << "no task " << text.toStdString();
        return {};
    }

    // Runs queued moves and lets the rescans they start finish.
    void settle() { runEventLoop(50); }
};

ClaudeAdvice::ScheduleItem boardPlanItem(const Project &project, const QString &task, bool byName = false)
{
    ClaudeAdvice::ScheduleItem item;
    if (!byName)
        item.projectID = project.id;
    item.project = project.name;
    item.task = task;
    return item;
}

// A menu as text: "—" for a divider, "(off)" after a disabled entry, a submenu as its title,
// " › " and its entries.
QStringList boardMenuLines(const QMenu &menu)
{
    QStringList lines;
    for (QAction *action : menu.actions()) {
        if (action->isSeparator())
            lines << QStringLiteral("—");
        else if (action->menu())
            lines << action->menu()->title() + " › " + boardMenuLines(*action->menu()).join(", ");
        else
            lines << action->text() + (action->isEnabled() ? "" : " (off)");
    }
    return lines;
}

void triggerBoardMenu(QMenu &menu, const QString &title)
{
    for (QAction *action : menu.actions()) {
        if (action->menu()) {
            if (action->menu()->title() == title.section(" › ", 0, 0) && title.contains(" › ")) {
                triggerBoardMenu(*action->menu(), title.section(" › ", 1));
                return;
            }
        } else if (action->text() == title) {
            action->trigger();
            return;
        }
    }
    ADD_FAILURE() << "no entry " << title.toStdString();
}

QAccessibleInterface *boardCardElement(BoardCardView &view)
{
    QAccessibleInterface *element = QAccessible::queryAccessibleInterface(&view);
    EXPECT_TRUE(element && element->actionInterface());
    return element;
}

QPoint centreOf(const QRect &rect)
{
    return rect.center();
}

// A drag entering the card and dropped on it, as Qt delivers them; whether the drop was
// taken. The drag must be let in for the drop to come.
bool dropOnCard(BoardCardView &view, const QMimeData &data)
{
    const QPoint at = view.rect().center();
    const Qt::DropActions actions = Qt::MoveAction | Qt::CopyAction;
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &enter);
    if (!enter.isAccepted()) {
        EXPECT_FALSE(view.isTargeted());
        return false;
    }
    EXPECT_TRUE(view.isTargeted());
    EXPECT_TRUE(view.face().dropIndicatorShows);
    QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
    QDropEvent drop(QPointF(at), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &drop);
    EXPECT_FALSE(view.isTargeted());
    return drop.isAccepted();
}

std::unique_ptr<QMimeData> plainTextDrag(const QString &text)
{
    auto data = std::make_unique<QMimeData>();
    data->setText(text);
    return data;
}

} // namespace

// Each kind of card: its mark, text colour, chat button, plan badge, context menu with the
// enabled states, and accessibility actions.
TEST(BoardCardViewTest, EachKindOfCardShowsAndOffersItsOwn)
{
    const QString chatClaude = "Chat with Claude About This Task";
    const QString chatCodex = "Chat with Codex About This Task";
    struct Case {
        const char *name;
        bool inZephyr;
        Section section;
        QString task;
        Planned planned;
        CodingAgent agent;
        QString mark;
        BoardCardView::Tint markTint;
        bool markIsButton;
        bool textIsSecondary;
        bool hasChat;
        std::optional<QString> planBadge;
        QStringList menu;
        QStringList actions;
    };
    const QList<Case> cases {
        {"Now, open, outside the plan", false, Section::now, "Write the docs", Planned::no, CodingAgent::claude,
            "circle", BoardCardView::Tint::secondary, true, false, true, std::nullopt,
            {chatClaude, "—", "Move to › Next, Blocked, Done", "Add to Schedule › Today, This Week", "—", "Open Project",
                "Start Claude"},
            {"Move to Next", "Move to Blocked", "Move to Done", "Open Project", chatClaude, "Add to Today’s Schedule",
                "Add to This Week’s Schedule"}},
        {"Now, ticked, in today's plan", false, Section::now, "Ship the beta", Planned::today, CodingAgent::claude,
            "checkmark.circle.fill", BoardCardView::Tint::green, true, true, true, std::nullopt,
            {chatClaude, "—", "Move to › Next, Blocked, Done", "—", "Open Project", "Start Claude"},
            {"Move to Next", "Move to Blocked", "Move to Done", "Open Project", chatClaude}},
        {"Next, planned today, with Codex", false, Section::next, "Fix the build", Planned::today, CodingAgent::codex,
            "circle", BoardCardView::Tint::secondary, true, false, true, "Today",
            {chatCodex, "—", "Move to › Now, Blocked, Done",
                "Schedule › Today (off), This Week, —, Remove from Schedule", "—", "Open Project", "Start Codex"},
            {"Move to Now", "Move to Blocked", "Move to Done", "Open Project", chatCodex, "Add to Today’s Schedule",
                "Add to This Week’s Schedule"}},
        {"Next, planned this week", false, Section::next, "Fix the build", Planned::week, CodingAgent::claude,
            "circle", BoardCardView::Tint::secondary, true, false, true, "This week",
            {chatClaude, "—", "Move to › Now, Blocked, Done",
                "Schedule › Today, This Week (off), —, Remove from Schedule", "—", "Open Project", "Start Claude"},
            {"Move to Now", "Move to Blocked", "Move to Done", "Open Project", chatClaude, "Add to Today’s Schedule",
                "Add to This Week’s Schedule"}},
        {"Next, in both lists, counts as today", false, Section::next, "Fix the build", Planned::both,
            CodingAgent::claude, "circle", BoardCardView::Tint::secondary, true, false, true, "Today",
            {chatClaude, "—", "Move to › Now, Blocked, Done",
                "Schedule › Today (off), This Week, —, Remove from Schedule", "—", "Open Project", "Start Claude"},
            {"Move to Now", "Move to Blocked", "Move to Done", "Open Project", chatClaude, "Add to Today’s Schedule",
                "Add to This Week’s Schedule"}},
        {"Next, planned by project name only, is not recognised", false, Section::next, "Fix the build",
            Planned::byNameOnly, CodingAgent::claude, "circle", BoardCardView::Tint::secondary, true, false, true,
            std::nullopt,
            {chatClaude, "—", "Move to › Now, Blocked, Done", "Add to Schedule › Today, This Week", "—", "Open Project",
                "Start Claude"},
            {"Move to Now", "Move to Blocked", "Move to Done", "Open Project", chatClaude, "Add to Today’s Schedule",
                "Add to This Week’s Schedule"}},
        {"Blocked, in today's plan", true, Section::blocked, "Order parts", Planned::today, CodingAgent::claude,
            "pause.circle.fill", BoardCardView::Tint::orange, false, false, true, std::nullopt,
            {chatClaude, "—", "Move to › Next, Now, Done", "—", "Open Project", "Start Claude"},
            {"Move to Next", "Move to Now", "Move to Done", "Open Project", chatClaude}},
        {"Done, in today's plan, with Codex", false, Section::done, "Set up CI", Planned::today, CodingAgent::codex,
            "checkmark.circle.fill", BoardCardView::Tint::green, false, true, false, std::nullopt,
            {"Move to › Next, Now, Blocked", "—", "Open Project", "Start Codex"},
            {"Move to Next", "Move to Now", "Move to Blocked", "Open Project"}},
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BoardCardFixture f;
        const QUuid id = c.inZephyr ? f.zephyr : f.atlas;
        const ClaudeAdvice::ScheduleItem item =
            boardPlanItem(f.project(id), c.task, c.planned == Planned::byNameOnly);
        ClaudeAdvice::Plan plan;
        if (c.planned == Planned::today || c.planned == Planned::both || c.planned == Planned::byNameOnly)
            plan.today.append(item);
        if (c.planned == Planned::week || c.planned == Planned::both)
            plan.week.append(item);
        if (c.planned != Planned::no)
            f.writePlan(plan);
        AppState &state = f.make();
        state.setCodingAgent(c.agent);

        BoardCardView view(state, f.card(id, c.section, c.task));
        view.resize(320, BoardCardView::heightFor(view.card(), 320));
        const BoardCardView::Face face = view.face();
        EXPECT_EQ(face.markSymbol, c.mark);
        EXPECT_EQ(face.markTint, c.markTint);
        EXPECT_EQ(face.markIsButton, c.markIsButton);
        EXPECT_EQ(view.areaRect(BoardCardView::Area::tickBox).isEmpty(), !c.markIsButton);
        EXPECT_EQ(face.textTint, c.textIsSecondary ? BoardCardView::Tint::secondary : BoardCardView::Tint::primary);
        EXPECT_EQ(face.lines, QStringList {c.task});
        EXPECT_EQ(face.hasChatButton, c.hasChat);
        EXPECT_EQ(view.areaRect(BoardCardView::Area::chatButton).isEmpty(), !c.hasChat);
        EXPECT_EQ(face.planBadge, c.planBadge);
        EXPECT_EQ(face.projectBadge, c.inZephyr ? "Untitled Project" : "Atlas");

        std::unique_ptr<QMenu> menu(view.contextMenu(nullptr));
        EXPECT_EQ(boardMenuLines(*menu), c.menu);
        std::unique_ptr<QMenu> schedule(view.scheduleMenu(nullptr));
        EXPECT_EQ(schedule != nullptr, c.menu.join("").contains("Schedule ›"));

        QAccessibleInterface *element = boardCardElement(view);
        ASSERT_TRUE(element);
        EXPECT_EQ(element->text(QAccessible::Name), c.task);
        EXPECT_EQ(element->text(QAccessible::Value),
            (c.inZephyr ? "Untitled Project, " : "Atlas, ") + BoardCard::sectionTitle(c.section));
        EXPECT_EQ(element->childCount(), 0);
        EXPECT_EQ(element->actionInterface()->actionNames().mid(0, c.actions.size()), c.actions);
    }
}

// The plan edits of the menu and the accessibility actions, the badge following the store,
// and "Remove from Schedule" held back while the task's run is going.
TEST(BoardCardViewTest, ScheduleEntriesEditThePlanAndRemovalWaitsForTheRun)
{
    BoardCardFixture f;
    AppState &state = f.make();
    ASSERT_FALSE(state.advice().schedule());
    BoardCardView view(state, f.card(f.atlas, Section::next, "Fix the build"));
    BoardCardView nameless(state, f.card(f.zephyr, Section::now, "Tune the engine"));
    view.resize(320, 80);

    // With no stored answer, "This Week" makes the plan.
    std::unique_ptr<QMenu> menu(view.scheduleMenu(nullptr));
    triggerBoardMenu(*menu, "This Week");
    EXPECT_EQ(view.scheduledToday(), false);
    EXPECT_EQ(view.face().planBadge, "This week");
    EXPECT_EQ(view.toolTipOf(BoardCardView::Area::planBadge), "In Smart Schedule for this week");
    EXPECT_FALSE(view.areaRect(BoardCardView::Area::planBadge).isEmpty());
    EXPECT_EQ(view.areaAt(centreOf(view.areaRect(BoardCardView::Area::planBadge))), BoardCardView::Area::planBadge);

    menu.reset(view.contextMenu(nullptr));
    triggerBoardMenu(*menu, "Schedule › Today");
    EXPECT_EQ(view.scheduledToday(), true);
    EXPECT_EQ(view.face().planBadge, "Today");
    EXPECT_EQ(view.toolTipOf(BoardCardView::Area::planBadge), "In Smart Schedule for today");
    ASSERT_EQ(state.advice().schedule()->plan.today.size(), 1);
    EXPECT_EQ(state.advice().schedule()->plan.today[0].id(), view.planItem().id());
    EXPECT_EQ(state.advice().schedule()->plan.today[0].addedByYou, true);

    // The accessibility actions add as the menu does, whatever the plan holds.
    QAccessibleInterface *element = boardCardElement(nameless);
    ASSERT_TRUE(element);
    element->actionInterface()->doAction("Add to This Week’s Schedule");
    EXPECT_EQ(nameless.scheduledToday(), false);
    element->actionInterface()->doAction("Add to Today’s Schedule");
    EXPECT_EQ(nameless.scheduledToday(), true);
    EXPECT_EQ(nameless.planItem().id(), uuidText(f.zephyr) + "|Tune the engine");
    EXPECT_TRUE(nameless.planItem().inNow);

    const ClaudeAdvice::ScheduleItem item = view.planItem();
    state.startTask(item);
    ASSERT_TRUE(state.runStatus(item).isRunning());
    menu.reset(view.scheduleMenu(nullptr));
    EXPECT_EQ(boardMenuLines(*menu), (QStringList {"Today (off)", "This Week", "—", "Remove from Schedule (off)"}));

    state.stopTask(item);
    ASSERT_FALSE(state.runStatus(item).isRunning());
    menu.reset(view.scheduleMenu(nullptr));
    triggerBoardMenu(*menu, "Remove from Schedule");
    EXPECT_EQ(view.scheduledToday(), std::nullopt);
    EXPECT_EQ(view.face().planBadge, std::nullopt);
    EXPECT_TRUE(state.advice().schedule()->removed.value_or(QStringList()).contains(item.id()));
    menu.reset(view.scheduleMenu(nullptr));
    EXPECT_EQ(menu->title(), "Add to Schedule");
}

// The face's own areas answer the pointer: the tick moves the task to the end of Done on
// disk, the chat button shows on hover only, help texts per area, and a double click or
// Return opens the project.
TEST(BoardCardViewTest, TheFaceAreasTakeTheirOwnClicksAndHelp)
{
    BoardCardFixture f;
    AppState &state = f.make();
    state.setCodingAgent(CodingAgent::codex);
    const QString longText = "Write the docs";
    BoardCardView view(state, f.card(f.atlas, Section::now, longText));
    view.resize(320, BoardCardView::heightFor(view.card(), 320));
    view.show();

    EXPECT_EQ(view.toolTipOf(BoardCardView::Area::card), longText);
    EXPECT_EQ(view.toolTipOf(BoardCardView::Area::tickBox), "Mark as done (moves it to Done)");
    EXPECT_EQ(view.toolTipOf(BoardCardView::Area::chatButton),
        "Chat with Codex about this task (starts Codex in a new terminal tab)");
    const QPoint tick = centreOf(view.areaRect(BoardCardView::Area::tickBox));
    const QPoint chat = centreOf(view.areaRect(BoardCardView::Area::chatButton));
    EXPECT_EQ(view.areaAt(tick), BoardCardView::Area::tickBox);
    EXPECT_EQ(view.areaAt(chat), BoardCardView::Area::chatButton);
    EXPECT_EQ(view.areaAt(view.areaRect(BoardCardView::Area::card).center()), BoardCardView::Area::card);
    // The face lies below the gap of the drop indicator.
    EXPECT_EQ(view.areaRect(BoardCardView::Area::card).top(), 6);

    EXPECT_FALSE(view.face().chatButtonShows);
    QHoverEvent enter(QEvent::HoverEnter, QPointF(chat), QPointF(view.mapToGlobal(chat)), QPointF(-1, -1));
    QApplication::sendEvent(&view, &enter);
    EXPECT_TRUE(view.face().chatButtonShows);
    QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), QPointF(chat));
    QApplication::sendEvent(&view, &leave);
    EXPECT_FALSE(view.face().chatButtonShows);

    state.setSelection(SidebarItem::board());
    QTest::mouseDClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(200, 20));
    EXPECT_EQ(state.selection(), SidebarItem::project(f.atlas));
    state.setSelection(SidebarItem::board());
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(state.selection(), SidebarItem::project(f.atlas));

    const QByteArray zephyrBefore = f.file(f.zephyr);
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, tick);
    EXPECT_EQ(f.file(f.atlas),
        "# Atlas\n\n"
        "## Now\n- [x] Ship the beta\n\n"
        "## Next\n- [ ] Fix the build\n- [ ] Plan the launch\n\n"
        "## Blocked\n- [ ] Wait for review\n\n"
        "## Done\n- [x] Set up CI\n- [x] Write the docs\n");
    EXPECT_EQ(f.file(f.zephyr), zephyrBefore);
    EXPECT_FALSE(state.alert());
}

// Drops of synthetic drag events on real files: within the project before the card, from
// another project (left to the column) to the end of the card's section in its own file,
// onto itself to the end;
// refused drops change no byte.
TEST(BoardCardViewTest, DropsMoveTasksOnDiskAndRefusedOnesChangeNothing)
{
    BoardCardFixture f;
    AppState &state = f.make();
    const auto recordOf = [](const QUuid &id, const QString &section, const QString &text) {
        return std::unique_ptr<QMimeData>(BoardDrag {id, section, text}.mimeData());
    };
    const auto blockedOf = [&f](const QUuid &id) {
        QStringList texts;
        for (const QuorvelFile::Item &item : f.parsed(id).blocked)
            texts << item.text;
        return texts;
    };

    BoardCardView review(state, f.card(f.atlas, Section::blocked, "Wait for review"));
    // Its text stands in Atlas's Blocked too, where it is no anchor for a task of Atlas.
    BoardCardView parts(state, f.card(f.zephyr, Section::blocked, "Wait for review"));
    for (BoardCardView *view : {&review, &parts})
        view->resize(300, BoardCardView::heightFor(view->card(), 300));

    // The same project: before the card's task.
    EXPECT_TRUE(dropOnCard(review, *recordOf(f.atlas, "next", "Plan the launch")));
    f.settle();
    EXPECT_EQ(blockedOf(f.atlas), (QStringList {"Plan the launch", "Wait for review"}));

    // Another project's card shows no drop line: the task would not land before it, so the
    // drag is left to the column. A drop handed to the card goes to the end of that section
    // in the task's own file; the card's file is untouched. Plain text holding a record is
    // read too.
    const QByteArray zephyrBefore = f.file(f.zephyr);
    const QString foreign = BoardDrag {f.atlas, "next", "Fix the build"}.dragText();
    EXPECT_FALSE(dropOnCard(parts, *plainTextDrag(foreign)));
    EXPECT_FALSE(parts.face().dropIndicatorShows);
    EXPECT_TRUE(parts.drop({foreign}));
    f.settle();
    EXPECT_EQ(blockedOf(f.atlas), (QStringList {"Plan the launch", "Wait for review", "Fix the build"}));
    EXPECT_TRUE(f.parsed(f.atlas).next.isEmpty());
    EXPECT_EQ(f.file(f.zephyr), zephyrBefore);

    // Onto itself: its own text is no anchor, so the task goes to the end of its section.
    EXPECT_TRUE(dropOnCard(review, *recordOf(f.atlas, "blocked", "Wait for review")));
    f.settle();
    EXPECT_EQ(blockedOf(f.atlas), (QStringList {"Plan the launch", "Fix the build", "Wait for review"}));

    // Refused: plain text, a section that is none, a project gone from the library, and a
    // drag that holds no text at all (not even let in).
    const QByteArray atlasBefore = f.file(f.atlas);
    auto picture = std::make_unique<QMimeData>();
    picture->setData("image/png", "not really");
    EXPECT_FALSE(dropOnCard(review, *picture));
    EXPECT_FALSE(dropOnCard(review, *plainTextDrag("hello")));
    EXPECT_FALSE(dropOnCard(review, *recordOf(f.atlas, "later", "Plan the launch")));
    f.app.library->removeProject(f.zephyr);
    EXPECT_FALSE(dropOnCard(review, *recordOf(f.zephyr, "blocked", "Order parts")));
    EXPECT_FALSE(review.drop({}));
    f.settle();
    EXPECT_EQ(f.file(f.atlas), atlasBefore);
    EXPECT_EQ(f.file(f.zephyr), zephyrBefore);
    EXPECT_FALSE(state.alert());
}

// What a drag of the card carries, and its picture: the face 240 pixels wide at 90% opacity.
TEST(BoardCardViewTest, ADragCarriesTheRecordAndTheFace)
{
    BoardCardFixture f;
    AppState &state = f.make();
    const QString text = "Fix the build \"now\" / ünïcode ✨";
    BoardCard card = f.card(f.atlas, Section::next, "Fix the build");
    card.item.text = text;
    BoardCardView view(state, card);

    std::unique_ptr<QMimeData> data(view.dragMimeData());
    const BoardDrag expected {f.atlas, "next", text};
    EXPECT_EQ(BoardDrag::fromDragText(QString::fromUtf8(data->data(BoardDrag::mimeType))), expected);
    EXPECT_EQ(data->text(), expected.dragText());
    EXPECT_EQ(BoardMove::droppedTexts(*data).size(), 2);

    const QPixmap pixmap = view.dragPixmap(2);
    EXPECT_EQ(pixmap.deviceIndependentSize().width(), 240);
    EXPECT_EQ(pixmap.width(), 480);
    // The face without the indicator's gap above it.
    EXPECT_EQ(int(pixmap.deviceIndependentSize().height()), BoardCardView::heightFor(card, 240) - 6);
    const QImage image = pixmap.toImage();
    EXPECT_NEAR(qAlpha(image.pixel(image.width() / 2, image.height() / 2)), 230, 2);
}

// The height grows with the text up to four lines; the fourth is cut with an ellipsis.
TEST(BoardCardViewTest, HeightGrowsWithTheTextUpToFourLines)
{
    BoardCard card;
    card.project.name = "Atlas";
    card.section = Section::next;
    const auto heightOf = [&card](const QString &text, int width = 300) {
        card.item.text = text;
        return BoardCardView::heightFor(card, width);
    };
    const QString word = "lorem ";
    EXPECT_EQ(heightOf(""), heightOf("Short"));
    const int one = heightOf("Short");
    const int two = heightOf(word.repeated(10));
    const int four = heightOf(word.repeated(40));
    EXPECT_LT(one, two);
    EXPECT_LT(two, four);
    EXPECT_EQ(four, heightOf(word.repeated(200)));
    EXPECT_EQ(heightOf(word.repeated(10), 1000), one);
    // A word longer than the line breaks anywhere.
    EXPECT_GT(heightOf(QString(120, 'x')), one);

    BoardCardFixture f;
    AppState &state = f.make();
    card.project = f.project(f.atlas);
    card.item.text = word.repeated(200).trimmed();
    BoardCardView view(state, card);
    view.resize(300, four);
    const QStringList lines = view.face().lines;
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines.last().endsWith(QChar(0x2026))) << lines.last().toStdString();
    // The same card with a longer project name keeps its height.
    card.project.name = QString(300, 'N');
    EXPECT_EQ(BoardCardView::heightFor(card, 300), four);

    // A changed face of the same card is laid out anew.
    card.item.text = "Short";
    card.project.name = "Atlas & Co";
    view.setCard(card);
    EXPECT_EQ(view.face().lines, QStringList {"Short"});
    EXPECT_EQ(view.face().projectBadge, "Atlas & Co");
    EXPECT_EQ(view.accessibleName(), "Short");
    card.item.isDone = true;
    view.setCard(card);
    EXPECT_EQ(view.face().markSymbol, "checkmark.circle.fill");

    // Direction controls show as marks and the task and name lay out on their own.
    card.item.text = QString::fromUtf8("\u202Etxt.exe right-to-left task");
    card.project.name = QString::fromUtf8("\u05D0\u05D8\u05DC\u05E1");
    view.setCard(card);
    EXPECT_EQ(view.face().lines.join(QString()),
              QString::fromUtf8("\u2068\u27E8U+202E\u27E9txt.exe right-to-left task\u2069"));
    EXPECT_EQ(view.face().projectBadge, QString::fromUtf8("\u2068\u05D0\u05D8\u05DC\u05E1\u2069"));
}

// "Start <agent>" and the chat reach the agent in the project's main folder: the start
// without any text of the task, the chat with the task as its prompt.
TEST(BoardCardViewTest, StartAndChatRunTheChosenAgentInTheMainFolder)
{
    BoardCardFixture f;
    EnvironmentGuard environment;
    StubPrograms programs(f.app.data, environment, {"claude", "codex"});
    environment.set("QUORVEL_DATA_DIR", f.app.data.mkdir("quorvel"));
    environment.set("SHELL", "/bin/bash");
    AppState &state = f.make();
    const QString main = f.project(f.atlas).folderPath;
    BoardCardView view(state, f.card(f.atlas, Section::done, "Set up CI"));

    state.setSelection(SidebarItem::board());
    std::unique_ptr<QMenu> menu(view.contextMenu(nullptr));
    triggerBoardMenu(*menu, "Start Claude");
    EXPECT_EQ(state.selection(), SidebarItem::project(f.atlas));
    std::optional<ProgramRun> run = programs.next();
    ASSERT_TRUE(run);
    EXPECT_EQ(run->program, "claude");
    EXPECT_EQ(run->folder, main);
    EXPECT_EQ(run->arguments, QStringList());

    state.setCodingAgent(CodingAgent::codex);
    BoardCardView next(state, f.card(f.atlas, Section::next, "Plan the launch"));
    next.resize(320, BoardCardView::heightFor(next.card(), 320));
    QTest::mouseClick(&next, Qt::LeftButton, Qt::NoModifier, centreOf(next.areaRect(BoardCardView::Area::chatButton)));
    run = programs.next();
    ASSERT_TRUE(run);
    EXPECT_EQ(run->program, "codex");
    EXPECT_EQ(run->folder, main);
    ASSERT_FALSE(run->arguments.isEmpty());
    EXPECT_TRUE(run->arguments.last().contains("Plan the launch")) << run->arguments.last().toStdString();
    EXPECT_FALSE(state.alert());
}
