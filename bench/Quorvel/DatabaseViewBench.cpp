// The Database tab over a busy project (the generated project of the schema search's
// benchmark, 500 migration files): a new page receiving the search's result and painting it,
// one keystroke in the table filter, and a stream of refreshes, which must not start a
// search for each.
#include "Quorvel/Database/DatabaseView.h"

#include "Quorvel/TaskBenchSupport.h"
#include "QuorvelCore/Database/DatabaseSchemas.h"
#include "QuorvelCore/DatabaseSchemasBenchProject.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

struct DatabaseViewBenchPage {
    bench::TaskBenchProjects projects {1, QDateTime(QDate(2030, 5, 1), QTime(10, 3), Qt::UTC)};
    Project project = projects.library.projects().first();
    ProjectFolder folder;

    DatabaseViewBenchPage()
    {
        folder = projects.state->shownFolder(project);
        folder.path = bench::databaseSchemasBenchProject(500, false).path();
    }
};

// The search's result, found once.
const QList<DatabaseSchema> &databaseViewBenchSchemas()
{
    static const QList<DatabaseSchema> schemas
        = DatabaseSchemas::find(bench::databaseSchemasBenchProject(500, false).path());
    return schemas;
}

bool databaseViewBenchWait(const std::function<bool()> &done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// "gui_ms": the GUI thread's work when a new page's first result arrives (the overview's
// text, the list, the header) and the page is painted with it; the search itself is the
// result found before, handed over at once. The diagram draws on its own pool.
void DatabasePageResultAppliedAndPainted(benchmark::State &state)
{
    DatabaseViewBenchPage setup;
    const QList<DatabaseSchema> &schemas = databaseViewBenchSchemas();
    double gui = 0;
    for (auto _ : state) {
        state.PauseTiming();
        DatabaseView page(*setup.projects.state, setup.project, setup.folder);
        page.setFind([&schemas](const QString &, const std::atomic<bool> *) { return schemas; });
        page.resize(1200, 800);
        page.show();
        QElapsedTimer applying;
        bool applied = false;
        QObject::connect(&page, &DatabaseView::schemasChanged, &page, [&] {
            gui += double(applying.nsecsElapsed());
            applied = true;
        });
        // The clock runs from just before the events that deliver the result.
        while (!applied) {
            applying.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        applying.start();
        page.repaint();
        gui += double(applying.nsecsElapsed());
        state.ResumeTiming();
    }
    state.counters["gui_ms"] = gui / 1e6 / double(state.iterations());
    state.counters["tables"] = double(schemas.first().tables.size());
}
BENCHMARK(DatabasePageResultAppliedAndPainted)->Unit(benchmark::kMillisecond);

// One keystroke in "Find a table" over the largest source (300 tables), after "model": "1" typed, then
// erased, each a keystroke; the list filtered and painted.
void DatabasePageFilterKeystroke(benchmark::State &state)
{
    DatabaseViewBenchPage setup;
    const QList<DatabaseSchema> &schemas = databaseViewBenchSchemas();
    DatabaseView page(*setup.projects.state, setup.project, setup.folder);
    page.setFind([&schemas](const QString &, const std::atomic<bool> *) { return schemas; });
    page.resize(1200, 800);
    page.show();
    if (!databaseViewBenchWait([&] { return page.schemas().has_value(); })) {
        state.SkipWithError("no result");
        return;
    }
    auto *filter = page.findChild<QLineEdit *>(QStringLiteral("databaseFilter"));
    filter->setText(QStringLiteral("model"));
    bool typed = false;
    double filtering = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        QTest::keyClick(filter, typed ? Qt::Key_Backspace : Qt::Key_1);
        filtering += double(clock.nsecsElapsed());
        typed = !typed;
        page.tableList()->viewport()->repaint();
    }
    // The keystroke up to the list's new rows, without painting them.
    state.counters["filter_ms"] = filtering / 1e6 / double(state.iterations());
    state.counters["listed"] = double(page.tableList()->model()->rowCount() - 2);
}
BENCHMARK(DatabasePageFilterKeystroke)->Unit(benchmark::kMillisecond);

// The refresh generation raised every 50 ms for 10 s while the page searches the project for
// real: "searches" started in those 10 s, the first included; at most 11.
void DatabasePageRefreshStorm(benchmark::State &state)
{
    DatabaseViewBenchPage setup;
    int searches = 0;
    for (auto _ : state) {
        DatabaseView page(*setup.projects.state, setup.project, setup.folder);
        page.resize(1200, 800);
        page.show();
        QElapsedTimer storm;
        storm.start();
        QElapsedTimer raise;
        raise.start();
        while (storm.elapsed() < 10'000) {
            if (raise.elapsed() >= 50) {
                raise.restart();
                setup.projects.state->raiseRefreshGeneration();
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        searches = page.searchesStarted();
    }
    state.counters["searches"] = searches;
}
BENCHMARK(DatabasePageRefreshStorm)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
