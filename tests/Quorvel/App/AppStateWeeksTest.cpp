// The week recap's load over real dated repositories and transcripts: what counts as a
// commit, a finished task, a release and a session of the week, one window for the whole
// call, and never more than three projects at once.
#include "AppStateFixture.h"

#include "QuorvelCore/Agents/TranscriptFixtures.h"

#include "support/QStringPrinter.h"
#include "support/QuietGit.h"
#include "support/TempGitRepository.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include <sys/stat.h>

namespace quorvel {
// A week as its wire form reads, for failure messages.
static void PrintTo(const ProjectWeek &week, std::ostream *out)
{
    *out << QJsonDocument(week.toJson()).toJson(QJsonDocument::Compact).constData();
}
} // namespace quorvel

using namespace quorvel;
using quorvel::test::AppStateFixture;
using quorvel::test::finish;
namespace t = quorvel::test::transcript;

namespace {

constexpr qint64 weekNow = 1'800'000'000;
constexpr qint64 weekStart = weekNow - 604'800;

QString weekIso(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODateWithMs);
}

// A Claude Code chat in the folder whose last line is at `lastActivity`.
void writeWeekChat(AppStateFixture &fixture, const QString &folder, int number, qint64 lastActivity)
{
    const QString id = QStringLiteral("5a1e2f3b-0c9d-4e8f-9a7b-%1").arg(number, 12, 10, QLatin1Char('0'));
    fixture.data.write("claude/projects/" + ClaudeHistory::folderName(folder) + "/" + id + ".jsonl",
                       t::lines({t::user("plan " + id, weekIso(lastActivity - 600)),
                                 t::assistant({t::textBlock("ok")}, weekIso(lastActivity))}));
}

std::optional<ProjectWeek> weekOf(const QHash<QUuid, ProjectWeek> &weeks, const QUuid &id)
{
    const auto found = weeks.constFind(id);
    return found == weeks.constEnd() ? std::nullopt : std::optional(*found);
}

TEST(AppStateWeeks, GathersEachUsableProjectsWeekFromGitFilesAndChats)
{
    AppStateFixture fixture;
    AppState &state = fixture.make();
    ProjectLibrary &library = *fixture.library;

    // alpha: the file as committed before the window, two commits in it (one exactly at
    // its start), a version tag in it, and the file edited since without a new version.
    test::TempGitRepository alphaRepository;
    alphaRepository.write("QUORVEL.md", "---\nversion: 1.0\n---\n## Now\n- [ ] Write docs\n## Done\n- [x] Old done\n");
    alphaRepository.commitAll("plan", weekStart - 1000);
    alphaRepository.write("a.txt", "a");
    alphaRepository.commitAll("at the start", weekStart);
    alphaRepository.write("b.txt", "b");
    alphaRepository.commitAll("later", weekStart + 100);
    alphaRepository.git({"tag", "v1.1"});
    alphaRepository.write("QUORVEL.md", "---\nversion: 1.0\n---\n## Now\n## Done\n- [x] Write docs\n- [x] old   DONE\n");
    const QUuid alpha = library.addProject(alphaRepository.path()).projectID;
    writeWeekChat(fixture, alphaRepository.path(), 1, weekStart);
    writeWeekChat(fixture, alphaRepository.path(), 2, weekStart - 1);

    // beta: a project in a subfolder of its repository, with a second folder of the same
    // repository, its file named in another letter case, and a new version in the window.
    // The repository's top holds another project file, in which the task is checked.
    test::TempGitRepository betaRepository;
    betaRepository.write("QUORVEL.md", "## Done\n- [x] Ship beta\n");
    betaRepository.write("app/Quorvel.md", "---\nversion: 2.0\n---\n## Now\n- [ ] Ship beta\n");
    betaRepository.write("lib/x.txt", "x");
    betaRepository.commitAll("start", weekStart - 500);
    betaRepository.write("lib/x.txt", "y");
    betaRepository.commitAll("lib at the start", weekStart);
    betaRepository.write("app/main.c", "int main;");
    betaRepository.commitAll("app", weekStart + 20);
    betaRepository.git({"tag", "v9.0"});
    betaRepository.write("app/Quorvel.md", "---\nversion: 2.1\n---\n## Done\n- [x] Ship beta\n");
    const QString betaApp = betaRepository.dir().filePath("app");
    const QString betaLib = betaRepository.dir().filePath("lib");
    const QUuid beta = library.addProject(betaApp).projectID;
    ASSERT_EQ(library.addFolder(betaLib, beta).kind, ProjectLibrary::AddFolderResult::Kind::added);
    writeWeekChat(fixture, betaApp, 3, weekNow - 60);
    writeWeekChat(fixture, betaLib, 4, weekStart + 10);

    // gamma: a repository without commits, its file checked all the same.
    test::TempGitRepository gammaRepository;
    gammaRepository.write("QUORVEL.md", "---\nversion: 0.1\n---\n## Done\n- [x] Did it\n");
    const QUuid gamma = library.addProject(gammaRepository.path()).projectID;

    const QUuid gone = library.addProject(fixture.data.mkdir("gone")).projectID;
    ASSERT_TRUE(QDir(fixture.data.filePath("gone")).removeRecursively());
    library.refreshFolderAvailability(gone);

    // A clock that moves on at every reading: a second reading would move the window past
    // beta's commit at its start.
    qint64 clock = weekNow;
    state.setClock([&] {
        const qint64 reading = clock;
        clock += 1000;
        return QDateTime::fromSecsSinceEpoch(reading, Qt::UTC);
    });
    const QList<Project> projects {*library.project(alpha), *library.project(gone), *library.project(beta),
                                   *library.project(gamma)};
    const QFuture<QHash<QUuid, ProjectWeek>> loading = state.loadWeeks(projects);
    ASSERT_TRUE(finish(loading));
    const QHash<QUuid, ProjectWeek> weeks = loading.result();

    EXPECT_EQ(weeks.size(), 3);
    EXPECT_FALSE(weeks.contains(gone)) << "a missing main folder gets no entry, not an empty week";
    EXPECT_EQ(weekOf(weeks, alpha), (ProjectWeek {2, {"Write docs"}, "1.1", 1}))
        << "the commit and the chat at the window start count; a task checked before, now in other "
           "letters, is not finished again; an unchanged version leaves the release to the tag";
    EXPECT_EQ(weekOf(weeks, beta), (ProjectWeek {2, {"Ship beta"}, "2.1", 2}))
        << "two folders of one repository counted once; the earlier file read from the project's "
           "folder under its own name; the new version beats the tag";
    EXPECT_EQ(weekOf(weeks, gamma), (ProjectWeek {0, {}, std::nullopt, 0}))
        << "without commits there is no earlier file, so nothing finished and no release";

    const QFuture<QHash<QUuid, ProjectWeek>> nothing = state.loadWeeks({*library.project(gone)});
    ASSERT_TRUE(finish(nothing));
    EXPECT_TRUE(nothing.result().isEmpty());
}

TEST(AppStateWeeks, AProjectFileThatCannotBeReadCountsAsAbsent)
{
    AppStateFixture fixture;
    AppState &state = fixture.make();
    // Each file was committed before the window with the task open; on disk it is checked
    // in a form the read rule refuses, so nothing is finished and no version compared.
    const QByteArray checked = "---\nversion: 2.0\n---\n## Done\n- [x] Big task\n";
    struct Case {
        const char *name;
        std::function<void(const QString &path)> replace;
    };
    const Case cases[] = {
        {"a FIFO", [](const QString &path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }},
        {"2,000,001 bytes", [&](const QString &path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(checked + QByteArray(2'000'001 - checked.size(), '\n'));
         }},
        {"a symbolic link", [&](const QString &path) {
             const QString target = fixture.data.write("elsewhere.md", checked);
             ASSERT_TRUE(QFile::link(target, path));
         }},
    };
    std::vector<std::unique_ptr<test::TempGitRepository>> repositories;
    QList<Project> projects;
    for (const Case &c : cases) {
        auto &repository = *repositories.emplace_back(std::make_unique<test::TempGitRepository>());
        repository.write("QUORVEL.md", "---\nversion: 1.0\n---\n## Now\n- [ ] Big task\n");
        repository.commitAll("plan", weekStart - 100);
        ASSERT_TRUE(QFile::remove(repository.dir().filePath("QUORVEL.md")));
        c.replace(repository.dir().filePath("QUORVEL.md"));
        const QUuid id = fixture.library->addProject(repository.path()).projectID;
        fixture.library->updateProject(id, [&](Project &project) { project.name = QString::fromLatin1(c.name); });
        projects.append(*fixture.library->project(id));
    }
    state.setClock([] { return QDateTime::fromSecsSinceEpoch(weekNow, Qt::UTC); });

    const QFuture<QHash<QUuid, ProjectWeek>> loading = state.loadWeeks(projects);
    ASSERT_TRUE(finish(loading));
    for (const Project &project : std::as_const(projects))
        EXPECT_EQ(weekOf(loading.result(), project.id), (ProjectWeek {0, {}, std::nullopt, 0}))
            << qPrintable(project.name);
}

// Git whose commit-date queries wait until the test lets them go, recording how many
// projects' queries are under way at once.
class LatchedWeekGit final : public test::QuietGit {
public:
    mutable QSemaphore gate;
    mutable std::atomic<int> entered {0};
    mutable std::atomic<int> running {0};
    mutable std::atomic<int> mostAtOnce {0};

    GitHistoryResult<QList<QDateTime>> commitDates(const QString &, const QDateTime &since) const override
    {
        ++entered;
        const int now = ++running;
        int most = mostAtOnce;
        while (now > most && !mostAtOnce.compare_exchange_weak(most, now)) {
        }
        const bool released = gate.tryAcquire(1, 30000);
        --running;
        if (!released)
            return QList<QDateTime>();
        return QList<QDateTime> {since, since.addSecs(1)};
    }
};

TEST(AppStateWeeks, RunsAtMostThreeProjectsAtOnce)
{
    AppStateFixture fixture;
    auto git = std::make_shared<LatchedWeekGit>();
    fixture.git = git;
    AppState &state = fixture.make();
    // However the test ends, no query stays held.
    const std::unique_ptr<LatchedWeekGit, void (*)(LatchedWeekGit *)> opener(
        git.get(), [](LatchedWeekGit *held) { held->gate.release(1000); });
    QList<Project> projects;
    for (int index = 0; index < 5; ++index) {
        const QUuid id = fixture.library->addProject(fixture.data.mkdir(QStringLiteral("p%1").arg(index))).projectID;
        projects.append(*fixture.library->project(id));
    }

    const QFuture<QHash<QUuid, ProjectWeek>> loading = state.loadWeeks(projects);
    ASSERT_TRUE(test::waitUntil([&] { return git->entered == 3; }));
    test::runEventLoop(200);
    EXPECT_EQ(git->entered, 3) << "a fourth project waits while three are held";

    git->gate.release(1);
    ASSERT_TRUE(test::waitUntil([&] { return git->entered == 4; })) << "one ended, so the fourth starts";
    test::runEventLoop(100);
    EXPECT_EQ(git->entered, 4);

    git->gate.release(2);
    ASSERT_TRUE(test::waitUntil([&] { return git->entered == 5; }));
    git->gate.release(2);
    ASSERT_TRUE(finish(loading));
    EXPECT_EQ(git->mostAtOnce, 3);
    const QHash<QUuid, ProjectWeek> weeks = loading.result();
    ASSERT_EQ(weeks.size(), 5);
    for (const Project &project : std::as_const(projects))
        EXPECT_EQ(weekOf(weeks, project.id), (ProjectWeek {2, {}, std::nullopt, 0})) << qPrintable(project.name);
}

} // namespace
