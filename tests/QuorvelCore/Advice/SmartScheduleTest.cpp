#include "QuorvelCore/Advice/SmartSchedule.h"

#include "QuorvelShared/Foundation/StrictJson.h"
#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::ClaudeAdvice;

namespace {

const QUuid scheduleAppID = QUuid::fromString(QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"));
const QUuid scheduleWebID = QUuid::fromString(QStringLiteral("0b5d7a3c-1111-4222-8333-944455556666"));

ScheduleItem scheduleItem(const std::optional<QUuid> &projectID, const QString &project, const QString &task,
                          std::optional<bool> addedByYou = std::nullopt)
{
    return ScheduleItem{projectID, project, task, true, {}, addedByYou};
}

} // namespace

TEST(SchedulePlan, IdsSectionsAndBelonging)
{
    const ScheduleItem byID = scheduleItem(scheduleAppID, "App", "Fix | login");
    const ScheduleItem byName = scheduleItem(std::nullopt, "Web|Site", "Fix login");
    EXPECT_EQ(byID.id(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F|Fix | login");
    EXPECT_EQ(byName.id(), "Web|Site|Fix login");
    EXPECT_EQ(planID(std::nullopt, "Web|Site", "Fix login"), byName.id());
    EXPECT_EQ(byID.section(), QuorvelFile::Section::now);
    EXPECT_EQ(ScheduleItem{}.section(), QuorvelFile::Section::next);

    // By identifier the name is ignored; by name, canonically equal names match.
    EXPECT_TRUE(byID.belongs(scheduleAppID, "Renamed"));
    EXPECT_FALSE(byID.belongs(scheduleWebID, "App"));
    EXPECT_TRUE(byName.belongs(scheduleWebID, "Web|Site"));
    EXPECT_FALSE(byName.belongs(scheduleWebID, "web|site"));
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
    const ScheduleItem cDecomposed = scheduleItem(std::nullopt, "Web", QStringLiteral("Cafe\u0301"), true);

    Plan plan{{a, b}, {c, a}};
    EXPECT_TRUE(plan.contains(cDecomposed.id()));
    EXPECT_FALSE(plan.contains("App|A"));

    // Moving to today keeps the stored item (its reasons, no flag), once.
    Plan moved = plan;
    moved.put(cDecomposed, true);
    EXPECT_EQ(moved.today, (QList<ScheduleItem>{a, b, c}));
    EXPECT_EQ(moved.week, QList<ScheduleItem>{a});

    // An id that stands twice collapses into the first one found, today before week.
    ScheduleItem aElsewhere = a;
    aElsewhere.reasons = {"week copy"};
    Plan twice{{a, b}, {aElsewhere}};
    twice.put(aElsewhere, false);
    EXPECT_EQ(twice.today, QList<ScheduleItem>{b});
    EXPECT_EQ(twice.week, QList<ScheduleItem>{a});

    // The only today item put into the week leaves today empty; a new item is appended as given.
    Plan single{{b}, {}};
    single.put(b, false);
    EXPECT_TRUE(single.today.isEmpty());
    single.put(cDecomposed, true);
    EXPECT_EQ(single.today, QList<ScheduleItem>{cDecomposed});

    plan.remove(QStringLiteral("Web|Cafe\u0301"));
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

    QStringList asked;
    const auto stillOpen = [&](const ScheduleItem &item) {
        asked.append(item.task);
        return item.task != "Done";
    };
    EXPECT_EQ(fresh.keeping(Plan{{notYours}, {claudeA}}, {}, stillOpen), fresh);
    EXPECT_TRUE(asked.isEmpty()); // only the user's additions are tested

    ScheduleItem yoursB = claudeB;
    yoursB.addedByYou = true;
    const Plan previous{{yoursDone, yoursOpen, notYours}, {yoursB, yoursWeek}};
    const Plan kept = fresh.keeping(previous, QSet<QString>{"E621E1F8-C36C-495A-93FC-0C247A3E6E5F|A", yoursWeek.id()}, stillOpen);
    EXPECT_EQ(asked, (QStringList{"Done", "Open", "B", "Later"}));
    // Claude's B moves, unflagged, to the list the user chose; a removed id the user added stays.
    EXPECT_EQ(kept, (Plan{{yoursOpen}, {claudeB, yoursWeek}}));
}

TEST(SchedulePlan, RankIsTheFirstPositionAcrossTodayAndWeek)
{
    const Plan plan{{scheduleItem(std::nullopt, "Web", "1"), scheduleItem(scheduleAppID, "App", "2"),
                     scheduleItem(scheduleAppID, "App", "3")},
                    {scheduleItem(scheduleWebID, "Docs", "4")}};
    EXPECT_EQ(plan.rank(scheduleAppID, "Anything"), 1);
    EXPECT_EQ(plan.rank(scheduleWebID, "Docs"), 3);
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
        readScheduleItem(itemReader);
        EXPECT_EQ(itemReader.ok(), c.ok) << c.json;
    }
    JsonReader withoutWeek(*parseJsonObject(R"({"today":[]})"));
    readPlan(withoutWeek);
    EXPECT_FALSE(withoutWeek.ok());
}
