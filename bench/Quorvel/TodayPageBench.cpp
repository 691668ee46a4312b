// The Today page over 200 Today projects in real repositories, scanned and with their pulses
// loaded: building the page and laying it out on screen, with the resident memory that adds
// ("added_MB", the most over the runs, the first one's one-time caches included) and the
// cards it made ("cards"); and the page's update when one project's new pulse is stored,
// timed from the store to the end of the update, with how many pulses the load stored
// ("pulses_stored") and how many cards it changed ("cards_changed").
#include "Quorvel/Today/TodayCard.h"
#include "Quorvel/Today/TodayView.h"

#include "Quorvel/ResidentMemory.h"
#include "Quorvel/TodayBenchSupport.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

using namespace quorvel;

namespace {

// The week recap is off: its own load of 200 projects' weeks would run beside the page.
struct TodayPageLibrary {
    bench::TodayRepositories repositories {200};
    bench::TodayAppState today {repositories.folders};

    TodayPageLibrary()
    {
        PageLayout layout = today.state->pageLayout();
        layout.todayShowsRecap = false;
        today.state->setPageLayout(layout);
        bench::waitForFuture(today.state->loadToday());
    }
};

TodayPageLibrary &todayPageLibrary()
{
    static TodayPageLibrary library;
    return library;
}

// A page on screen over the library; its own load of the pulses is left out (they are
// loaded, and LoadToday measures that load).
std::unique_ptr<TodayView> shownTodayPage(AppState &state)
{
    auto page = std::make_unique<TodayView>(state);
    page->setLoader([] { return QtFuture::makeReadyFuture(); });
    page->resize(1200, 900);
    page->show();
    return page;
}

// Runs the event loop until the page has laid itself out and made the cards it wants.
void settleTodayPage(TodayView &page)
{
    qsizetype made = -1;
    for (int turn = 0; turn < 50; ++turn) {
        QCoreApplication::processEvents();
        page.flush();
        if (page.cards().size() == made && turn > 2)
            break;
        made = page.cards().size();
    }
}

void TodayPageBuilt(benchmark::State &state)
{
    AppState &app = *todayPageLibrary().today.state;
    if (app.rankedToday(false).size() != 200 || app.todayPulses().size() != 200)
        state.SkipWithError("the library is not loaded");
    qint64 mostAdded = 0;
    qsizetype cards = 0;
    for (auto _ : state) {
        const qint64 before = bench::residentBytes();
        std::unique_ptr<TodayView> page = shownTodayPage(app);
        settleTodayPage(*page);
        mostAdded = std::max(mostAdded, bench::residentBytes() - before);
        cards = page->cards().size();

        state.PauseTiming();
        page.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["added_MB"] = double(mostAdded) / (1024.0 * 1024.0);
    state.counters["cards"] = double(cards);
}
BENCHMARK(TodayPageBuilt)->Unit(benchmark::kMillisecond)->Iterations(10);

void TodayPagePulse(benchmark::State &state)
{
    TodayPageLibrary &library = todayPageLibrary();
    AppState &app = *library.today.state;
    std::unique_ptr<TodayView> page = shownTodayPage(app);
    settleTodayPage(*page);
    double stored = 0;
    double changed = 0;
    int round = 0;
    for (auto _ : state) {
        // The first card's repository gains an uncommitted file: a load then stores that
        // one new pulse, and the page updates as the pulse is stored.
        const QString folder = page->cards().first()->entry().project.folderPath;
        bench::writeFile(folder + QStringLiteral("/note-%1.txt").arg(round++), "more\n");
        QHash<TodayCard *, std::pair<TodayEntry, std::optional<TodayPulse>>> shown;
        for (TodayCard *card : page->cards())
            shown.insert(card, {card->entry(), card->pulse()});
        qint64 nanoseconds = 0;
        const QMetaObject::Connection timing =
            QObject::connect(&app, &AppState::todayPulsesChanged, page.get(), [&] {
                QElapsedTimer timer;
                timer.start();
                page->flush();
                nanoseconds += timer.nsecsElapsed();
                ++stored;
            });
        bench::waitForFuture(app.loadToday());
        QObject::disconnect(timing);
        settleTodayPage(*page);
        for (TodayCard *card : page->cards()) {
            const auto before = shown.constFind(card);
            if (before == shown.constEnd() || before->first != card->entry() || before->second != card->pulse())
                ++changed;
        }
        state.SetIterationTime(double(nanoseconds) / 1e9);
    }
    state.counters["pulses_stored"] = benchmark::Counter(stored, benchmark::Counter::kAvgIterations);
    state.counters["cards_changed"] = benchmark::Counter(changed, benchmark::Counter::kAvgIterations);
}
BENCHMARK(TodayPagePulse)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
