/*
 * Checks the smart schedule from prompt to plan, and the timing of new plans. Briefs become a
 * prompt whose open tasks are numbered T1, T2 and so on, with a table from number to task;
 * Claude's answer names those numbers, and the table turns them back into plan items. Plans are
 * edited, merged with the previous one and stored as JSON, with items matched by an id made of
 * project and task whose text is compared in canonical Unicode form. The timing tests decide when
 * a new plan is due, around 05:00 in a given zone and across clock changes.
 */
#include "QuorvelCore/Advice/SmartSchedule.h"

#include "QuorvelShared/Foundation/StrictJson.h"
#include "support/QStringPrinter.h"
#include "AdviceTestTexts.h"
#include "support/TimeZoneGuard.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace quorvel;

// The advice names (schema, plan, …) stay inside this file in a unity batch.
namespace smart_schedule_test {
using namespace quorvel::ClaudeAdvice;

namespace {

// Written in lower case here, while item ids and the JSON carry the upper-case form; comparing the
// two shows that the case is normalised.
const QUuid scheduleAppID = QUuid::fromString(QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"));
const QUuid scheduleWebID = QUuid::fromString(QStringLiteral("0b5d7a3c-1111-4222-8333-944455556666"));

ScheduleItem scheduleItem(const std::optional<QUuid> &projectID, const QString &project, const QString &task,
                          std::optional<bool> addedByYou = std::nullopt)
{
    // Items made here are in Now and have no reasons. Tests that need other values set them
    // afterwards or build the item directly.
    return ScheduleItem{projectID, project, task, true, {}, addedByYou};
}

} // namespace

TEST(SchedulePlan, IdsSectionsAndBelonging)
{
    const ScheduleItem byID = scheduleItem(scheduleAppID, "App", "Fix | login");
    const ScheduleItem byName = scheduleItem(std::nullopt, "Web|Site", "Fix login");
    // The id is the project's identifier, or its name when there is none, then a bar and the task.
    // Bars inside the name or task are not escaped, so an id can't be split back reliably.
    EXPECT_EQ(byID.id(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F|Fix | login");
    EXPECT_EQ(byName.id(), "Web|Site|Fix login");
    EXPECT_EQ(planID(std::nullopt, "Web|Site", "Fix login"), byName.id());
    EXPECT_EQ(byID.section(), QuorvelFile::Section::now);
    EXPECT_EQ(ScheduleItem{}.section(), QuorvelFile::Section::next);

    // By identifier the name is ignored; by name, canonically equal names match.
    EXPECT_TRUE(byID.belongs(scheduleAppID, "Renamed"));
    // An identifier that differs settles it, even though the name "App" is the same.
    EXPECT_FALSE(byID.belongs(scheduleWebID, "App"));
    EXPECT_TRUE(byName.belongs(scheduleWebID, "Web|Site"));
    EXPECT_FALSE(byName.belongs(scheduleWebID, "web|site"));
    // The two spellings of Café, one precomposed and one with a combining accent, count as equal.
    // Case still matters, as the "web|site" check above shows.
    EXPECT_TRUE(scheduleItem(std::nullopt, QStringLiteral("Caf\u00E9"), "x").belongs(QUuid(), QStringLiteral("Cafe\u0301")));

    // The same name and task without identifiers is the same item, whichever project.
    EXPECT_EQ(scheduleItem(std::nullopt, "Web|Site", "Fix login", true).id(), byName.id());
}

TEST(SchedulePlan, RemovePutAndContainsMatchCanonicalIds)
{
    const ScheduleItem a = scheduleItem(scheduleAppID, "App", "A");
    const ScheduleItem b = scheduleItem(scheduleAppID, "App", "B");
    ScheduleItem c = scheduleItem(std::nullopt, "Web", QStringLiteral("Caf\u00E9"));
    c.reasons = {"stored"};
    // Canonically the same id as the item above, but flagged and without reasons, so the checks
    // can tell which of the two copies survived.
    const ScheduleItem cDecomposed = scheduleItem(std::nullopt, "Web", QStringLiteral("Cafe\u0301"), true);

    // The first item stands in both lists on purpose, to show what each operation does with a
    // repeated id.
    Plan plan{{a, b}, {c, a}};
    EXPECT_TRUE(plan.contains(cDecomposed.id()));
    // This item has an identifier, so its id starts with that and a name-based id doesn't find it.
    EXPECT_FALSE(plan.contains("App|A"));

    // Moving to today keeps the stored item (its reasons, no flag), once.
    Plan moved = plan;
    // The flag chooses the list, true for today. The stored item leaves the week and goes to the
    // end of today; the other repeated id, which was not the one put, stays in both lists.
    moved.put(cDecomposed, true);
    EXPECT_EQ(moved.today, (QList<ScheduleItem>{a, b, c}));
    EXPECT_EQ(moved.week, QList<ScheduleItem>{a});

    // An id that stands twice collapses into the first one found, today before week.
    ScheduleItem aElsewhere = a;
    aElsewhere.reasons = {"week copy"};
    Plan twice{{a, b}, {aElsewhere}};
    // Both copies are taken out and one goes into the week. The check below expects the today
    // copy, without "week copy", even though the argument equals the other one.
    twice.put(aElsewhere, false);
    EXPECT_EQ(twice.today, QList<ScheduleItem>{b});
    EXPECT_EQ(twice.week, QList<ScheduleItem>{a});

    // The only today item put into the week leaves today empty; a new item is appended as given.
    Plan single{{b}, {}};
    // Nothing moves up to fill today after an edit by hand. That differs from reading an answer,
    // where an empty today takes the first pick of the week.
    single.put(b, false);
    EXPECT_TRUE(single.today.isEmpty());
    single.put(cDecomposed, true);
    EXPECT_EQ(single.today, QList<ScheduleItem>{cDecomposed});

    plan.remove(QStringLiteral("Web|Cafe\u0301"));
    // Removes the item from both lists, which leaves one item in the whole plan.
    plan.remove(a.id());
    EXPECT_EQ(plan, (Plan{{b}, {}}));
    plan.remove("not planned");
    EXPECT_EQ(plan, (Plan{{b}, {}}));
    EXPECT_FALSE(plan.isEmpty());
    EXPECT_FALSE((Plan{{}, {b}}).isEmpty());
    EXPECT_TRUE(Plan{}.isEmpty());
}

TEST(SchedulePlan, KeepingCarriesTheUsersChanges)
{
    const ScheduleItem claudeA = scheduleItem(scheduleAppID, "App", "A");
    const ScheduleItem claudeB = scheduleItem(scheduleAppID, "App", "B");
    const ScheduleItem yoursOpen = scheduleItem(std::nullopt, "Web", "Open", true);
    const ScheduleItem yoursDone = scheduleItem(std::nullopt, "Web", "Done", true);
    const ScheduleItem yoursWeek = scheduleItem(std::nullopt, "Web", "Later", true);
    const ScheduleItem notYours = scheduleItem(std::nullopt, "Web", "Claude's old", false);
    const Plan fresh{{claudeA, claudeB}, {}};

    // Records each call of the predicate, so the test can check which items were asked about and
    // in what order.
    QStringList asked;
    const auto stillOpen = [&](const ScheduleItem &item) {
        asked.append(item.task);
        return item.task != "Done";
    };
    // An unset flag and a false one both mean the item isn't the user's. The old position in the
    // week therefore doesn't move the first item out of the fresh today.
    EXPECT_EQ(fresh.keeping(Plan{{notYours}, {claudeA}}, {}, stillOpen), fresh);
    EXPECT_TRUE(asked.isEmpty()); // only the user's additions are tested

    ScheduleItem yoursB = claudeB;
    yoursB.addedByYou = true;
    const Plan previous{{yoursDone, yoursOpen, notYours}, {yoursB, yoursWeek}};
    // The set holds removed ids. The fresh A is dropped because its id is there. From the old plan
    // "Done" is no longer open and goes, "Open" is appended to today, and the item that isn't the
    // user's is ignored. B leaves the fresh today for the week, followed by "Later", whose id is
    // in the set too but doesn't count against it.
    const Plan kept = fresh.keeping(previous, QSet<QString>{"E621E1F8-C36C-495A-93FC-0C247A3E6E5F|A", yoursWeek.id()}, stillOpen);
    // The old today is walked before the old week, and B is asked about although the fresh plan
    // holds it too.
    EXPECT_EQ(asked, (QStringList{"Done", "Open", "B", "Later"}));
    // Claude's B moves, unflagged, to the list the user chose; a removed id the user added stays.
    EXPECT_EQ(kept, (Plan{{yoursOpen}, {claudeB, yoursWeek}}));
}

TEST(SchedulePlan, RankIsTheFirstPositionAcrossTodayAndWeek)
{
    const Plan plan{{scheduleItem(std::nullopt, "Web", "1"), scheduleItem(scheduleAppID, "App", "2"),
                     scheduleItem(scheduleAppID, "App", "3")},
                    {scheduleItem(scheduleWebID, "Docs", "4")}};
    // Positions count from 0: App stands at 1 and 2 and the first counts. The week continues after
    // today's three items, so Docs is 3.
    EXPECT_EQ(plan.rank(scheduleAppID, "Anything"), 1);
    EXPECT_EQ(plan.rank(scheduleWebID, "Docs"), 3);
    // The item has no identifier, so the name decides and a random identifier doesn't matter.
    EXPECT_EQ(plan.rank(QUuid::createUuid(), "Web"), 0);
    EXPECT_EQ(plan.rank(QUuid::createUuid(), "Nothing"), std::nullopt);
}

TEST(SchedulePlan, JsonFormsRoundTripAndReadStrictly)
{
    ScheduleItem full = scheduleItem(scheduleAppID, "App", "Fix login", true);
    full.reasons = {"Due soon", "Unblocks"};
    const ScheduleItem bare{std::nullopt, "Web", "Docs", false, {}, std::nullopt};
    const Plan plan{{full}, {bare}};

    const QJsonObject json = toJson(plan);
    // An absent identifier or flag is left out, not written as null, while an empty list of
    // reasons is still written. The keys come in alphabetical order because QJsonObject sorts
    // them.
    EXPECT_EQ(QString::fromUtf8(compactJsonText(json)),
              R"({"today":[{"addedByYou":true,"inNow":true,"project":"App","projectID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F",)"
              R"("reasons":["Due soon","Unblocks"],"task":"Fix login"}],)"
              R"("week":[{"inNow":false,"project":"Web","reasons":[],"task":"Docs"}]})");
    JsonReader reader(json);
    EXPECT_EQ(readPlan(reader), plan);
    EXPECT_TRUE(reader.ok());

    struct Case {
        const char *json;
        bool ok;
    };
    // Null is accepted for the two optional fields but not for a required one, and unknown keys
    // are ignored. A wrong type fails even where it could be converted, such as 1 for a Boolean,
    // and so does an identifier that can't be read.
    const Case cases[] = {
        {R"({"project":"P","task":"T","inNow":true,"reasons":[],"projectID":null,"addedByYou":null,"extra":1})", true},
        {R"({"project":"P","task":"T","inNow":true,"reasons":[],"projectID":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f"})", true},
        {R"({"project":"P","task":"T","inNow":true})", false},
        {R"({"project":"P","task":"T","inNow":1,"reasons":[]})", false},
        {R"({"project":"P","task":"T","inNow":true,"reasons":[],"projectID":"not a uuid"})", false},
        {R"({"project":"P","task":"T","inNow":true,"reasons":[],"addedByYou":"yes"})", false},
        {R"({"project":null,"task":"T","inNow":true,"reasons":[]})", false},
    };
    for (const Case &c : cases) {
        JsonReader itemReader(*parseJsonObject(c.json));
        // The item returned is dropped, because a failure shows in the reader's ok() and not in
        // the value.
        readScheduleItem(itemReader);
        EXPECT_EQ(itemReader.ok(), c.ok) << c.json;
    }
    JsonReader withoutWeek(*parseJsonObject(R"({"today":[]})"));
    readPlan(withoutWeek);
    EXPECT_FALSE(withoutWeek.ok());
}

namespace {

ProjectBrief scheduleBrief(const std::optional<QUuid> &projectID, const QString &name, const QStringList &now,
                           const QStringList &next, const QStringList &blocked = {})
{
    ProjectBrief brief;
    brief.projectID = projectID;
    brief.name = name;
    brief.now = now;
    brief.next = next;
    brief.blocked = blocked;
    return brief;
}

// The table of a prompt over two projects: T1, T2 (App's Now), T3 (its Next), T4 (Web's Now).
QHash<QString, NumberedTask> scheduleTable()
{
    // One project has an identifier and the other doesn't, so answers read with this table cover
    // both forms of id.
    const FocusSelection selection{{scheduleBrief(scheduleAppID, "App", {"A1", "A2"}, {"A3"}),
                                    scheduleBrief(std::nullopt, "Web", {"W1"}, {})},
                                   {}};
    return schedulePrompt(selection, QDateTime(QDate(2025, 3, 10), QTime(9, 0), Qt::UTC)).tasks;
}

} // namespace

TEST(SchedulePrompt, SelectionWithoutTakesOutPlannedTasks)
{
    const ProjectBrief app = scheduleBrief(scheduleAppID, "App", {"Fix", QStringLiteral("Caf\u00E9")}, {"Next"}, {"B"});
    const ProjectBrief solo = scheduleBrief(std::nullopt, "Solo", {"Only"}, {});
    const ProjectBrief idle = scheduleBrief(std::nullopt, "Idle", {}, {}, {"Blocked"});
    // Idle has nothing but a blocked task. It stays in the selection as long as no ids are taken
    // out, and is dropped once some are.
    const FocusSelection selection{{app, solo, idle}, {{"Idle", "Blocked"}}};

    // The qualified name is needed because the local variable hides the function of the same name.
    EXPECT_EQ(ClaudeAdvice::selection(selection, {}), selection);
    // Solo loses its one task and is dropped with Idle. App loses Café through the other spelling
    // but keeps "Next", since "App|Next" is not the id of a task whose project has an identifier.
    // The waiting list is passed on untouched.
    const FocusSelection without = ClaudeAdvice::selection(
        selection, {"Solo|Only", QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F|Cafe\u0301"), "App|Next"});
    EXPECT_EQ(without.projects, QList<ProjectBrief>{scheduleBrief(scheduleAppID, "App", {"Fix"}, {"Next"}, {"B"})});
    EXPECT_EQ(without.waiting, selection.waiting);
}

TEST(SchedulePrompt, NumbersTasksAcrossProjectsAndMatchesItsGoldenFile)
{
    ProjectBrief app = scheduleBrief(scheduleAppID, "App", {"Fix login", "Write tests"}, {"Export PDF"},
                                     {"Waiting on Apple"});
    app.priority = QuorvelFile::Priority::high;
    app.version = "1.2";
    const ProjectBrief web = scheduleBrief(std::nullopt, "Web", {"Ship it"}, {});
    // Sunday evening west of UTC is already Monday in UTC: the user's own day is written.
    const QDateTime now(QDate(2025, 3, 9), QTime(21, 30), QTimeZone(-5 * 3600));

    const SchedulePrompt prompt = schedulePrompt(FocusSelection{{app, web}, {{"App", "Apple"}}}, now);
    EXPECT_EQ(prompt.prompt, test::adviceGolden("schedule-prompt.txt"));
    // Two tasks in App's Now, one in its Next and one in Web's Now. The blocked task gets no
    // number, so an answer has no way to pick it.
    EXPECT_EQ(prompt.tasks.size(), 4);
    EXPECT_EQ(prompt.tasks.value("T1"), (NumberedTask{app, "Fix login", true}));
    EXPECT_EQ(prompt.tasks.value("T3"), (NumberedTask{app, "Export PDF", false}));
    EXPECT_EQ(prompt.tasks.value("T4"), (NumberedTask{web, "Ship it", true}));

    const SchedulePrompt empty = schedulePrompt({}, QDateTime(QDate(2025, 3, 10), QTime(9, 0), Qt::UTC));
    // Without projects the prompt ends at the date line, with no headings after it, and the table
    // is empty.
    EXPECT_TRUE(empty.prompt.endsWith("\nToday is Monday, 2025-03-10.\n"));
    EXPECT_EQ(empty.prompt.count('\n'), 11);
    EXPECT_TRUE(empty.tasks.isEmpty());
}

TEST(SchedulePrompt, ListsFifteenTasksOfEachList)
{
    // One more than the limit of fifteen is enough to show the cut: 20 tasks in Now and 16
    // blocked.
    const ProjectBrief busy = scheduleBrief(std::nullopt, "Busy", test::numberedTexts("now ", 20), {"first next"},
                                            test::numberedTexts("blocked ", 16));
    const ProjectBrief bare = scheduleBrief(std::nullopt, "Bare", {}, {});
    const SchedulePrompt prompt = schedulePrompt({{busy, bare}, {}}, QDateTime(QDate(2025, 3, 10), QTime(9, 0), Qt::UTC));
    // Fifteen from Now plus one from Next. Tasks that are cut use up no numbers, so T16 is the
    // first task of Next and not "now 16".
    EXPECT_EQ(prompt.tasks.size(), 16);
    EXPECT_EQ(prompt.tasks.value("T15").text, "now 15");
    EXPECT_EQ(prompt.tasks.value("T16"), (NumberedTask{busy, "first next", false}));
    EXPECT_TRUE(prompt.prompt.contains("\nNext:\n- T16: first next\nBlocked (cannot be done now, only for context):\n- blocked 1\n"));
    // A project without tasks still gets its heading and status line, with Active and normal as
    // the defaults.
    EXPECT_TRUE(prompt.prompt.contains("- blocked 15\n\n## Bare\nStatus: Active, Priority: normal.\n"));
    EXPECT_FALSE(prompt.prompt.contains("now 16"));
    EXPECT_FALSE(prompt.prompt.contains("blocked 16"));
    EXPECT_TRUE(prompt.prompt.endsWith("Priority: normal.\n"));
}

TEST(SchedulePrompt, TheDateLineNamesTheDayAndDateOfTheZoneGiven)
{
    const QDateTime evening = QDateTime::fromString(QStringLiteral("2026-03-02T20:30:00Z"), Qt::ISODate);
    const FocusSelection selection{{scheduleBrief(std::nullopt, "App", {"ship"}, {})}, {}};
    // The same moment falls on two days: 20:30 UTC is 05:30 on the 3rd in Tokyo but 15:30 on the
    // 2nd in New York.
    EXPECT_TRUE(schedulePrompt(selection, evening.toTimeZone(QTimeZone("Asia/Tokyo")))
                    .prompt.contains("\nToday is Tuesday, 2026-03-03.\n"));
    EXPECT_TRUE(schedulePrompt(selection, evening.toTimeZone(QTimeZone("America/New_York")))
                    .prompt.contains("\nToday is Monday, 2026-03-02.\n"));
}

TEST(ScheduleAnswer, PicksBecomePlanItems)
{
    const QHash<QString, NumberedTask> table = scheduleTable();
    const auto item = [&](const QString &number, const QStringList &reasons = {}) {
        const NumberedTask &task = table[number];
        // Picks of Claude's leave the flag unset, so keeping() won't later take them for the
        // user's own additions.
        return ScheduleItem{task.brief.projectID, task.brief.name, task.text, task.inNow, reasons, std::nullopt};
    };
    struct Case {
        const char *answer;
        Plan plan;
    };
    // In the long case T3, T2 and T1 fill today. T4 is cut as the fourth, yet it counts as seen,
    // so its second mention in the week is dropped as well and the week ends up empty. A number
    // that isn't in the table costs just that pick, so an answer can read well and still give an
    // empty plan.
    const Case cases[] = {
        // At most three today, whatever Claude sends.
        {R"({"today":[{"task":"T1","reasons":[]},{"task":"T2","reasons":[]},{"task":"T3","reasons":[]},{"task":"T4","reasons":[]}],"week":[]})",
         Plan{{item("T1"), item("T2"), item("T3")}, {}}},
        // An empty today takes the first week pick.
        {R"({"today":[],"week":[{"task":"T4","reasons":[]},{"task":"T1","reasons":[]},{"task":"T2","reasons":[]}]})",
         Plan{{item("T4")}, {item("T1"), item("T2")}}},
        // Numbers are trimmed of spaces and upper-cased; unknown and repeated ones drop out,
        // also the fourth of today, which is cut.
        {R"({"today":[{"task":" t3\t","reasons":[]},{"task":"T03","reasons":[]},{"task":"T1.","reasons":[]},{"task":"T2","reasons":[]},{"task":"T9","reasons":[]},{"task":"T3","reasons":[]},{"task":"T1","reasons":[]},{"task":"T4","reasons":[]}],)"
         R"("week":[{"task":"T3","reasons":[]},{"task":"T4","reasons":[]}],"extra":true})",
         Plan{{item("T3"), item("T2"), item("T1")}, {}}},
        // Every space separator is trimmed (a no-break space too), line breaks are not.
        {R"({"today":[{"task":"\nT1","reasons":[]}],"week":[]})", Plan{}},
        {R"({"today":[{"task":"\u00a0T1\u2003","reasons":[]}],"week":[]})", Plan{{item("T1")}, {}}},
        // Reasons: trimmed with line breaks, blank ones dropped, three kept, 200 characters each.
        {R"({"today":[{"task":"T2","reasons":["  ","\n first \n","second","","third","fourth"]}],"week":[]})",
         Plan{{item("T2", {"first", "second", "third"})}, {}}},
    };
    for (const Case &c : cases) {
        const auto read = plan(c.answer, table);
        // Ends the test before the line below reads a value that isn't there.
        ASSERT_TRUE(read.hasValue()) << c.answer << read.error().toStdString();
        EXPECT_EQ(*read, c.plan) << c.answer;
    }

    const QString longReason = QString(250, 'r');
    const auto cut = plan(QStringLiteral(R"({"today":[{"task":"T1","reasons":["%1"]}],"week":[]})").arg(longReason).toUtf8(), table);
    ASSERT_TRUE(cut.hasValue());
    EXPECT_EQ(cut->today.first().reasons, QStringList{QString(200, 'r')});

    // Here the shape is wrong, not a number: a list or the reasons are missing, a type doesn't
    // fit, or the text isn't a JSON object. The whole answer then fails, with a message that must
    // not be empty.
    for (const char *bad : {R"({"today":[]})", R"({"today":[{"task":"T1"}],"week":[]})", R"({"today":[{"task":1,"reasons":[]}],"week":[]})",
                            R"({"today":[],"week":null})", "[]", "", "not json"}) {
        const auto failed = plan(bad, table);
        ASSERT_FALSE(failed.hasValue()) << bad;
        EXPECT_FALSE(failed.error().isEmpty()) << bad;
    }
}

TEST(ScheduleAnswer, OneItemPerCanonicalTask)
{
    // Two numbers that stand for canonically equal texts of one project give one item.
    const ProjectBrief app = scheduleBrief(scheduleAppID, "App", {QStringLiteral("Caf\u00E9")}, {QStringLiteral("Cafe\u0301")});
    const SchedulePrompt prompt = schedulePrompt({{app}, {}}, QDateTime(QDate(2025, 3, 10), QTime(9, 0), Qt::UTC));
    // T1 and T2 are separate entries in the table, so comparing the numbers alone would keep both.
    // Their ids are canonically equal, and today is read first, so its item stays and the week's
    // is dropped.
    const auto read = plan(R"({"today":[{"task":"T1","reasons":[]}],"week":[{"task":"T2","reasons":[]}]})", prompt.tasks);
    ASSERT_TRUE(read.hasValue());
    EXPECT_EQ(read->today.size(), 1);
    EXPECT_TRUE(read->week.isEmpty());
}

TEST(ScheduleAnswer, OrderedPutsRankedFirst)
{
    const QHash<QString, std::optional<int>> ranks{{"a", 2}, {"b", std::nullopt}, {"c", 0}, {"d", 2}, {"e", std::nullopt}};
    // c has rank 0 and comes first; a and d share rank 2 and fall back to the comparison by text.
    // b and e have no rank, so they follow all ranked ones, again in text order.
    const QStringList sorted = ordered(QStringList{"e", "a", "b", "c", "d"}, [&](const QString &x) { return ranks.value(x); },
                                       [](const QString &x, const QString &y) { return x < y; });
    EXPECT_EQ(sorted, (QStringList{"c", "a", "d", "b", "e"}));
}

TEST(SmartScheduleTiming, IsDue)
{
    const QTimeZone berlin("Europe/Berlin");
    ASSERT_TRUE(berlin.isValid());
    const auto at = [&](int day, int hour, int minute = 0, int second = 0) {
        return QDateTime(QDate(2025, 6, day), QTime(hour, minute, second), berlin);
    };
    const std::optional<QDateTime> none;
    struct Case {
        std::optional<QDateTime> planMadeAt;
        bool todayIsDone;
        std::optional<QDateTime> lastTry;
        QDateTime now;
        bool due;
    };
    // After a try, 30 minutes must pass: 1800 seconds is enough, 1799.999 is not. This holds even
    // when the plan is old or today is done. Otherwise a plan is due when there is none, when
    // today's tasks are done, or when 05:00 has come and the plan is from before it. A plan made
    // at 05:00 sharp already belongs to the new morning, while one from 04:59:59 doesn't.
    const Case cases[] = {
        {none, false, at(10, 9).addSecs(-1799), at(10, 9), false},
        {none, false, at(10, 9).addSecs(-1800), at(10, 9), true},
        {none, false, at(10, 9).addMSecs(-1799999), at(10, 9), false},
        {none, false, at(10, 9).addSecs(60), at(10, 9), false}, // a try in the future
        {none, false, none, at(10, 3), true},
        {at(9, 22), false, none, at(10, 4, 59, 59), false},
        {at(9, 22), false, none, at(10, 5), true},
        {at(9, 22), true, at(10, 4), at(10, 4, 20), false},
        {at(10, 5), false, none, at(10, 9), false},
        {at(10, 4, 59, 59), false, none, at(10, 9), true},
        {at(10, 7), true, none, at(10, 15), true},
        {at(10, 7), false, none, at(10, 15), false},
        {at(10, 1), true, none, at(10, 2), true},
        {at(10, 1), false, none, at(10, 2), false},
        // The same moments handed over in UTC: the day and the morning are Berlin's.
        {at(9, 22).toUTC(), false, none, at(10, 5).toUTC(), true},
        {at(10, 1).toUTC(), false, none, at(10, 4, 59).toUTC(), false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SmartScheduleTiming::isDue(c.planMadeAt, c.todayIsDone, c.lastTry, c.now, berlin), c.due)
            << c.now.toString(Qt::ISODate).toStdString() << " plan "
            << (c.planMadeAt ? c.planMadeAt->toString(Qt::ISODate).toStdString() : "none");
    }

    // On the day clocks go forward at 02:00, 05:00 is 03:00 UTC, not the 04:00 of midnight's offset.
    const QDateTime springMorning(QDate(2025, 3, 30), QTime(3, 0), Qt::UTC);
    // The plan is one second older than the morning and the check falls exactly on it. With
    // midnight's offset the morning would be an hour later and this wouldn't be due yet.
    EXPECT_TRUE(SmartScheduleTiming::isDue(springMorning.addSecs(-1), false, none, springMorning, berlin));
    EXPECT_FALSE(SmartScheduleTiming::isDue(springMorning, false, none, springMorning.addSecs(1800), berlin));
    // One second before the morning, 04:59:59 in Berlin, a plan from two hours earlier still
    // stands.
    EXPECT_FALSE(SmartScheduleTiming::isDue(springMorning.addSecs(-7200), false, none, springMorning.addSecs(-1), berlin));
    // A zone Qt cannot name stands for the C library's local time (here UTC).
    {
        // The extra block limits the guard to these checks. One second before 05:00 UTC it is
        // already 06:59:59 in Berlin, so the second check would fail if Berlin's time were used.
        test::TimeZoneGuard utc("UTC");
        const QDateTime utcMorning(QDate(2025, 6, 10), QTime(5, 0), Qt::UTC);
        EXPECT_TRUE(SmartScheduleTiming::isDue(at(9, 22), false, none, utcMorning, QTimeZone()));
        EXPECT_FALSE(SmartScheduleTiming::isDue(at(9, 22), false, none, utcMorning.addSecs(-1), QTimeZone()));
    }
}

TEST(SmartScheduleTiming, TheMorningAcrossClockChangesAndZones)
{
    // Clocks change at 05:00 in this zone: in spring 05:00 never shows, so the morning is the
    // end of the gap; in autumn it shows twice, and the earlier one counts.
    const QTimeZone atFive("XST-1XDT,M3.5.0/5,M10.5.0/6");
    const QTimeZone tokyo("Asia/Tokyo");
    const QTimeZone berlin("Europe/Berlin");
    // Stops here if a zone can't be built on this system, so that it doesn't show up as wrong due
    // times below.
    for (const QTimeZone &zone : {atFive, tokyo, berlin})
        ASSERT_TRUE(zone.isValid()) << zone.id().toStdString();
    const auto utc = [](const char *text) { return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate); };
    const struct {
        // A reference to one of the zones declared above, which have to outlive the table.
        const QTimeZone &zone;
        const char *planMadeAt;
        const char *now;
        bool due;
    } cases[] = {
        {atFive, "2026-03-28T12:00:00Z", "2026-03-29T03:59:59Z", false},
        {atFive, "2026-03-28T12:00:00Z", "2026-03-29T04:00:00Z", true},
        {atFive, "2026-10-24T12:00:00Z", "2026-10-25T02:59:59Z", false},
        {atFive, "2026-10-24T12:00:00Z", "2026-10-25T03:00:00Z", true},
        {tokyo, "2026-03-02T10:00:00Z", "2026-03-02T19:59:59Z", false},
        {tokyo, "2026-03-02T10:00:00Z", "2026-03-02T20:00:00Z", true},
        {tokyo, "2026-03-02T20:00:00Z", "2026-03-03T02:00:00Z", false},
        {berlin, "2026-03-28T12:00:00Z", "2026-03-29T02:59:59Z", false},
        {berlin, "2026-03-28T12:00:00Z", "2026-03-29T03:00:00Z", true},
        {berlin, "2026-10-24T12:00:00Z", "2026-10-25T03:59:59Z", false},
        {berlin, "2026-10-24T12:00:00Z", "2026-10-25T04:00:00Z", true},
    };
    // Today is not done and there was no earlier try, so the 05:00 rule alone decides. The rows
    // come in pairs one second apart around the morning; for Tokyo that is 20:00 UTC of the day
    // before. The third Tokyo row has a plan made exactly then, which still holds at 11:00 local
    // time.
    for (const auto &c : cases)
        EXPECT_EQ(SmartScheduleTiming::isDue(utc(c.planMadeAt), false, std::nullopt, utc(c.now), c.zone), c.due)
            << c.zone.id().toStdString() << " " << c.now;
}

} // namespace smart_schedule_test
