// The date line of a reminder row, worked out at every drawing of a row and of the
// Reminders card's calendar button: one label for today's wording (the short time) and one
// for a day further off (the locale's weekday, day, month and time), over cached formatters.
// Goal: under 10 µs a label.
#include "QuorvelCore/Reminders/ReminderTimes.h"

#include <QTimeZone>

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

void reminderTimesLabel(benchmark::State &state, qint64 daysAhead)
{
    const QTimeZone zone("Europe/Berlin");
    const QDateTime now(QDate(2026, 5, 4), QTime(10, 0), Qt::UTC);
    const QDateTime date = now.addDays(daysAhead).addSecs(5400);
    // The first call makes the formatters; the loop measures the kept ones.
    benchmark::DoNotOptimize(ReminderTimes::label(date, now, zone, "en_US"));
    for (auto _ : state)
        benchmark::DoNotOptimize(ReminderTimes::label(date, now, zone, "en_US"));
}

} // namespace

BENCHMARK_CAPTURE(reminderTimesLabel, today, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(reminderTimesLabel, nextWeek, 6)->Unit(benchmark::kMicrosecond);
