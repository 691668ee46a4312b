#include "Quorvel/Advice/AdviceContext.h"
#include "Quorvel/Advice/ClaudeAdviceStore.h"
#include "Quorvel/Advice/ClaudeAnswersFile.h"
#include "QuorvelCore/Analysis/ProjectInsights.h"
#include "QuorvelCore/Git/GitInspector.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelCore/Process/SystemProcessRunner.h"
#include "QuorvelShared/Foundation/UuidText.h"

#include "Quorvel/App/AppStateFixture.h"

#include "support/ClaudeStandIn.h"
#include "support/EnvironmentGuard.h"
#include "support/EventLoopWait.h"
#include "support/HeldClaudeRunner.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"
#include "support/TempGitRepository.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using namespace quorvel;
using quorvel::test::TempDir;
using quorvel::test::waitUntil;
using quorvel::test::HeldClaudeRunner;

namespace {

using ClaudeAdvice::Kind;
using ClaudeAdvice::ScheduleItem;

// The store's view of the application over a real library and the real Git inspector;
// each project's scan is its QUORVEL.md text given by the test.
class FakeAdviceContext final : public AdviceContext {
public:
    std::unique_ptr<ProjectLibrary> projects =
        std::make_unique<ProjectLibrary>(std::nullopt, FolderLocator {}, std::chrono::milliseconds(0));
    // A project without an entry has no insights at all, which differs from one whose file is
    // empty.
    QHash<QUuid, QuorvelFile> files;
    QList<QUuid> scans;
    // Called inside scanInsights, before its future is returned, so a test can inspect or change
    // the state in the middle of a request.
    std::function<void(const Project &)> onScan;
    // Task states by task text; open otherwise.
    QHash<QString, ScheduleTaskState> states;
    bool automatic = true;
    // 08:00 UTC is 18:00 in the zone below, so the UTC day and the user's day are the same until
    // 14:00 UTC.
    QDateTime clock = QDateTime(QDate(2026, 5, 4), QTime(8, 0), Qt::UTC);
    QTimeZone zone = QTimeZone(10 * 3600);
    std::shared_ptr<GitInspecting> inspector =
        std::make_shared<GitInspector>(std::make_shared<SystemProcessRunner>(), QStringLiteral("/usr/bin/git"), 10);

    ProjectLibrary &library() const override { return *projects; }
    std::optional<ProjectInsights> insights(const Project &project) const override
    {
        if (!files.contains(project.id))
            return std::nullopt;
        ProjectInsights insights;
        insights.file = files.value(project.id);
        return insights;
    }
    // The scan is finished on return, since the insights are taken straight from files. The order
    // of calls is recorded, and the store is expected not to force a scan.
    QFuture<void> scanInsights(const Project &project, bool force) override
    {
        EXPECT_FALSE(force);
        scans.append(project.id);
        if (onScan)
            onScan(project);
        return QtFuture::makeReadyFuture();
    }
    std::shared_ptr<GitInspecting> git() const override { return inspector; }
    // Tasks are matched by text alone, so tasks with the same text in two projects share one
    // state.
    ScheduleTaskState taskState(const ScheduleItem &item) const override
    {
        return states.value(item.task, ScheduleTaskState::open);
    }
    bool smartScheduleAutomatic() const override { return automatic; }
    QDateTime now() const override { return clock; }
    QTimeZone timeZone() const override { return zone; }

    // An active project named `name` in a folder of `dir`, whose file holds these tasks.
    QUuid addProject(const TempDir &dir, const QString &name, const QByteArray &file)
    {
        const QUuid id = projects->addProject(dir.mkdir(name)).projectID;
        // The name is set explicitly, so that prompts and briefs show exactly the text the test
        // passed in.
        projects->updateProject(id, [&](Project &project) { project.name = name; });
        files.insert(id, QuorvelFile::parse(QString::fromUtf8(file)));
        return id;
    }
};

// Returns false if the future is not finished when waitUntil gives up, so callers assert on it
// before they read a result.
template<typename T> bool adviceFinished(const QFuture<T> &future)
{
    return waitUntil([&] { return future.isFinished(); });
}

// Everything a store test needs: a data folder, the held runner, the view of the state and
// a store over all of them, made on demand so that a test can write the file first.
struct StoreFixture {
    // Members are destroyed in reverse order, so the store goes first, while the context and
    // runner it uses still exist, and the folder goes last.
    TempDir data;
    std::shared_ptr<HeldClaudeRunner> runner = std::make_shared<HeldClaudeRunner>();
    FakeAdviceContext context;
    std::unique_ptr<ClaudeAdviceStore> store;

    // Ends runs that are still held before the members are destroyed, for instance when a failed
    // assertion left a test early.
    ~StoreFixture() { runner->closeAll(); }

    QString answersPath() const { return data.filePath("Quorvel/claude-answers.json"); }

    ClaudeAdviceStore &make(bool withFile = true)
    {
        // The predicate accepts a path that ends in /claude, so the command is found without a
        // real program in the home folder.
        return make(ClaudeCLI(runner, data.mkdir("home"), [](const QString &path) { return path.endsWith("/claude"); }),
                    withFile);
    }

    ClaudeAdviceStore &make(const ClaudeCLI &claude, bool withFile = true)
    {
        // With no path the store has no file to load from or save to and works in memory.
        store = std::make_unique<ClaudeAdviceStore>(withFile ? std::optional(answersPath()) : std::nullopt, claude);
        // The store keeps a pointer to the context, which gives it the time and the zone for the
        // edits made outside a request.
        store->setClock(&context);
        return *store;
    }

    // Starts with this schedule in the answers file.
    void writeSchedule(const ClaudeAdviceStore::Schedule &schedule) const
    {
        // Saves the schedule without ideas. It has to run before make, as the store does not look
        // at the file again afterwards.
        ClaudeAnswersFile::save(answersPath(), {schedule, std::nullopt});
    }

    // Reads the file afresh, so comparing it with the store shows that a change was really
    // written.
    ClaudeAnswersFile::Contents saved() const { return ClaudeAnswersFile::load(answersPath()); }
};

ScheduleItem adviceItem(const QString &project, const QString &task, bool inNow = true)
{
    ScheduleItem item;
    item.project = project;
    item.task = task;
    item.inNow = inNow;
    return item;
}

// A plus sign marks the tasks the user added, so one string comparison checks order, text and that
// mark together.
QStringList plannedTaskTexts(const QList<ScheduleItem> &items)
{
    QStringList list;
    for (const ScheduleItem &entry : items)
        list.append(entry.task + (entry.addedByYou.value_or(false) ? "+" : ""));
    return list;
}

TEST(ClaudeAdviceStore, TheEditsChangeThePlanAndKeepTodaysRemovals)
{
    StoreFixture fixture;
    ClaudeAdviceStore &store = fixture.make();
    QSignalSpy changes(&store, &ClaudeAdviceStore::scheduleChanged);

    // Without a schedule neither removing nor moving creates one; adding is the edit that does.
    store.removeFromSchedule(adviceItem("App", "A"));
    store.moveInSchedule(adviceItem("App", "A"), true);
    EXPECT_FALSE(store.schedule());
    EXPECT_FALSE(QFile::exists(fixture.answersPath())) << "an edit without a schedule writes nothing";

    // Adding without a schedule makes one by hand.
    store.addToSchedule(adviceItem("App", "A"), true);
    ASSERT_TRUE(store.schedule());
    // The distant past marks a plan that Claude was not asked for, which lets planIfDue treat it
    // as no plan at all.
    EXPECT_EQ(store.schedule()->askedAt, ClaudeAnswersFile::distantPast());
    EXPECT_FALSE(store.schedule()->automatic);
    EXPECT_EQ(plannedTaskTexts(store.schedule()->plan.today), QStringList {"A+"});
    EXPECT_EQ(fixture.saved().schedule, store.schedule());

    // Moving an item the plan lacks adds it unmarked; moving a planned one keeps it as it is.
    store.moveInSchedule(adviceItem("App", "B"), false);
    store.moveInSchedule(adviceItem("App", "A"), false);
    EXPECT_EQ(plannedTaskTexts(store.schedule()->plan.today), QStringList {});
    // Moving puts an item at the end of its new list, so A follows B, and A keeps the mark it got
    // when it was added by hand.
    EXPECT_EQ(plannedTaskTexts(store.schedule()->plan.week), (QStringList {"B", "A+"}));
    // Adding a planned task moves it unchanged, not marked as the user's.
    store.addToSchedule(adviceItem("App", "B"), true);
    EXPECT_EQ(plannedTaskTexts(store.schedule()->plan.today), QStringList {"B"});

    // Removals: one entry per task, sorted by code point, today's only.
    const QDateTime morning = fixture.context.clock;
    // B is removed twice, a minute apart: the list keeps one entry for it, while removedAt moves
    // on to the later time.
    store.removeFromSchedule(adviceItem("App", "B"));
    fixture.context.clock = morning.addSecs(60);
    store.removeFromSchedule(adviceItem("App", "B"));
    store.removeFromSchedule(adviceItem("App", QString::fromUtf8("\xEF\xBD\x9E")));   // U+FF5E
    store.removeFromSchedule(adviceItem("App", QString::fromUtf8("\xF0\x9F\x98\x80"))); // U+1F600
    // The two last texts tell the sort orders apart. By UTF-16 units the surrogate pair of U+1F600
    // starts with 0xD83D and would sort before 0xFF5E; by code point U+FF5E comes first.
    EXPECT_EQ(store.schedule()->removed,
              (QStringList {"App|B", QString::fromUtf8("App|\xEF\xBD\x9E"), QString::fromUtf8("App|\xF0\x9F\x98\x80")}));
    EXPECT_EQ(store.schedule()->removedAt, morning.addSecs(60));
    EXPECT_EQ(plannedTaskTexts(store.schedule()->plan.today), QStringList {});

    // Adding one back takes it out of the list and leaves the time.
    store.addToSchedule(adviceItem("App", "B"), true);
    store.addToSchedule(adviceItem("App", QString::fromUtf8("\xEF\xBD\x9E")), true);
    store.addToSchedule(adviceItem("App", QString::fromUtf8("\xF0\x9F\x98\x80")), true);
    EXPECT_EQ(store.schedule()->removed, QStringList());
    EXPECT_EQ(store.schedule()->removedAt, morning.addSecs(60));
    // An empty list and no list are different values here, so the comparison fails if saving drops
    // the empty one.
    EXPECT_EQ(fixture.saved().schedule->removed, QStringList()) << "an empty list is kept in the file";

    // The calendar day is the zone's (UTC+10): 14:00 UTC is already the next day there.
    store.removeFromSchedule(adviceItem("App", "A"));
    // At UTC+10 this is 00:00 on 5 May, while the UTC date is still the 4th, so a comparison by
    // UTC day would keep A in the list.
    fixture.context.clock = QDateTime(QDate(2026, 5, 4), QTime(14, 0), Qt::UTC);
    store.removeFromSchedule(adviceItem("App", "B"));
    EXPECT_EQ(store.schedule()->removed, QStringList {"App|B"}) << "a later day starts the list again";
    EXPECT_EQ(fixture.saved().schedule, store.schedule());
    EXPECT_GT(changes.size(), 5);
}

TEST(ClaudeAdviceStore, BriefsCoverTheUsableProjectsStillInTheLibraryWithTheirGitState)
{
    StoreFixture fixture;
    ClaudeAdviceStore &store = fixture.make();
    FakeAdviceContext &context = fixture.context;
    test::TempGitRepository repository;
    repository.write("QUORVEL.md", "## Now\n- [ ] Ship\n");
    repository.commitAll("start");
    // Written after the commit, so it is the one uncommitted file that the brief has to report.
    repository.write("new.txt", "uncommitted");
    const QUuid repo = context.projects->addProject(repository.path()).projectID;
    context.projects->updateProject(repo, [](Project &project) { project.name = "Repo"; });
    context.files.insert(repo, QuorvelFile::parse("## Now\n- [ ] Ship\n"));
    const QUuid plain = context.addProject(fixture.data, "Plain", "");
    const QUuid leaving = context.addProject(fixture.data, "Leaving", "");
    const QUuid missing = context.addProject(fixture.data, "Missing", "");
    // The folder is deleted after the project was added, and the refresh lets the library notice,
    // so this project is neither scanned nor briefed.
    ASSERT_TRUE(QDir(fixture.data.filePath("Missing")).removeRecursively());
    context.projects->refreshFolderAvailability(missing);
    // Leaving is dropped from the library while Plain is being scanned. It still gets its own
    // scan, but the library is consulted again afterwards, so no brief is made for it.
    context.onScan = [&](const Project &project) {
        if (project.id == plain)
            context.projects->removeProject(leaving);
    };

    const QFuture<QList<ProjectBrief>> briefs = store.briefs(context);
    ASSERT_TRUE(adviceFinished(briefs));
    EXPECT_EQ(context.scans, (QList<QUuid> {repo, plain, leaving})) << "one after another, the missing folder not";
    const QList<ProjectBrief> result = briefs.result();
    ASSERT_EQ(result.size(), 2);
    EXPECT_EQ(result.at(0).name, "Repo");
    EXPECT_EQ(result.at(0).uncommittedFiles, 1);
    EXPECT_TRUE(result.at(0).lastCommit);
    EXPECT_EQ(result.at(0).now, QStringList {"Ship"});
    EXPECT_EQ(result.at(1).name, "Plain");
    // Plain's folder is not a Git repository, so its brief comes without a commit instead of being
    // left out.
    EXPECT_FALSE(result.at(1).lastCommit);
}

TEST(ClaudeAdviceStore, LoadingTakesEachSectionOnItsOwnAndASaveWritesWhatTheStoreHolds)
{
    StoreFixture fixture;
    // The schedule has no waiting entry and is rejected as a whole, while the ideas in the same
    // file are still taken.
    fixture.data.write("Quorvel/claude-answers.json", R"({
        "ideas": {"askedAt": "2025-03-05T10:00:00Z", "ideas": [{"name": "Tide", "description": "D", "why": "W"}]},
        "schedule": {"askedAt": "2025-03-04T07:12:33Z", "automatic": false, "plan": {"today": [], "week": []}}
    })");
    ClaudeAdviceStore &store = fixture.make();
    ASSERT_TRUE(store.ideas());
    EXPECT_EQ(store.ideas()->ideas.first().name, "Tide");
    EXPECT_FALSE(store.schedule()) << "the schedule lacks its waiting list";

    // An edit to the schedule writes both sections, so the loaded ideas must survive the save.
    store.addToSchedule(adviceItem("App", "A"), true);
    const ClaudeAnswersFile::Contents saved = fixture.saved();
    EXPECT_EQ(saved.ideas, store.ideas());
    EXPECT_EQ(saved.schedule, store.schedule());

    StoreFixture memoryOnly;
    ClaudeAdviceStore &inMemory = memoryOnly.make(false);
    inMemory.addToSchedule(adviceItem("App", "A"), true);
    inMemory.removeFromSchedule(adviceItem("App", "A"));
    EXPECT_EQ(inMemory.schedule()->removed, QStringList {"App|A"});
    // The home folder comes from make itself; an answers file would show up as a second entry.
    EXPECT_EQ(QDir(memoryOnly.data.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList {"home"});
}

TEST(ClaudeAdviceStore, TheApplicationsStoreKeepsItsAnswersBesideTheLibraryByTheStatesClock)
{
    test::AppStateFixture fixture;
    AppState &state = fixture.make();
    const QDateTime clock(QDate(2026, 5, 4), QTime(9, 30), Qt::UTC);
    // The store that belongs to the state has to take its time from this clock, as the removal
    // time below shows.
    state.setClock([&] { return clock; });

    state.advice().addToSchedule(adviceItem("App", "A"), true);
    state.advice().removeFromSchedule(adviceItem("App", "A"));
    EXPECT_EQ(state.advice().schedule()->removedAt, clock);
    // Here the file lies directly in the data folder, and it is read back to compare it with what
    // the store holds.
    EXPECT_EQ(ClaudeAnswersFile::load(fixture.data.filePath("claude-answers.json")).schedule, state.advice().schedule());
}

// What `claude -p` prints for a structured answer.
ProcessOutcome claudeAnswered(const QByteArray &structured)
{
    ProcessResult result;
    result.standardOutput = R"({"type":"result","is_error":false,"result":"","structured_output":)" + structured + "}";
    return result;
}

// A task of the project "App" known by its identifier.
ScheduleItem appTask(const QUuid &project, const QString &task, bool addedByYou = false)
{
    ScheduleItem item = adviceItem("App", task);
    item.projectID = project;
    // The mark stays unset instead of false for a task that Claude chose, because the field is
    // optional and the two are different values.
    if (addedByYou)
        item.addedByYou = true;
    return item;
}

// The texts of the tasks a schedule prompt numbered, in order.
QStringList numberedTaskTexts(const QString &prompt)
{
    // Multiline mode lets ^ and $ match at each line of the prompt, and the capture leaves out the
    // T number, so the tests compare texts in the order they were numbered.
    static const QRegularExpression numbered(R"(^- T\d+: (.*)$)", QRegularExpression::MultilineOption);
    QStringList texts;
    for (auto match = numbered.globalMatch(prompt); match.hasNext();)
        texts.append(match.next().captured(1));
    return texts;
}

// A time of the fixture's zone (UTC+10), `day` days from the fixture's date.
QDateTime adviceLocal(int day, int hour, int minute = 0, int second = 0)
{
    // The zone is written into the value, so adviceLocal(0, 5) is 05:00 for the user and 19:00 UTC
    // on the day before.
    return QDateTime(QDate(2026, 5, 4).addDays(day), QTime(hour, minute, second), QTimeZone(10 * 3600));
}

TEST(ClaudeAdviceStore, OneRequestOfEachKindRunsAtATimeAndTheTwoKindsRunSideBySide)
{
    StoreFixture fixture;
    ClaudeAdviceStore &store = fixture.make();
    fixture.context.addProject(fixture.data, "App", "## Now\n- [ ] A\n");
    QList<QSet<Kind>> runningAtScans;
    // Records what was running at the moment of each scan, which shows that the kind is marked as
    // running before the scanning begins.
    fixture.context.onScan = [&](const Project &) { runningAtScans.append(store.running()); };

    // Each kind runs its own claude, at the same time; both fail.
    const QFuture<void> ideas = store.ask(Kind::newProjectIdeas, fixture.context, false);
    const QFuture<void> schedule = store.ask(Kind::smartSchedule, fixture.context, false);
    // Checked before the event loop gets a turn, so ask itself must mark the kinds as running.
    EXPECT_EQ(store.running(), (QSet<Kind> {Kind::newProjectIdeas, Kind::smartSchedule}));
    ASSERT_FALSE(runningAtScans.isEmpty());
    EXPECT_EQ(runningAtScans.first(), QSet<Kind> {Kind::newProjectIdeas}) << "running before the first scan";
    ASSERT_TRUE(fixture.runner->waitForRuns(2));
    // Both runs get the same failure, so it does not matter which of the two is released first.
    fixture.runner->release(unexpected(ProcessRunError::timedOut()));
    fixture.runner->release(unexpected(ProcessRunError::timedOut()));
    ASSERT_TRUE(adviceFinished(ideas));
    ASSERT_TRUE(adviceFinished(schedule));
    EXPECT_TRUE(store.running().isEmpty());
    EXPECT_TRUE(store.problem(Kind::newProjectIdeas));
    EXPECT_TRUE(store.problem(Kind::smartSchedule));

    // A new request clears its own kind's problem as it starts; a second one of the kind while
    // it runs ends at once and starts nothing.
    QSignalSpy ideasChanges(&store, &ClaudeAdviceStore::ideasChanged);
    const QFuture<void> first = store.ask(Kind::newProjectIdeas, fixture.context, false);
    EXPECT_FALSE(store.problem(Kind::newProjectIdeas));
    EXPECT_TRUE(store.problem(Kind::smartSchedule));
    // The future returned is already finished although the first request is still open, so a
    // caller that waits on it learns nothing about that request.
    const QFuture<void> second = store.ask(Kind::newProjectIdeas, fixture.context, false);
    EXPECT_TRUE(second.isFinished());
    EXPECT_EQ(store.running(), QSet<Kind> {Kind::newProjectIdeas});
    ASSERT_TRUE(fixture.runner->waitForRuns(3));
    fixture.runner->release(claudeAnswered(R"({"ideas":[{"name":"Lamp","description":"D","why":"W"}]})"));
    ASSERT_TRUE(adviceFinished(first));
    // Two failed runs and one answered run make three; the refused request started none.
    EXPECT_EQ(fixture.runner->runs().size(), 3);
    EXPECT_EQ(ideasChanges.size(), 1);
    ASSERT_TRUE(store.ideas());
    EXPECT_EQ(store.ideas()->ideas.size(), 1);
    EXPECT_TRUE(store.running().isEmpty());
}

TEST(ClaudeAdviceStore, TheIdeasRequestNamesTheSavedIdeasAndStoresEachAnswer)
{
    StoreFixture fixture;
    ClaudeAdviceStore &store = fixture.make();
    // The inbox keeps the newest first.
    fixture.context.projects->addInboxIdea("Tide", "A tide table");
    fixture.context.projects->addInboxIdea("Harbor", "");
    const struct {
        const char *name;
        QByteArray answer;
        QStringList names;
    } answers[] = {
        {"two ideas", R"({"ideas":[{"name":"Lamp","description":"D","why":"W"},{"name":"Kite","description":"D","why":"W"}]})",
         {"Lamp", "Kite"}},
        {"no ideas replace them", R"({"ideas":[]})", {}},
    };
    for (const auto &c : answers) {
        SCOPED_TRACE(c.name);
        // The clock moves on an hour for each answer, so an askedAt left over from the previous
        // one would be noticed.
        fixture.context.clock = fixture.context.clock.addSecs(3600);
        // Runs are numbered from 0 across the whole test, so the count before asking is the index
        // of the run about to start.
        const qsizetype run = fixture.runner->runs().size();
        const QFuture<void> asked = store.ask(Kind::newProjectIdeas, fixture.context, true);
        ASSERT_TRUE(fixture.runner->waitForRuns(run + 1));
        // Names alone are listed, newest first; the description of Tide does not appear in the
        // list.
        EXPECT_TRUE(fixture.runner->prompt(run).contains(
            "New project ideas they already saved (do not repeat these):\n- Harbor\n- Tide"));
        fixture.runner->release(claudeAnswered(c.answer));
        ASSERT_TRUE(adviceFinished(asked));
        ASSERT_TRUE(store.ideas());
        QStringList names;
        for (const ClaudeAdvice::ProjectIdea &idea : store.ideas()->ideas)
            names.append(idea.name);
        // The second answer holds no ideas and still replaces Lamp and Kite, since an empty answer
        // is an answer and not a failure.
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(store.ideas()->askedAt, fixture.context.clock);
        EXPECT_EQ(fixture.saved().ideas, store.ideas());
    }
    EXPECT_FALSE(store.schedule());
}

TEST(ClaudeAdviceStore, APlanHidesTheUsersChoicesFromClaudeAndKeepsTheEditsMadeWhileItWasAsked)
{
    StoreFixture fixture;
    FakeAdviceContext &context = fixture.context;
    const QUuid app = context.addProject(fixture.data, "App",
                                         "## Now\n- [ ] A\n- [ ] B\n- [ ] C\n## Next\n- [ ] D\n- [ ] E\n");
    context.addProject(fixture.data, "Held", "## Blocked\n- [ ] Waiting on the design review\n");
    const QDateTime start = context.clock;
    ClaudeAdviceStore::Schedule before;
    // A and F are the user's own additions, C is an earlier choice of Claude's, and B was removed
    // a minute ago. F appears in the plan but not in the project's file.
    before.plan.today = {appTask(app, "A", true), appTask(app, "C")};
    before.plan.week = {appTask(app, "F", true)};
    before.askedAt = start.addSecs(-3600);
    before.removed = QStringList {appTask(app, "B").id()};
    before.removedAt = start.addSecs(-60);
    fixture.writeSchedule(before);
    ClaudeAdviceStore &store = fixture.make();

    const QFuture<void> asked = store.ask(Kind::smartSchedule, context, true);
    ASSERT_TRUE(fixture.runner->waitForRuns(1));
    // Neither the user's own addition A nor B, removed today, is offered.
    EXPECT_EQ(numberedTaskTexts(fixture.runner->prompt(0)), (QStringList {"C", "D", "E"}));

    // While Claude works: D is taken out, G added by hand, A ticked off, F gone from its file.
    context.clock = start.addSecs(60);
    // The removal is made while the prompt that offered D is already out, so the answer can still
    // name it.
    store.removeFromSchedule(appTask(app, "D"));
    store.addToSchedule(appTask(app, "G"), true);
    context.states = {{"A", ScheduleTaskState::done}, {"F", ScheduleTaskState::gone}};
    context.clock = start.addSecs(120);
    // Claude puts T2 (D) and T1 (C) in today and T3 (E) in the week. D is dropped because it was
    // removed in the meantime.
    fixture.runner->release(claudeAnswered(
        R"({"today":[{"task":"T2","reasons":["Unblocks E"]},{"task":"T1","reasons":[]}],"week":[{"task":"T3","reasons":[]}]})"));
    ASSERT_TRUE(adviceFinished(asked));

    ASSERT_TRUE(store.schedule());
    const ClaudeAdviceStore::Schedule &after = *store.schedule();
    // C comes from the answer and G from the edit made during the request. A is missing because it
    // was ticked off, and F has likewise left the week because it is gone.
    EXPECT_EQ(plannedTaskTexts(after.plan.today), (QStringList {"C", "G+"}));
    EXPECT_EQ(plannedTaskTexts(after.plan.week), QStringList {"E"});
    // The blocked task "Waiting on the design review" becomes an entry for Held with the leading
    // words cut off.
    EXPECT_EQ(after.waiting, (QList<ClaudeAdvice::Waiting> {{"Held", "the design review"}}));
    // The plan carries the time at which the answer arrived, 120 s after the start, and not the
    // time of asking.
    EXPECT_EQ(after.askedAt, start.addSecs(120));
    EXPECT_TRUE(after.automatic);
    // The new removal joins the one from before the request, and removedAt takes the time of the
    // later of the two.
    EXPECT_EQ(after.removed, (QStringList {appTask(app, "B").id(), appTask(app, "D").id()}));
    EXPECT_EQ(after.removedAt, start.addSecs(60));
    EXPECT_EQ(fixture.saved().schedule, store.schedule());
    EXPECT_FALSE(store.problem(Kind::smartSchedule));
}

TEST(ClaudeAdviceStore, ARemovalCountsOnlyOnItsOwnDayInTheUsersZone)
{
    // The clock stands at 18:00 at UTC+10: 17 hours before is 01:00 the same day there,
    // 19 hours before 23:00 the day before.
    const struct {
        const char *name;
        qint64 removedSecondsBefore;
        QStringList offered;
        bool kept;
    } cases[] = {
        {"removed at 01:00 today", 17 * 3600, {"A", "C"}, true},
        {"removed at 23:00 yesterday", 19 * 3600, {"A", "B", "C"}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StoreFixture fixture;
        const QUuid app = fixture.context.addProject(fixture.data, "App", "## Now\n- [ ] A\n- [ ] B\n- [ ] C\n");
        ClaudeAdviceStore::Schedule before;
        before.askedAt = fixture.context.clock.addDays(-1);
        before.removed = QStringList {appTask(app, "B").id()};
        // Relative to the fixture's clock, so the two cases differ only in which side of local
        // midnight the removal falls.
        before.removedAt = fixture.context.clock.addSecs(-c.removedSecondsBefore);
        fixture.writeSchedule(before);
        ClaudeAdviceStore &store = fixture.make();

        const QFuture<void> asked = store.ask(Kind::smartSchedule, fixture.context, false);
        ASSERT_TRUE(fixture.runner->waitForRuns(1));
        EXPECT_EQ(numberedTaskTexts(fixture.runner->prompt(0)), c.offered);
        fixture.runner->release(claudeAnswered(R"({"today":[{"task":"T1","reasons":[]}],"week":[]})"));
        ASSERT_TRUE(adviceFinished(asked));
        ASSERT_TRUE(store.schedule());
        // A list from an earlier day is dropped together with its time, leaving both unset rather
        // than empty.
        EXPECT_EQ(store.schedule()->removed, c.kept ? before.removed : std::nullopt);
        EXPECT_EQ(store.schedule()->removedAt, c.kept ? before.removedAt : std::nullopt);
        // The flag follows the argument of ask, which is false here as for a request made by the
        // user.
        EXPECT_FALSE(store.schedule()->automatic);
    }
}

// The one open task, A, was added by the user and so is not offered, and the blocked task of Held
// is no candidate either. The plan is then put together without a run.
TEST(ClaudeAdviceStore, WithNothingLeftToOfferNoClaudeRunsAndTheUsersOpenAdditionsMakeThePlan)
{
    StoreFixture fixture;
    FakeAdviceContext &context = fixture.context;
    const QUuid app = context.addProject(fixture.data, "App", "## Now\n- [ ] A\n");
    context.addProject(fixture.data, "Held", "## Blocked\n- [ ] Waiting on the design review\n");
    ClaudeAdviceStore::Schedule before;
    // X was not added by the user, so it does not carry over into the new plan; Y was, but it is
    // done by now.
    before.plan.today = {appTask(app, "A", true), appTask(app, "X")};
    before.plan.week = {appTask(app, "Y", true)};
    before.askedAt = context.clock.addSecs(-3600);
    before.automatic = true;
    fixture.writeSchedule(before);
    context.states = {{"Y", ScheduleTaskState::done}};
    ClaudeAdviceStore &store = fixture.make();

    // Finishes without a release, which it could not do if a run were being held.
    ASSERT_TRUE(adviceFinished(store.ask(Kind::smartSchedule, context, false)));
    EXPECT_TRUE(fixture.runner->runs().isEmpty());
    ASSERT_TRUE(store.schedule());
    EXPECT_EQ(plannedTaskTexts(store.schedule()->plan.today), QStringList {"A+"});
    EXPECT_TRUE(store.schedule()->plan.week.isEmpty());
    EXPECT_EQ(store.schedule()->waiting, (QList<ClaudeAdvice::Waiting> {{"Held", "the design review"}}));
    // Such a plan gets a real time, unlike one made by hand, so it counts as a plan when the next
    // one is considered.
    EXPECT_EQ(store.schedule()->askedAt, context.clock);
    EXPECT_FALSE(store.schedule()->automatic);
    EXPECT_FALSE(store.schedule()->removed);
    EXPECT_EQ(fixture.saved().schedule, store.schedule());
}

TEST(ClaudeAdviceStore, AFailedRequestKeepsTheAnswersAndTheFileAndSaysWhatWentWrong)
{
    ProcessResult reportedError;
    // The exit code alone would not tell the user much; the expected message takes its first
    // sentence from the result text in the output.
    reportedError.exitCode = 1;
    reportedError.standardOutput = R"({"type":"result","is_error":true,"result":"Credit balance is too low"})";
    const struct {
        const char *name;
        ProcessOutcome outcome;
        QString problem;
    } failures[] = {
        {"time-out", unexpected(ProcessRunError::timedOut()), "Claude took too long to answer. Try again in a moment."},
        {"claude reports an error", reportedError,
         "Credit balance is too low. Check that Claude Code works in the terminal (type claude), then try again."},
        {"valid JSON of the wrong shape", claudeAnswered(R"({"plans":[]})"), "Claude’s answer couldn’t be read."},
    };
    // Both kinds go through each failure. An object with just a plans list fits neither kind, so
    // the third case works for both.
    for (const Kind kind : ClaudeAdvice::allKinds) {
        for (const auto &failure : failures) {
            SCOPED_TRACE(ClaudeAdvice::rawValue(kind).toStdString() + ": " + failure.name);
            StoreFixture fixture;
            fixture.context.addProject(fixture.data, "App", "## Now\n- [ ] A\n");
            ClaudeAdviceStore::Schedule schedule;
            schedule.plan.today = {adviceItem("Old", "Task")};
            schedule.askedAt = fixture.context.clock.addSecs(-3600);
            const ClaudeAdviceStore::Ideas ideas {{{"Tide", "D", "W"}}, fixture.context.clock.addSecs(-7200)};
            ClaudeAnswersFile::save(fixture.answersPath(), {schedule, ideas});
            ClaudeAdviceStore &store = fixture.make();
            // The file is deleted once the store has loaded it, so finding one afterwards would
            // prove that the failed request had saved something.
            ASSERT_TRUE(QFile::remove(fixture.answersPath()));

            const QFuture<void> asked = store.ask(kind, fixture.context, false);
            ASSERT_TRUE(fixture.runner->waitForRuns(1));
            fixture.runner->release(failure.outcome);
            ASSERT_TRUE(adviceFinished(asked));
            EXPECT_EQ(store.problem(kind), failure.problem);
            EXPECT_EQ(store.schedule(), schedule);
            EXPECT_EQ(store.ideas(), ideas);
            EXPECT_FALSE(QFile::exists(fixture.answersPath())) << "a failure writes nothing";
            EXPECT_TRUE(store.running().isEmpty());
        }
    }
}

TEST(ClaudeAdviceStore, PlanIfDuePlansWhenAutomaticPlanningIsOnAndThePlanIsDue)
{
    enum class Made { never, byHand, at };
    // With automatic planning on, a plan is due if there is none, if today's tasks are done, or if
    // the last plan was made before 05:00 today and that hour has come. A plan from 22:00 last
    // night thus holds at 04:59:59 and is due at 05:00, while one made at exactly 05:00 counts as
    // today's.
    const struct {
        const char *name;
        bool automatic;
        Made made;
        QDateTime madeAt;
        QDateTime now;
        bool todayIsDone;
        bool due;
    } cases[] = {
        {"off, today done", false, Made::never, {}, adviceLocal(0, 9), true, false},
        {"off, today not done", false, Made::never, {}, adviceLocal(0, 9), false, false},
        {"no plan", true, Made::never, {}, adviceLocal(0, 3), false, true},
        {"a schedule made by hand is no plan", true, Made::byHand, {}, adviceLocal(0, 3), false, true},
        {"last night's plan before 05:00", true, Made::at, adviceLocal(-1, 22), adviceLocal(0, 4, 59, 59), false, false},
        {"last night's plan at 05:00", true, Made::at, adviceLocal(-1, 22), adviceLocal(0, 5), false, true},
        {"made at 05:00, not done", true, Made::at, adviceLocal(0, 5), adviceLocal(0, 9), false, false},
        {"made at 04:59:59, not done", true, Made::at, adviceLocal(0, 4, 59, 59), adviceLocal(0, 9), false, true},
        {"made at 07:00, done", true, Made::at, adviceLocal(0, 7), adviceLocal(0, 15), true, true},
        {"made at 01:00, done before 05:00", true, Made::at, adviceLocal(0, 1), adviceLocal(0, 2), true, true},
        {"made at 01:00, not done before 05:00", true, Made::at, adviceLocal(0, 1), adviceLocal(0, 2), false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StoreFixture fixture;
        fixture.context.automatic = c.automatic;
        fixture.context.clock = c.now;
        // A plan with a time has to be in the file before the store is made, while one made by
        // hand needs the store and follows below.
        if (c.made == Made::at) {
            ClaudeAdviceStore::Schedule made;
            made.askedAt = c.madeAt;
            fixture.writeSchedule(made);
        }
        ClaudeAdviceStore &store = fixture.make();
        if (c.made == Made::byHand)
            store.addToSchedule(adviceItem("App", "A"), true);
        const std::optional<ClaudeAdviceStore::Schedule> before = store.schedule();

        const QFuture<void> planned = store.planIfDue(fixture.context, c.todayIsDone, c.now);
        // Asked right after the call, so a plan that is due must be marked as running before the
        // function returns.
        EXPECT_EQ(store.isRunning(Kind::smartSchedule), c.due);
        // The fixture has no projects, so there is nothing to offer, and a due plan finishes
        // without a claude run to release.
        ASSERT_TRUE(adviceFinished(planned));
        if (c.due) {
            ASSERT_TRUE(store.schedule());
            // The clock of the context was set to the same time, so the new plan is stamped with
            // it.
            EXPECT_EQ(store.schedule()->askedAt, c.now);
            EXPECT_TRUE(store.schedule()->automatic);
        } else {
            EXPECT_EQ(store.schedule(), before);
        }
    }
}

TEST(ClaudeAdviceStore, PlanIfDueWaitsForARunningPlanAndHalfAnHourAfterEachTry)
{
    StoreFixture fixture;
    FakeAdviceContext &context = fixture.context;
    context.addProject(fixture.data, "App", "## Now\n- [ ] A\n");
    ClaudeAdviceStore &store = fixture.make();
    const QDateTime now = context.clock;
    const ProcessOutcome planA = claudeAnswered(R"({"today":[{"task":"T1","reasons":[]}],"week":[]})");

    // While the user's own request runs nothing is tried, and no try is recorded.
    const QFuture<void> asked = store.ask(Kind::smartSchedule, context, false);
    // Had this refused call counted as a try, the half hour would start here, and the call further
    // down with the same time would do nothing.
    EXPECT_TRUE(store.planIfDue(context, true, now).isFinished());
    ASSERT_TRUE(fixture.runner->waitForRuns(1));
    fixture.runner->release(planA);
    ASSERT_TRUE(adviceFinished(asked));
    EXPECT_FALSE(store.schedule()->automatic);

    // Today's tasks are done, so a plan is due at once; that try fails.
    const QFuture<void> tried = store.planIfDue(context, true, now);
    EXPECT_TRUE(store.isRunning(Kind::smartSchedule));
    ASSERT_TRUE(fixture.runner->waitForRuns(2));
    fixture.runner->release(unexpected(ProcessRunError::timedOut()));
    ASSERT_TRUE(adviceFinished(tried));
    // The failure leaves its problem behind, and the try still counts, so the half hour runs from
    // it.
    EXPECT_TRUE(store.problem(Kind::smartSchedule));

    // The next try comes 1,800 s after the last one.
    EXPECT_TRUE(store.planIfDue(context, true, now.addSecs(1799)).isFinished());
    // At 1,799 s nothing starts, and at 1,800 s the next try does, so the limit itself belongs to
    // the allowed time.
    EXPECT_FALSE(store.isRunning(Kind::smartSchedule));
    const QFuture<void> retried = store.planIfDue(context, true, now.addSecs(1800));
    EXPECT_TRUE(store.isRunning(Kind::smartSchedule));
    ASSERT_TRUE(fixture.runner->waitForRuns(3));
    fixture.runner->release(planA);
    ASSERT_TRUE(adviceFinished(retried));
    EXPECT_TRUE(store.schedule()->automatic);
    // The user's request, the failed try and the repeated one make three; the two refused calls
    // added none.
    EXPECT_EQ(fixture.runner->runs().size(), 3);
}

// Runs the way from the inbox through a child process and back into the file, which the held
// runner in the other tests cuts short.
TEST(ClaudeAdviceStore, AnIdeasAnswerFromARealClaudeRunLandsInTheStoreAndTheFile)
{
    StoreFixture fixture;
    test::EnvironmentGuard environment("QUORVEL_DATA_DIR", fixture.data.filePath("data"));
    const QString home = fixture.data.mkdir("user");
    test::ClaudeStandIn claude(home + "/.local/bin/claude");
    claude.answer(R"({"type":"result","subtype":"success","is_error":false,"result":"",)"
                  R"("structured_output":{"ideas":[{"name":"Lamp","description":"A desk lamp timer.","why":"You like timers."}]}})");
    fixture.context.projects->addInboxIdea("Tide", "");
    // Uses the real process runner and passes no predicate, so the command has to be found as an
    // actual file under the home folder.
    ClaudeAdviceStore &store = fixture.make(ClaudeCLI(std::make_shared<SystemProcessRunner>(), home));

    ASSERT_TRUE(adviceFinished(store.ask(Kind::newProjectIdeas, fixture.context, false)));
    EXPECT_FALSE(store.problem(Kind::newProjectIdeas));
    ASSERT_EQ(claude.runs().size(), 1);
    // The second argument is the prompt, and it ends with the list of saved ideas, so Tide must
    // have reached the command line.
    EXPECT_TRUE(claude.lastRun()->arguments.value(1).endsWith("\n- Tide"));
    const ClaudeAdviceStore::Ideas expected {{{"Lamp", "A desk lamp timer.", "You like timers."}}, fixture.context.clock};
    EXPECT_EQ(store.ideas(), expected);
    EXPECT_EQ(fixture.saved().ideas, expected);
}

} // namespace
