#include "AppStateFixture.h"

#include "Quorvel/Analysis/InsightsStore.h"

#include "support/QStringPrinter.h"
#include "support/TempGitRepository.h"

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::AppStateFixture;
using quorvel::test::finish;

namespace {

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

TEST(AppStateToday, RanksByAttentionThenStatusThenNewestChange)
{
    AppStateFixture fixture;
    AppState &state = fixture.make();
    ProjectLibrary &library = *fixture.library;
    QDateTime clock(QDate(2026, 5, 4), QTime(9, 0), Qt::UTC);
    library.setClock([&] { return clock; });
    const auto add = [&](const char *name, ProjectStatus status, const QByteArray &file) {
        if (!file.isEmpty())
            fixture.data.write(QString::fromLatin1(name) + "/QUORVEL.md", file);
        const QUuid id = library.addProject(fixture.data.mkdir(QString::fromLatin1(name))).projectID;
        clock = clock.addSecs(60);
        library.updateProject(id, [&](Project &p) {
            p.name = QString::fromLatin1(name);
            p.status = status;
        });
        EXPECT_TRUE(finish(state.scanInsights(*library.project(id), true)));
    };
    add("idle-active", ProjectStatus::active, {});
    add("blocked-paused", ProjectStatus::paused, "## Blocked\n- [ ] wait\n");
    add("blocked-active", ProjectStatus::active, "## Blocked\n- [ ] wait\n");
    add("low-planning", ProjectStatus::planning, "---\npriority: low\n---\n");
    add("idle-planning", ProjectStatus::planning, {});
    add("shipped", ProjectStatus::shipped, "## Blocked\n- [ ] wait\n");

    EXPECT_EQ(names(state.todayProjects()),
              (QStringList {"idle-active", "blocked-paused", "blocked-active", "low-planning", "idle-planning"}))
        << "shipped is not among Today's statuses";
    EXPECT_EQ(names(state.rankedToday(false)),
              (QStringList {"blocked-active", "blocked-paused", "idle-active", "idle-planning", "low-planning"}))
        << "score, then the status order, a negative score last";
    EXPECT_EQ(names(state.rankedToday(true)), (QStringList {"blocked-active", "blocked-paused"}));
}

TEST(AppStateToday, LoadingGathersEachProjectsGitAndScansIt)
{
    AppStateFixture fixture;
    AppState &state = fixture.make();
    test::TempGitRepository repository;
    repository.write("QUORVEL.md", "## Now\n- [ ] x\n");
    repository.commitAll("start");
    repository.write("new.txt", "uncommitted");
    const QUuid id = fixture.library->addProject(repository.path()).projectID;
    const QUuid gone = fixture.library->addProject(fixture.data.mkdir("gone")).projectID;
    ASSERT_TRUE(QDir(fixture.data.filePath("gone")).removeRecursively());
    fixture.library->refreshFolderAvailability(gone);

    ASSERT_TRUE(finish(state.loadToday()));
    ASSERT_TRUE(state.todayPulses().contains(id));
    EXPECT_FALSE(state.todayPulses().contains(gone)) << "a missing folder is not loaded";
    const TodayPulse pulse = state.todayPulses().value(id);
    ASSERT_TRUE(pulse.git && pulse.git->isRepository());
    EXPECT_TRUE(state.insights().insights(*fixture.library->project(id))) << "the load asks for a scan";
    const QList<TodayEntry> ranked = state.rankedToday(true);
    ASSERT_EQ(ranked.size(), 1);
    EXPECT_TRUE(ranked.first().attention.reasons.join(' ').contains(u"uncommitted", Qt::CaseInsensitive))
        << qPrintable(ranked.first().attention.reasons.join(" / "));
}

} // namespace
