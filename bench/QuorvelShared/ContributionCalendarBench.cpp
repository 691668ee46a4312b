// Building the commit grid from a year of a busy project's commit times.
#include "QuorvelShared/Analysis/ContributionCalendar.h"

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

void BM_ContributionCalendar(benchmark::State &state)
{
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, QTimeZone::utc());
    QList<QDateTime> dates;
    // The remainder keeps the sign of its negative left side, so all dates fall within the 400
    // days up to `now`. They are not sorted: i = 4000 lies 31,676,000 seconds back, but i = 5000
    // wraps from 39,595,000 to 5,035,000.
    for (qint64 i = 0; i < state.range(0); ++i)
        dates.append(now.addSecs(-(i * 7919) % (400 * 86'400)));
    const ContributionCalendar::Calendar calendar{QTimeZone("Europe/Berlin"), Qt::Monday};
    for (auto _ : state)
        benchmark::DoNotOptimize(ContributionCalendar(dates, now, calendar));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_ContributionCalendar)->Arg(50'000)->Unit(benchmark::kMillisecond);
