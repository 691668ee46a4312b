/*
 * Tests how projects are ranked for Today and how the Git state behind that ranking is loaded. A
 * table drives the ranking function directly over nine fixed projects, and one test repeats the
 * main ordering through AppState with project files scanned from disk. The loading tests replace
 * Git with one whose inspections block on a condition variable, so the test decides when each ends
 * and can observe queueing and the limit on parallel work. The last test follows a real temporary
 * repository from load to pulse to ranked entry.
 */
#include "AppStateFixture.h"

#include "Quorvel/Advice/ClaudeAdviceStore.h"
#include "Quorvel/Analysis/InsightsStore.h"
#include "QuorvelCore/Advice/SmartSchedule.h"
#include "QuorvelCore/Git/GitInspecting.h"

#include "support/EventLoopWait.h"
#include "support/QStringPrinter.h"
#include "support/QuietGit.h"
#include "support/TempGitRepository.h"

#include <QMutex>
#include <QRegularExpression>
#include <QWaitCondition>

#include <gtest/gtest.h>

#include <algorithm>

using namespace quorvel;
using quorvel::test::AppStateFixture;
using quorvel::test::finish;
using quorvel::test::waitUntil;

namespace {

// Keeps the order of the entries, so comparing the result checks the ranking as well as the
// membership.
QStringList names(const QList<TodayEntry> &entries)
{
    QStringList list;
    for (const TodayEntry &entry : entries)
        list.append(entry.project.name);
    return list;
}

QStringList names(const QList<Project> &projects)
{
    QStringList list;
    for (const Project &project : projects)
        list.append(project.name);
    return list;
}

// The ranking as a pure function, over one library of projects:
//   Blocked   active, open blocker (40)          Paused  paused, open blocker (40)
//   Ahead     active, 1 commit not pushed (10)    Quiet   active, nothing (0), newest
//   Failed    active, Git failed (0)              Twin1, Twin2 both named Twin: active,
//                                                 nothing (0), changed at the same time
//   Low       planning, low priority (-10)        Idea    idea, open blocker (40)
struct TodayRankingCase {
    const char *name;
    // An empty set puts no project on Today, even one that the plan names.
    std::set<ProjectStatus> statuses;
    // Plan items as "Name" (by name) or "#Label" (by that project's identifier); "#?Twin"
    // names Twin under an identifier of no project.
    QStringList today;
    QStringList week;
    // Tells an empty plan from no plan: when false, the ranking gets a null pointer whatever today
    // and week hold.
    bool hasPlan;
    bool onlyNeedingAttention;
    // Labels rather than project names, because only labels tell Twin1 from Twin2.
    QStringList expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its raw
// bytes.
void PrintTo(const TodayRankingCase &row, std::ostream *out)
{
    *out << row.name;
}

class TodayRankingTable : public testing::TestWithParam<TodayRankingCase> {};

TEST_P(TodayRankingTable, Orders)
{
    const TodayRankingCase &row = GetParam();
    // A fixed time in UTC, so neither the day of the run nor the local time zone can change a
    // result.
    const QDateTime now(QDate(2026, 5, 4), QTime(9, 0), Qt::UTC);
    QList<Project> library;
    QHash<QUuid, TodayPulse> pulses;
    QHash<QString, ProjectInsights> insights;
    QHash<QUuid, QString> labels;
    const auto add = [&](const char *label, ProjectStatus status, int minutesAgo, const char *file,
                         std::optional<GitInspection> git) {
        Project project;
        project.id = QUuid::createUuid();
        // Cuts one trailing digit, so Twin1 and Twin2 both become projects named Twin, while
        // labels keeps the full label under each identifier.
        project.name = QString::fromUtf8(label).remove(QRegularExpression(QStringLiteral("\\d$")));
        labels.insert(project.id, QString::fromUtf8(label));
        project.status = status;
        // The library's size before the append makes each path unique even when names repeat:
        // Twin1 gets /projects/Twin1 and Twin2 gets /projects/Twin7. Insights are keyed by this
        // path.
        project.folderPath = QStringLiteral("/projects/") + project.name + QString::number(library.size());
        project.updatedAt = now.addSecs(-60 * minutesAgo);
        library.append(project);
        // Without a file the project has no insights entry at all, which differs from an entry for
        // an empty file.
        if (file) {
            ProjectInsights scanned;
            scanned.file = QuorvelFile::parse(QString::fromUtf8(file));
            insights.insert(project.folderPath, scanned);
        }
        if (git)
            pulses.insert(project.id, TodayPulse {git, std::nullopt, std::nullopt});
    };
    GitSnapshot ahead;
    ahead.ahead = 1;
    // Insertion order matters for the twins only: both changed five minutes ago with score 0, so
    // Twin1 must be added before Twin2 to be expected first.
    add("Quiet", ProjectStatus::active, 1, nullptr, std::nullopt);
    add("Twin1", ProjectStatus::active, 5, nullptr, std::nullopt);
    add("Low", ProjectStatus::planning, 2, "---\npriority: low\n---\n", std::nullopt);
    add("Paused", ProjectStatus::paused, 3, "## Blocked\n- [ ] wait\n", std::nullopt);
    add("Ahead", ProjectStatus::active, 9, nullptr, GitInspection::repository(ahead));
    // Has an open task under Now but no blocker, so it ranks with the projects of score 0: after
    // Quiet, changed 1 minute ago, and before the twins, changed 5 minutes ago.
    add("Failed", ProjectStatus::active, 4, "## Now\n- [ ] a\n",
        GitInspection::failed(GitInspectionError::failed(QStringLiteral("boom"))));
    add("Blocked", ProjectStatus::active, 9, "## Blocked\n- [ ] wait\n", std::nullopt);
    add("Twin2", ProjectStatus::active, 5, nullptr, std::nullopt);
    add("Idea", ProjectStatus::idea, 9, "## Blocked\n- [ ] wait\n", std::nullopt);

    const auto item = [&](const QString &spec) {
        ClaudeAdvice::ScheduleItem planned;
        planned.task = QStringLiteral("task");
        // Must be tested before the plain "#" form, since "#?Twin" starts with "#" too and would
        // be looked up as the label "?Twin".
        if (spec.startsWith(u"#?")) {
            planned.project = spec.mid(2);
            planned.projectID = QUuid::createUuid();
        } else if (spec.startsWith(u'#')) {
            // No project has this name, so the item can match through its identifier only.
            planned.project = QStringLiteral("another name");
            // A reverse lookup from label to identifier. Labels are unique, so it has one answer;
            // a mistyped label would give a null identifier instead of an error.
            planned.projectID =
                labels.key(spec.mid(1));
        } else {
            // The identifier stays unset, so matching goes by name and "Twin" reaches both twins.
            planned.project = spec;
        }
        return planned;
    };
    ClaudeAdvice::Plan plan;
    for (const QString &spec : row.today)
        plan.today.append(item(spec));
    for (const QString &spec : row.week)
        plan.week.append(item(spec));
    PageLayout layout;
    layout.todayStatuses = row.statuses;

    // Entries are turned back into labels through their identifiers, as the two Twin entries would
    // read the same by name.
    QStringList ranked;
    for (const TodayEntry &entry : TodayRanking::ranked(library, pulses, insights,
                                                        row.hasPlan ? &plan : nullptr, layout, row.onlyNeedingAttention, now))
        ranked.append(labels.value(entry.project.id));
    EXPECT_EQ(ranked, row.expected);
}

// Leaves out idea, so the Idea project is missing from the rows that use this set although its
// blocker scores 40.
const std::set<ProjectStatus> activePlanningPaused {ProjectStatus::active, ProjectStatus::planning,
                                                    ProjectStatus::paused};

// In PlanFirst, Low and Quiet lead as today's items. The week then adds both twins and Blocked,
// while its second mention of Low changes nothing. Paused (40), Ahead (10) and Failed (0) follow
// by score. In PlanWithFilter the filter drops Low although it is planned, and Ahead with 10 still
// precedes Blocked with 40 because the week names it.
INSTANTIATE_TEST_SUITE_P(
    AppStateToday, TodayRankingTable,
    testing::Values(
        // Score, then the status order (active before planning before paused), then the newest
        // change; equal times keep library order, and a failed Git is no snapshot.
        TodayRankingCase {"NoPlan", activePlanningPaused, {}, {}, false, false,
                          {"Blocked", "Paused", "Ahead", "Quiet", "Failed", "Twin1", "Twin2", "Low"}},
        TodayRankingCase {"OnlyNeedingAttention", activePlanningPaused, {}, {}, false, true,
                          {"Blocked", "Paused", "Ahead"}},
        TodayRankingCase {"EmptyPlanRanksNothing", activePlanningPaused, {}, {}, true, true,
                          {"Blocked", "Paused", "Ahead"}},
        // Today's projects in plan order, then those only in the week, then the rest; a low
        // score stays first when planned, and the two of one name share a rank.
        TodayRankingCase {"PlanFirst", activePlanningPaused, {"#Low", "Quiet"}, {"Twin", "#Blocked", "#Low"}, true, false,
                          {"Low", "Quiet", "Twin1", "Twin2", "Blocked", "Paused", "Ahead", "Failed"}},
        TodayRankingCase {"PlanWithFilter", activePlanningPaused, {"#Low"}, {"#Ahead", "Paused"}, true, true,
                          {"Ahead", "Paused", "Blocked"}},
        // An item under an identifier never falls back to its name.
        TodayRankingCase {"IdentifierNeverFallsBackToName", activePlanningPaused, {"#?Twin"}, {}, true, false,
                          {"Blocked", "Paused", "Ahead", "Quiet", "Failed", "Twin1", "Twin2", "Low"}},
        // Only the chosen statuses are on Today; the idea follows the fixed order when chosen.
        TodayRankingCase {"ChosenStatuses", {ProjectStatus::idea, ProjectStatus::paused}, {}, {}, false, false,
                          {"Paused", "Idea"}},
        TodayRankingCase {"NoStatuses", {}, {"Quiet"}, {}, true, false, {}}),
    [](const testing::TestParamInfo<TodayRankingCase> &info) { return std::string(info.param.name); });

TEST(AppStateToday, RanksByAttentionThenStatusThenNewestChange)
{
    AppStateFixture fixture;
    AppState &state = fixture.make();
    ProjectLibrary &library = *fixture.library;
    QDateTime clock(QDate(2026, 5, 4), QTime(9, 0), Qt::UTC);
    // The library reads the variable by reference, so moving clock forward below changes the time
    // it sees.
    library.setClock([&] { return clock; });
    // Writes the file before the project is added and scanned. An empty byte array means the
    // folder gets no project file.
    const auto add = [&](const char *name, ProjectStatus status, const QByteArray &file) {
        if (!file.isEmpty())
            fixture.data.write(QString::fromLatin1(name) + "/QUORVEL.md", file);
        const QUuid id = library.addProject(fixture.data.mkdir(QString::fromLatin1(name))).projectID;
        // Moves on a minute for each project, so no two are updated at the same reading.
        clock = clock.addSecs(60);
        library.updateProject(id, [&](Project &p) {
            p.name = QString::fromLatin1(name);
            p.status = status;
        });
        // Waits for the scan, because the rankings below are read at once and need the blockers
        // and priorities found in the files.
        EXPECT_TRUE(finish(state.scanInsights(*library.project(id), true)));
        return id;
    };
    add("idle-active", ProjectStatus::active, {});
    add("blocked-paused", ProjectStatus::paused, "## Blocked\n- [ ] wait\n");
    add("blocked-active", ProjectStatus::active, "## Blocked\n- [ ] wait\n");
    const QUuid low = add("low-planning", ProjectStatus::planning, "---\npriority: low\n---\n");
    add("idle-planning", ProjectStatus::planning, {});
    add("shipped", ProjectStatus::shipped, "## Blocked\n- [ ] wait\n");

    EXPECT_EQ(names(state.todayProjects()),
              (QStringList {"idle-active", "blocked-paused", "blocked-active", "low-planning", "idle-planning"}))
        << "shipped is not among Today's statuses";
    // idle-active was added first and idle-planning fifth, yet idle-active leads: at equal scores
    // the status decides before the newest change does.
    EXPECT_EQ(names(state.rankedToday(false)),
              (QStringList {"blocked-active", "blocked-paused", "idle-active", "idle-planning", "low-planning"}))
        << "score, then the status order, a negative score last";
    EXPECT_EQ(names(state.rankedToday(true)), (QStringList {"blocked-active", "blocked-paused"}));

    // low-planning ranked last just above, so its move to the front can come only from this
    // scheduled item.
    state.advice().addToSchedule({low, QStringLiteral("low-planning"), QStringLiteral("x"), true, {}, {}}, false);
    EXPECT_EQ(names(state.rankedToday(false)).first(), QStringLiteral("low-planning")) << "the stored plan ranks first";
}

// Git whose inspections wait until the test lets them end, one release per inspection of a
// folder; each answers a snapshot whose `ahead` counts that folder's inspections so far.
class HeldTodayGit final : public test::QuietGit {
public:
    // Lets go of inspections that are still waiting, so none stays blocked for want of a release.
    ~HeldTodayGit() override { releaseAll(); }

    // Blocks the calling thread, so it has to run on another thread than the one that calls
    // release. Each call takes the next number for its folder and waits until that many releases
    // were given: the second inspection of a folder needs two in total. A release given early is
    // therefore kept, not lost.
    GitInspection inspect(const QString &folder) const override
    {
        QMutexLocker locker(&m_mutex);
        const int number = ++m_started[folder];
        ++m_running;
        m_mostAtOnce = std::max(m_mostAtOnce, m_running);
        // The wait gives up the mutex while asleep, which lets release and the counters in. It is
        // a loop because wakeAll wakes the waiters of every folder, and each must check its own
        // count again.
        while (!m_releasedAll && m_released.value(folder) < number)
            m_changed.wait(&m_mutex);
        // Counted down under the same mutex before returning, so running() covers only the
        // inspections still held.
        --m_running;
        GitSnapshot snapshot;
        snapshot.ahead = number;
        return GitInspection::repository(snapshot);
    }
    void release(const QString &folder)
    {
        QMutexLocker locker(&m_mutex);
        // A count and not a flag, so one call ends one inspection and leaves later ones of the
        // folder waiting.
        ++m_released[folder];
        m_changed.wakeAll();
    }
    void releaseAll()
    {
        QMutexLocker locker(&m_mutex);
        // Stays set, so inspections that start afterwards pass without waiting.
        m_releasedAll = true;
        m_changed.wakeAll();
    }
    int started(const QString &folder) const
    {
        QMutexLocker locker(&m_mutex);
        // Gives 0 for a folder never inspected, without adding it to the hash.
        return m_started.value(folder);
    }
    int running() const
    {
        QMutexLocker locker(&m_mutex);
        return m_running;
    }
    int mostAtOnce() const
    {
        QMutexLocker locker(&m_mutex);
        return m_mostAtOnce;
    }


private:
    // Mutable, like the counters below, because inspect overrides a const method and still has to
    // lock and count.
    mutable QMutex m_mutex;
    mutable QWaitCondition m_changed;
    mutable QHash<QString, int> m_started;
    QHash<QString, int> m_released;
    bool m_releasedAll = false;
    mutable int m_running = 0;
    mutable int m_mostAtOnce = 0;
};

// An AppState over the held Git and `count` active projects in folders of their own.
struct HeldTodayLoad {
    AppStateFixture fixture;
    std::shared_ptr<HeldTodayGit> git = std::make_shared<HeldTodayGit>();
    // Points into the fixture, which owns the state; it is not valid once the destructor resets
    // that.
    AppState *state = nullptr;
    // Runs parallel to folders: index i in both lists is the project in folder "p" followed by i.
    QList<QUuid> ids;
    QStringList folders;

    explicit HeldTodayLoad(int count)
    {
        for (int i = 0; i < count; ++i) {
            folders.append(fixture.data.mkdir(QStringLiteral("p%1").arg(i)));
            ids.append(fixture.library->addProject(folders.last()).projectID);
        }
        // Set before make(), so the state is built over the held Git.
        fixture.git = git;
        state = &fixture.make();
    }
    ~HeldTodayLoad()
    {
        // Releases come before the reset, so no inspection is left held when the state goes away,
        // even if a failed ASSERT ended the test early.
        git->releaseAll();
        fixture.state.reset();
    }
    // Gives 0 when there is no pulse, no Git result or no snapshot. Real counts start at 1, so 0
    // can only mean that nothing was stored.
    int ahead(int project) const
    {
        const TodayPulse pulse = state->todayPulses().value(ids.at(project));
        return pulse.git && pulse.git->snapshot() ? pulse.git->snapshot()->ahead : 0;
    }
};

TEST(AppStateToday, CallsDuringALoadShareOneMoreLoadThatRunsAfterIt)
{
    HeldTodayLoad held(1);
    AppState &state = *held.state;
    const QString folder = held.folders.first();
    const QFuture<void> first = state.loadToday();
    // The first load must really be inside Git before the next calls are made, or they would not
    // be calls during a load.
    ASSERT_TRUE(waitUntil([&] { return held.git->started(folder) == 1; }));
    const QFuture<void> second = state.loadToday();
    const QFuture<void> third = state.loadToday();
    // Turns the event loop for a while, giving a load that wrongly started beside the first a
    // chance to show up.
    test::runEventLoop(50);
    EXPECT_EQ(held.git->started(folder), 1) << "nothing starts beside the held load";

    held.git->release(folder);
    ASSERT_TRUE(finish(first));
    EXPECT_EQ(held.ahead(0), 1);
    EXPECT_FALSE(second.isFinished()) << "the queued load has not run yet";
    ASSERT_TRUE(waitUntil([&] { return held.git->started(folder) == 2; })) << "one more load follows the held one";
    held.git->release(folder);
    ASSERT_TRUE(finish(second));
    ASSERT_TRUE(finish(third));
    test::runEventLoop(50);
    EXPECT_EQ(held.git->started(folder), 2) << "the two calls shared one load";
    EXPECT_EQ(held.ahead(0), 2) << "the newer load's pulse is what stays";

    // With nothing running, a call starts its own load at once.
    const QFuture<void> fourth = state.loadToday();
    ASSERT_TRUE(waitUntil([&] { return held.git->started(folder) == 3; }));
    held.git->release(folder);
    ASSERT_TRUE(finish(fourth));
    EXPECT_EQ(held.ahead(0), 3);
}

TEST(AppStateToday, PulsesAreStoredAsGitFinishesAtMostEightProjectsAtOnce)
{
    HeldTodayLoad held(10);
    AppState &state = *held.state;
    const QFuture<void> load = state.loadToday();
    // Ten projects are loaded and none is released yet, so the count settles at the limit.
    ASSERT_TRUE(waitUntil([&] { return held.git->running() == 8; }));
    test::runEventLoop(50);
    EXPECT_EQ(held.git->running(), 8);
    EXPECT_EQ(held.git->started(held.folders.at(8)), 0) << "the ninth waits for a place";

    held.git->release(held.folders.at(3));
    ASSERT_TRUE(waitUntil([&] { return state.todayPulses().contains(held.ids.at(3)); }));
    EXPECT_EQ(state.todayPulses().size(), 1) << "each pulse is stored as it arrives";
    ASSERT_TRUE(waitUntil([&] { return held.git->started(held.folders.at(8)) == 1; })) << "its place goes to the next";
    held.git->release(held.folders.at(0));
    ASSERT_TRUE(waitUntil([&] { return state.todayPulses().contains(held.ids.at(0)); }));
    EXPECT_EQ(state.todayPulses().size(), 2);
    EXPECT_FALSE(load.isFinished());

    // Folders 0 and 3 get a second release that no inspection uses; the other eight, two of which
    // had to wait for a place, need exactly this one.
    for (const QString &folder : std::as_const(held.folders))
        held.git->release(folder);
    ASSERT_TRUE(finish(load));
    EXPECT_EQ(state.todayPulses().size(), 10);
    // The highest count seen over the whole load, so it also covers the moments when a freed place
    // was handed on.
    EXPECT_EQ(held.git->mostAtOnce(), 8);
}

TEST(AppStateToday, LoadingGathersEachProjectsGitAndScansIt)
{
    AppStateFixture fixture;
    AppState &state = fixture.make();
    test::TempGitRepository repository;
    repository.write("QUORVEL.md", "## Now\n- [ ] x\n");
    repository.commitAll("start");
    repository.git({"tag", "v1.2.0"});
    // Written after the commit and the tag, so the working tree has a change while the tag still
    // marks the latest commit.
    repository.write("new.txt", "uncommitted");
    const QUuid id = fixture.library->addProject(repository.path()).projectID;
    const QUuid gone = fixture.library->addProject(fixture.data.mkdir("gone")).projectID;
    ASSERT_TRUE(QDir(fixture.data.filePath("gone")).removeRecursively());
    // The folder was deleted behind the library's back, so its availability is refreshed before
    // the load relies on it.
    fixture.library->refreshFolderAvailability(gone);

    ASSERT_TRUE(finish(state.loadToday()));
    ASSERT_TRUE(state.todayPulses().contains(id));
    EXPECT_FALSE(state.todayPulses().contains(gone)) << "a missing folder is not loaded";
    const TodayPulse pulse = state.todayPulses().value(id);
    ASSERT_TRUE(pulse.git && pulse.git->isRepository());
    ASSERT_TRUE(pulse.versionTag);
    // The tag was v1.2.0; the number is kept without its leading v.
    EXPECT_EQ(pulse.versionTag->number, QStringLiteral("1.2.0"));
    EXPECT_FALSE(pulse.lastSession);
    EXPECT_TRUE(state.insights().insights(*fixture.library->project(id))) << "the load asks for a scan";
    const QList<TodayEntry> ranked = state.rankedToday(true);
    // Only the repository passes the attention filter, and the uncommitted file must be among its
    // reasons.
    ASSERT_EQ(ranked.size(), 1);
    EXPECT_TRUE(ranked.first().attention.reasons.join(' ').contains(u"uncommitted", Qt::CaseInsensitive))
        << qPrintable(ranked.first().attention.reasons.join(" / "));
}

} // namespace
