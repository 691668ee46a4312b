// What the Dashboard's numbers, Recent, commands and Code cards work out at every redraw,
// from a full page state: 500 commits, 200 sessions of 20 commands each, a snapshot of
// 10,000 changed files and a scan of 40 languages. Goal: far under a frame (2 ms).
#include "Quorvel/Dashboard/ClaudeCommandsCard.h"
#include "Quorvel/Dashboard/CodeCard.h"
#include "Quorvel/Dashboard/DashboardState.h"
#include "Quorvel/Dashboard/NumberTiles.h"
#include "Quorvel/Dashboard/RecentCard.h"
#include "QuorvelCore/Analysis/ProjectInsights.h"

#include <QTimeZone>

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

// Builds the page state once, untimed, then times only the static functions that turn it into
// tiles, rows and a headline; no widget is made or painted. The moment, time zone and locale are
// fixed, so the work does not vary with the machine's clock or settings.
void DashboardCardValues(benchmark::State &state)
{
    const QDateTime now(QDate(2026, 5, 4), QTime(9, 0), Qt::UTC);
    const QTimeZone zone("Europe/Berlin");
    DashboardState page;
    for (int index = 0; index < 500; ++index) {
        GitCommit commit;
        // Pads the index in hex to the 40 digits of a full hash, so each commit's is distinct:
        // index 255 gives 38 zeros and "ff".
        commit.hash = QStringLiteral("%1").arg(index, 40, 16, QLatin1Char('0'));
        commit.subject = QStringLiteral("Change number %1").arg(index);
        commit.date = now.addSecs(-3600 * index);
        page.commits.append(commit);
    }
    for (int index = 0; index < 200; ++index) {
        ClaudeSession session;
        session.id = QStringLiteral("session-%1").arg(index);
        session.title = QStringLiteral("Session %1").arg(index);
        // Sessions lie 90 minutes apart and commits an hour, so the two lists interleave in time
        // and sometimes tie: session 2 and commit 3 both fall three hours before now.
        session.lastActivityAt = now.addSecs(-5400 * index);
        for (int command = 0; command < 20; ++command) {
            // Every fifth command has no date.
            std::optional<QDateTime> date;
            if (command % 5 != 4)
                date = session.lastActivityAt.addSecs(-60 * (20 - command));
            // The text depends only on the command's index, so the 4,000 commands hold just 20
            // distinct texts, each repeated in all 200 sessions, and each text spans two lines.
            session.recentCommands.append({session.id, command,
                QStringLiteral("npm run test -- --filter %1\necho done").arg(command), std::nullopt, date});
        }
        page.sessions.append(session);
    }
    GitSnapshot snapshot;
    snapshot.branch = QStringLiteral("main");
    snapshot.ahead = 2;
    for (int index = 0; index < 10'000; ++index)
        snapshot.changedFiles.append({QStringLiteral("folder-%1/file-%2").arg(index % 3).arg(index)});
    page.git = GitInspection::repository(snapshot);
    page.versionTag = ProjectVersion {"1.2.0", ProjectVersion::GitTag {"v1.2.0", now.addDays(-3)}};
    ProjectInsights insights;
    insights.file = QuorvelFile::parse(QStringLiteral("---\nversion: 1.4\n---\n## Now\n- [ ] a\n## Done\n- [x] b\n"));
    // Both numbers fall with the index, from 100 and 100,000 to 61 and 61,000, so the languages
    // are already in descending order.
    for (int index = 0; index < 40; ++index)
        insights.languages.append({QStringLiteral("Language %1").arg(index), 100 - index, 100'000 - 1000 * index});

    for (auto _ : state) {
        const QList<NumberTiles::Tile> tiles = NumberTiles::tiles(page, &insights, now, zone, "en_US");
        benchmark::DoNotOptimize(tiles);
        // The list is worked out once per pass, and a row is then formatted for each event in it,
        // so both costs are timed.
        for (const RecentCard::Event &event : RecentCard::events(page.commits, page.sessions))
            benchmark::DoNotOptimize(RecentCard::recentRow(event, now, zone, "en_US"));
        for (const ClaudeCommand &command : ClaudeCommandsCard::commands(page.sessions))
            benchmark::DoNotOptimize(ClaudeCommandsCard::commandRow(command, now, zone, "en_US"));
        benchmark::DoNotOptimize(CodeCard::headline(insights, "en_US"));
        benchmark::DoNotOptimize(CodeCard::rows(insights, "en_US"));
    }
}

} // namespace

// In microseconds, the 2 ms goal reads as 2,000.
BENCHMARK(DashboardCardValues)->Unit(benchmark::kMicrosecond);
