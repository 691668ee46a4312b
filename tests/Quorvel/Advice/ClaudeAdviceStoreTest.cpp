#include "Quorvel/Advice/AdviceContext.h"
#include "Quorvel/Advice/ClaudeAdviceStore.h"
#include "Quorvel/Advice/ClaudeAnswersFile.h"
#include "QuorvelCore/Analysis/ProjectInsights.h"
#include "QuorvelCore/Git/GitInspector.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelCore/Process/SystemProcessRunner.h"
#include "QuorvelShared/Foundation/UuidText.h"

#include "Quorvel/App/AppStateFixture.h"

#include "support/EventLoopWait.h"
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

namespace {

using ClaudeAdvice::Kind;
using ClaudeAdvice::ScheduleItem;

// A `claude` runner whose runs wait, each on its worker thread, until the test releases
// them with an outcome; the runs are recorded.
class HeldClaudeRunner final : public ProcessRunning {
public:
    struct Run {
        QString executable;
        QStringList arguments;
        QString folder;
        QByteArray input;
    };

    // Ends every held run, and every later one, as timed out: a worker thread never waits
    // past the test.
    void closeAll()
    {
        std::unique_lock lock(m_mutex);
        m_closing = true;
        m_changed.notify_all();
    }

    ProcessOutcome run(const QString &executable, const QStringList &arguments, const ProcessEnvironment &,
                       const QString &workingFolder, double, std::optional<qint64>) override
    {
        return hold({executable, arguments, workingFolder, {}});
    }

    ProcessOutcome run(const QString &executable, const QStringList &arguments, const ProcessEnvironment &,
                       const QString &workingFolder, const QByteArray &input, double, std::optional<qint64>) override
    {
        return hold({executable, arguments, workingFolder, input});
    }

    // Answers the oldest run that has no answer yet (or the next one to start).
    void release(const ProcessOutcome &outcome)
    {
        std::unique_lock lock(m_mutex);
        m_answers.append(outcome);
        m_changed.notify_all();
    }

    QList<Run> runs() const
    {
        std::unique_lock lock(m_mutex);
        return m_runs;
    }

    bool waitForRuns(qsizetype count)
    {
        return waitUntil([&] { return runs().size() >= count; });
    }

    // The prompt of a run, from the argument after -p or from standard input.
    QString prompt(qsizetype run) const
    {
        const Run recorded = runs().at(run);
        const qsizetype p = recorded.arguments.indexOf("-p");
        return p >= 0 && p + 1 < recorded.arguments.size() && !recorded.arguments.at(p + 1).startsWith("--")
                   ? recorded.arguments.at(p + 1)
                   : QString::fromUtf8(recorded.input);
    }

private:
    ProcessOutcome hold(const Run &run)
    {
        std::unique_lock lock(m_mutex);
        m_runs.append(run);
        const qsizetype ticket = m_runs.size();
        m_changed.wait(lock, [&] { return m_closing || m_answers.size() >= ticket; });
        if (m_answers.size() < ticket)
            return unexpected(ProcessRunError::timedOut());
        return m_answers.at(ticket - 1);
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QList<Run> m_runs;
    QList<ProcessOutcome> m_answers;
    bool m_closing = false;
};

// The store's view of the application over a real library and the real Git inspector;
// each project's scan is its QUORVEL.md text given by the test.
class FakeAdviceContext final : public AdviceContext {
public:
    std::unique_ptr<ProjectLibrary> projects =
        std::make_unique<ProjectLibrary>(std::nullopt, FolderLocator {}, std::chrono::milliseconds(0));
    QHash<QUuid, QuorvelFile> files;
    QList<QUuid> scans;
    std::function<void(const Project &)> onScan;
    // Task states by task text; open otherwise.
    QHash<QString, ScheduleTaskState> states;
    bool automatic = true;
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
    QFuture<void> scanInsights(const Project &project, bool force) override
    {
        EXPECT_FALSE(force);
        scans.append(project.id);
        if (onScan)
            onScan(project);
        return QtFuture::makeReadyFuture();
    }
    std::shared_ptr<GitInspecting> git() const override { return inspector; }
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
        projects->updateProject(id, [&](Project &project) { project.name = name; });
        files.insert(id, QuorvelFile::parse(QString::fromUtf8(file)));
        return id;
    }
};

template<typename T> bool adviceFinished(const QFuture<T> &future)
{
    return waitUntil([&] { return future.isFinished(); });
}

// Everything a store test needs: a data folder, the held runner, the view of the state and
// a store over all of them, made on demand so that a test can write the file first.
struct StoreFixture {
    TempDir data;
    std::shared_ptr<HeldClaudeRunner> runner = std::make_shared<HeldClaudeRunner>();
    FakeAdviceContext context;
    std::unique_ptr<ClaudeAdviceStore> store;

    ~StoreFixture() { runner->closeAll(); }

    QString answersPath() const { return data.filePath("Quorvel/claude-answers.json"); }

    ClaudeAdviceStore &make(bool withFile = true)
    {
        ClaudeCLI claude(runner, data.mkdir("home"), [](const QString &path) { return path.endsWith("/claude"); });
        store = std::make_unique<ClaudeAdviceStore>(withFile ? std::optional(answersPath()) : std::nullopt, claude);
        store->setClock(&context);
        return *store;
    }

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

    store.removeFromSchedule(adviceItem("App", "A"));
    store.moveInSchedule(adviceItem("App", "A"), true);
    EXPECT_FALSE(store.schedule());
    EXPECT_FALSE(QFile::exists(fixture.answersPath())) << "an edit without a schedule writes nothing";

    // Adding without a schedule makes one by hand.
    store.addToSchedule(adviceItem("App", "A"), true);
    ASSERT_TRUE(store.schedule());
    EXPECT_EQ(store.schedule()->askedAt, ClaudeAnswersFile::distantPast());
    EXPECT_FALSE(store.schedule()->automatic);
    EXPECT_EQ(plannedTaskTexts(store.schedule()->plan.today), QStringList {"A+"});
    EXPECT_EQ(fixture.saved().schedule, store.schedule());

    // Moving an item the plan lacks adds it unmarked; moving a planned one keeps it as it is.
    store.moveInSchedule(adviceItem("App", "B"), false);
    store.moveInSchedule(adviceItem("App", "A"), false);
    EXPECT_EQ(plannedTaskTexts(store.schedule()->plan.today), QStringList {});
    EXPECT_EQ(plannedTaskTexts(store.schedule()->plan.week), (QStringList {"B", "A+"}));
    // Adding a planned task moves it unchanged, not marked as the user's.
    store.addToSchedule(adviceItem("App", "B"), true);
    EXPECT_EQ(plannedTaskTexts(store.schedule()->plan.today), QStringList {"B"});

    // Removals: one entry per task, sorted by code point, today's only.
    const QDateTime morning = fixture.context.clock;
    store.removeFromSchedule(adviceItem("App", "B"));
    fixture.context.clock = morning.addSecs(60);
    store.removeFromSchedule(adviceItem("App", "B"));
    store.removeFromSchedule(adviceItem("App", QString::fromUtf8("\xEF\xBD\x9E")));   // U+FF5E
    store.removeFromSchedule(adviceItem("App", QString::fromUtf8("\xF0\x9F\x98\x80"))); // U+1F600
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
    EXPECT_EQ(fixture.saved().schedule->removed, QStringList()) << "an empty list is kept in the file";

    // The calendar day is the zone's (UTC+10): 14:00 UTC is already the next day there.
    store.removeFromSchedule(adviceItem("App", "A"));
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
    repository.write("new.txt", "uncommitted");
    const QUuid repo = context.projects->addProject(repository.path()).projectID;
    context.projects->updateProject(repo, [](Project &project) { project.name = "Repo"; });
    context.files.insert(repo, QuorvelFile::parse("## Now\n- [ ] Ship\n"));
    const QUuid plain = context.addProject(fixture.data, "Plain", "");
    const QUuid leaving = context.addProject(fixture.data, "Leaving", "");
    const QUuid missing = context.addProject(fixture.data, "Missing", "");
    ASSERT_TRUE(QDir(fixture.data.filePath("Missing")).removeRecursively());
    context.projects->refreshFolderAvailability(missing);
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
    EXPECT_FALSE(result.at(1).lastCommit);
}

TEST(ClaudeAdviceStore, LoadingTakesEachSectionOnItsOwnAndASaveWritesWhatTheStoreHolds)
{
    StoreFixture fixture;
    fixture.data.write("Quorvel/claude-answers.json", R"({
        "ideas": {"askedAt": "2025-03-05T10:00:00Z", "ideas": [{"name": "Tide", "description": "D", "why": "W"}]},
        "schedule": {"askedAt": "2025-03-04T07:12:33Z", "automatic": false, "plan": {"today": [], "week": []}}
    })");
    ClaudeAdviceStore &store = fixture.make();
    ASSERT_TRUE(store.ideas());
    EXPECT_EQ(store.ideas()->ideas.first().name, "Tide");
    EXPECT_FALSE(store.schedule()) << "the schedule lacks its waiting list";

    store.addToSchedule(adviceItem("App", "A"), true);
    const ClaudeAnswersFile::Contents saved = fixture.saved();
    EXPECT_EQ(saved.ideas, store.ideas());
    EXPECT_EQ(saved.schedule, store.schedule());

    StoreFixture memoryOnly;
    ClaudeAdviceStore &inMemory = memoryOnly.make(false);
    inMemory.addToSchedule(adviceItem("App", "A"), true);
    inMemory.removeFromSchedule(adviceItem("App", "A"));
    EXPECT_EQ(inMemory.schedule()->removed, QStringList {"App|A"});
    EXPECT_EQ(QDir(memoryOnly.data.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList {"home"});
}

TEST(ClaudeAdviceStore, TheApplicationsStoreKeepsItsAnswersBesideTheLibraryByTheStatesClock)
{
    test::AppStateFixture fixture;
    AppState &state = fixture.make();
    const QDateTime clock(QDate(2026, 5, 4), QTime(9, 30), Qt::UTC);
    state.setClock([&] { return clock; });

    state.advice().addToSchedule(adviceItem("App", "A"), true);
    state.advice().removeFromSchedule(adviceItem("App", "A"));
    EXPECT_EQ(state.advice().schedule()->removedAt, clock);
    EXPECT_EQ(ClaudeAnswersFile::load(fixture.data.filePath("claude-answers.json")).schedule, state.advice().schedule());
}

} // namespace
