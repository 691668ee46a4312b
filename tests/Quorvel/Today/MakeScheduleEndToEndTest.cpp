// Make Schedule from the button to the file: the application's own advice store, the real
// process runner and a stand-in `claude` on the user's path, two real project folders.

#include "Quorvel/Today/SmartScheduleCard.h"

#include "Quorvel/Advice/ClaudeAnswersFile.h"
#include "Quorvel/Style/Style.h"
#include "Quorvel/Today/BulletText.h"
#include "Quorvel/Today/ScheduleRow.h"
#include "QuorvelCore/Advice/ClaudeAdvice.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelCore/Text/Formatting.h"

#include "../App/AppStateFixture.h"
#include "support/ClaudeStandIn.h"
#include "support/EnvironmentGuard.h"
#include "support/EventLoopWait.h"
#include "support/QStringPrinter.h"
#include "support/WidgetParts.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

using namespace quorvel;
using quorvel::test::waitUntil;
using quorvel::test::widgetPart;
using quorvel::test::widgetPartShows;

namespace {

// An application state over two projects whose `claude` is the stand-in in a private home
// (found in ~/.local/bin like the real one), with its answers beside the library and its
// private run folder in the fixture's data folder. The clock stands still, so a plan made
// now reads as made now.
struct MakeScheduleFixture {
    test::AppStateFixture app;
    test::EnvironmentGuard environment;
    test::ClaudeStandIn claude {app.data.filePath("home/.local/bin/claude")};
    const QDateTime now = QDateTime(QDate(2026, 5, 4), QTime(8, 0), Qt::UTC);
    AppState *state = nullptr;

    MakeScheduleFixture()
    {
        // Both variables are set before app.make(), so the state is built with the private home
        // and data folder already in place.
        environment.set("HOME", app.data.filePath("home"));
        environment.set("QUORVEL_DATA_DIR", app.data.path());
        // The open tasks are numbered across both projects in this order: Alpha gives T1 and T2,
        // Beta gives T3 and T4. The scripted answer refers to these numbers, so a changed task or
        // order here needs a changed answer too.
        addProject("Alpha", "## Now\n- [ ] Write the intro\n## Next\n- [ ] Draw the map\n");
        addProject("Beta", "## Now\n- [ ] Fix the login bug\n- [x] Set up CI\n## Next\n- [ ] Plan the release\n");
        // Only borrowed: app.state owns the object, and the pointer dangles once the destructor
        // has reset it.
        state = &app.make();
        state->setClock([this] { return now; });
    }

    // The state and its worker threads go while the private environment still holds.
    ~MakeScheduleFixture() { app.state.reset(); }

    // The file is written before the folder is added to the library. The name is then set
    // explicitly, so the headings expected in the prompt do not depend on how the library names a
    // new project.
    void addProject(const QString &name, const QByteArray &file)
    {
        app.data.write(name + "/QUORVEL.md", file);
        const QUuid id = app.library->addProject(app.data.filePath(name)).projectID;
        app.library->updateProject(id, [&](Project &project) { project.name = name; });
    }

    QString answersPath() const { return app.data.filePath("claude-answers.json"); }

    // True once the request has ended, whether with a plan or a failure, and false if the wait
    // gives up first. The caller has to check which of the two endings it got.
    bool planningEnds() const
    {
        return waitUntil([this] { return !state->advice().isRunning(ClaudeAdvice::Kind::smartSchedule); });
    }
};

// Presses "Make Schedule", which must be there and enabled.
void pressMakeScheduleButton(SmartScheduleCard &card)
{
    auto *button = widgetPart<QPushButton>(card, "planButton");
    ASSERT_EQ(button->text(), "Make Schedule");
    ASSERT_TRUE(button->isEnabled());
    button->click();
    // Applies the card's pending redraw now, so the caller can check the planning state without
    // running the event loop.
    card.flush();
}

// The card while Claude plans: the button disabled, the planning line alone.
void expectMakeSchedulePlanning(SmartScheduleCard &card)
{
    EXPECT_FALSE(widgetPart<QPushButton>(card, "planButton")->isEnabled());
    // A fatal check, because the next lines look inside this part. It leaves only this helper, and
    // the calling test goes on.
    ASSERT_TRUE(widgetPartShows(card, "planning"));
    QStringList texts;
    for (const QLabel *label : widgetPart<QWidget>(card, "planning")->findChildren<QLabel *>())
        texts.append(label->text());
    EXPECT_TRUE(texts.contains("Claude is planning. This takes about half a minute.")) << texts.join('|').toStdString();
    EXPECT_FALSE(widgetPartShows(card, "introduction"));
    EXPECT_FALSE(widgetPartShows(card, "problem"));
}

// What a user can read in one row. Equality is needed to compare whole lists, and the stream
// operator makes a failed comparison print the rows as text.
struct MadeScheduleRow {
    QString mark;
    QString task;
    QStringList reasons;

    friend bool operator==(const MadeScheduleRow &, const MadeScheduleRow &) = default;
    friend std::ostream &operator<<(std::ostream &out, const MadeScheduleRow &row)
    {
        return out << row.mark.toStdString() << ' ' << row.task.toStdString() << " ["
                   << row.reasons.join('|').toStdString() << ']';
    }
};

// Today's rows as they show, top to bottom, once the card is laid out.
QList<MadeScheduleRow> madeTodayRows(const SmartScheduleCard &card)
{
    // Delivers the waiting layout requests, since the rows have their final positions only after
    // the layouts have run. Without this the sort below could work on stale coordinates.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QList<std::pair<int, MadeScheduleRow>> placed;
    for (const ScheduleRow *row : card.findChildren<ScheduleRow *>()) {
        // Rows that show reasons are today's. The week's rows do not, and hidden rows are left out
        // as well.
        if (!row->isVisibleTo(&card) || !row->row().showsReasons)
            continue;
        MadeScheduleRow shown {widgetPart<QLabel>(*row, "mark")->text(), widgetPart<QLabel>(*row, "task")->text(), {}};
        for (const BulletText *reason : row->findChildren<BulletText *>())
            shown.reasons.append(reason->text());
        // Positions are taken relative to the card, so rows inside different containers can still
        // be compared.
        placed.append({row->mapTo(&card, QPoint()).y(), shown});
    }
    // findChildren follows the object tree, which need not match the order on screen, so the rows
    // are sorted by height.
    std::sort(placed.begin(), placed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<MadeScheduleRow> rows;
    for (const auto &entry : placed) {
        // Until this entry is appended, rows.size() - 1 is the index of the entry before it: with
        // one row collected, the second is compared with placed.at(0). Equal heights fail too,
        // because the comparison is strict.
        EXPECT_TRUE(rows.isEmpty() || placed.at(rows.size() - 1).first < entry.first) << "rows laid over each other";
        rows.append(entry.second);
    }
    return rows;
}

} // namespace

TEST(MakeScheduleEndToEndTest, ThePlanOfARealClaudeRunShowsOnTheCardAndIsSaved)
{
    MakeScheduleFixture fixture;
    // The answer deliberately departs from the file order: T3 and T1 for today, T4 and T2 for the
    // week. A card that listed the tasks as the files do would fail the checks below.
    fixture.claude.answer(R"({"type":"result","subtype":"success","is_error":false,"result":"",)"
                          R"("structured_output":{"today":[{"task":"T3","reasons":["Users cannot sign in"]},)"
                          R"({"task":"T1","reasons":["Finish Now first","Short"]}],)"
                          R"("week":[{"task":"T4","reasons":[]},{"task":"T2","reasons":["Needs the intro"]}]}})");
    // Keeps the run going long enough to look at the planning state twice, once right after the
    // click and once after the process has started.
    fixture.claude.sleep(1);
    SmartScheduleCard card(*fixture.state);
    card.resize(520, 600);
    card.show();

    // The helper's fatal checks only return from the helper, so this wrapper is what stops the
    // test when the button is missing or disabled.
    ASSERT_NO_FATAL_FAILURE(pressMakeScheduleButton(card));
    expectMakeSchedulePlanning(card);
    // The run has to be recorded before lastRun() is dereferenced below.
    ASSERT_TRUE(fixture.claude.waitForRuns(1));
    // The stand-in sleeps now: the card still plans.
    card.flush();
    expectMakeSchedulePlanning(card);

    // Claude was asked in its private folder, with every open Now and Next task numbered and
    // the schedule's schema.
    const test::ClaudeStandInRun run = *fixture.claude.lastRun();
    EXPECT_EQ(run.folder, fixture.app.data.filePath("claude-run"));
    // Guards the at(1) below, which needs a second argument.
    ASSERT_GE(run.arguments.size(), 2);
    EXPECT_EQ(run.arguments.first(), "-p");
    const QString prompt = run.arguments.at(1);
    QStringList numbered;
    // With the multiline option, ^ and $ match at every line of the prompt, so each numbered task
    // is captured separately.
    static const QRegularExpression numberedLine(R"(^- T\d+: .*$)", QRegularExpression::MultilineOption);
    for (auto match = numberedLine.globalMatch(prompt); match.hasNext();)
        numbered.append(match.next().captured());
    // "Set up CI" is missing because it is ticked off, and it uses up no number: the release task
    // after it is T4.
    EXPECT_EQ(numbered,
        (QStringList {
            "- T1: Write the intro", "- T2: Draw the map", "- T3: Fix the login bug", "- T4: Plan the release"}))
        << prompt.toStdString();
    EXPECT_TRUE(prompt.contains("\n## Alpha\n") && prompt.contains("\n## Beta\n"));
    const qsizetype schemaAt = run.arguments.indexOf("--json-schema");
    // indexOf gives -1 for a missing option. The lookup below would then read argument 0 and
    // report a confusing mismatch.
    ASSERT_GE(schemaAt, 0);
    EXPECT_EQ(run.arguments.value(schemaAt + 1), ClaudeAdvice::schema(ClaudeAdvice::Kind::smartSchedule));

    // The store's work ends first, then the flush brings the card up to date. Checking the widgets
    // without the flush could still find the planning state.
    ASSERT_TRUE(fixture.planningEnds());
    card.flush();
    auto *button = widgetPart<QPushButton>(card, "planButton");
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->text(), "Plan Again");
    EXPECT_FALSE(widgetPartShows(card, "planning"));
    EXPECT_FALSE(widgetPartShows(card, "problem"));
    EXPECT_TRUE(widgetPartShows(card, "plan"));
    ASSERT_TRUE(widgetPartShows(card, "madeAt"));
    // "Made now", in the words of the user's locale.
    EXPECT_EQ(
        widgetPart<QLabel>(card, "madeAt")->text(), "Made " + relativeDate(fixture.now, fixture.now, QTimeZone::utc()));
    // T3 and T1 have been turned back into task names, numbered by their place in the plan and not
    // by their T number.
    EXPECT_EQ(madeTodayRows(card),
        (QList<MadeScheduleRow> {{"1", "Fix the login bug", {"Users cannot sign in"}},
            {"2", "Write the intro", {"Finish Now first", "Short"}}}));
    EXPECT_EQ(widgetPart<QToolButton>(card, "weekDisclosure")->text(), "This week: 2 more tasks");

    // The plan is on disk, as the store holds it.
    const ClaudeAnswersFile::Contents saved = ClaudeAnswersFile::load(fixture.answersPath());
    ASSERT_TRUE(saved.schedule);
    EXPECT_EQ(saved.schedule, fixture.state->advice().schedule());
    EXPECT_EQ(saved.schedule->askedAt, fixture.now);
    QStringList week;
    // The saved items carry project and task names, so the file can be read without the T numbers,
    // which mean something only within one prompt.
    for (const ClaudeAdvice::ScheduleItem &item : saved.schedule->plan.week)
        week.append(item.project + ": " + item.task);
    EXPECT_EQ(week, (QStringList {"Beta: Plan the release", "Alpha: Draw the map"}));
    // One click costs exactly one run; a repeated request would show up here.
    EXPECT_EQ(fixture.claude.runs().size(), 1);
}

TEST(MakeScheduleEndToEndTest, AClaudeThatFailsLeavesTheProblemInOrangeAndTheButtonToTryAgain)
{
    MakeScheduleFixture fixture;
    // The run fails with this text and gives no answer. Its closing line break must not reach the
    // card, where a full stop and the advice follow "/login" directly.
    fixture.claude.answer({}, 1, "Invalid API key \u00B7 Please run /login\n");
    // Long enough for the planning state to be checked before the failure arrives.
    fixture.claude.sleep(0.5);
    SmartScheduleCard card(*fixture.state);
    card.show();

    ASSERT_NO_FATAL_FAILURE(pressMakeScheduleButton(card));
    ASSERT_TRUE(fixture.claude.waitForRuns(1));
    card.flush();
    expectMakeSchedulePlanning(card);
    ASSERT_TRUE(fixture.planningEnds());
    card.flush();

    ASSERT_TRUE(widgetPartShows(card, "problem"));
    const QLabel *problem = widgetPart<QLabel>(card, "problem");
    EXPECT_EQ(problem->text(),
        QString::fromUtf8("Invalid API key \u00B7 Please run /login. Check that Claude Code works "
                          "in the terminal (type claude), then try again."));
    // The expected orange is worked out from the card's own palette, so the check does not depend
    // on a fixed colour value.
    EXPECT_EQ(problem->palette().color(QPalette::WindowText), namedColor(NamedColor::orange, card.palette()));
    // The message contains text from another program, so it must be shown literally and not read
    // as rich text.
    EXPECT_EQ(problem->textFormat(), Qt::PlainText);
    auto *button = widgetPart<QPushButton>(card, "planButton");
    // No plan exists yet, so the button keeps its first wording. After a successful run it would
    // say "Plan Again".
    EXPECT_EQ(button->text(), "Make Schedule");
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(widgetPartShows(card, "planning"));
    EXPECT_FALSE(widgetPartShows(card, "plan"));
    EXPECT_FALSE(widgetPartShows(card, "introduction"));
    EXPECT_FALSE(QFile::exists(fixture.answersPath())) << "a failed request writes nothing";
}
