// One commit of a real repository in its detail view, at 1000×800:
// - CommitDetailOpen/lines/wrap:0 and :1: a commit at the patch cap (one file, about 10,000
//   changed lines, the patch cut at 400,000 bytes): the view created, its file list shown
//   (Git's two runs included), the file opened and the patch's first screen painted.
//   Counters: load_ms (view created to file list, mostly Git), open_ms (file opened to first
//   screen painted) and worst_gap_ms, the longest wait of a 5 ms heartbeat meanwhile
//   (worst_gap_load_ms: until the file list shows).
// - CommitDetailOpen/minified/...: the same for one changed minified line of 300,000 bytes.
// - CommitDetailScroll/lines/... and /minified/...: one frame of scrolling the opened patch
//   by a page, to the end and back; worst_ms is the slowest frame.
#include "Quorvel/Code/CodeTextView.h"
#include "Quorvel/Git/ChangedFilesModel.h"
#include "Quorvel/Git/ChangedFilesView.h"
#include "Quorvel/Git/CommitDetailView.h"
#include "Quorvel/TodayBenchSupport.h"
#include "QuorvelCore/GitBenchSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace quorvel;

namespace {

// A repository whose last commit changes one file: every one of its 5,000 lines (10,000
// changed lines in the patch, past the cap), or its one minified line, grown to 300,000 bytes.
struct CommitDetailBenchRepository {
    QTemporaryDir dir;
    GitCommit commit;
    ProjectFolder folder;

    explicit CommitDetailBenchRepository(bool minified)
    {
        const QString path = dir.path();
        bench::runGit(
            path, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
        const QString file = path + QStringLiteral("/src/parser/tokenizer.ts");
        QByteArray before;
        QByteArray after;
        if (minified) {
            before = "var a=1;\n";
            while (after.size() < 300'000)
                after += "var a=function(b){return b.map(function(c){return c*2})};";
            after += '\n';
        } else {
            for (int i = 0; i < 5000; ++i) {
                const QByteArray n = QByteArray::number(i);
                before += "    const token" + n + " = this.next(position + " + n + ");\n";
                after += "    const token" + n + " = this.peek(position - " + n + ");\n";
            }
        }
        bench::writeFile(file, before);
        bench::runGit(path, {QStringLiteral("add"), QStringLiteral("-A")});
        bench::runGit(
            path, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("Start")});
        bench::writeFile(file, after);
        bench::runGit(path,
            {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-a"), QStringLiteral("-m"),
                QStringLiteral("Rewrite the tokenizer\n\nEvery token looks ahead now.")});
        const auto commits = bench::benchInspector().recentCommits(path, 1, false);
        if (!commits || commits->isEmpty())
            qFatal("no commit to show");
        commit = commits->first();
        folder.id = QUuid::createUuid();
        folder.name = QStringLiteral("bench");
        folder.path = path;
    }
};

// The id of the first changed file of the list.
QString commitDetailBenchFirstDiff(const ChangedFilesView &files)
{
    const ChangedFilesModel &model = *files.model();
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.kind(row) == ChangedFilesModel::Kind::diff)
            return model.index(row).data(ChangedFilesModel::DiffIdRole).toString();
    }
    qFatal("the commit lists no changed file");
}

// Runs the event loop until the condition holds.
void commitDetailBenchWait(const std::function<bool()> &condition)
{
    QElapsedTimer limit;
    limit.start();
    while (!condition()) {
        if (limit.elapsed() > 60'000)
            qFatal("the commit's files never arrived");
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
}

void commitDetailBenchOpen(benchmark::State &state, bool minified)
{
    const bool wraps = state.range(0) != 0;
    bench::TodayAppState app(QStringList {});
    app.state->setWrapsLongLines(wraps);
    const CommitDetailBenchRepository repository(minified);
    double worstGap = 0;
    double worstLoadGap = 0;
    double loadTotal = 0;
    double openTotal = 0;
    qsizetype patchSize = 0;
    bool truncated = false;
    for (auto _ : state) {
        QElapsedTimer heartbeat;
        qint64 longestGap = 0;
        QTimer beat;
        beat.setInterval(5);
        QObject::connect(&beat, &QTimer::timeout, [&] { longestGap = std::max(longestGap, heartbeat.restart()); });
        QElapsedTimer timer;
        timer.start();
        heartbeat.start();
        beat.start();

        auto view = std::make_unique<CommitDetailView>(*app.state, Project(), repository.folder, repository.commit);
        view->resize(1000, 800);
        view->show();
        commitDetailBenchWait([&] { return view->changedFiles() != nullptr || view->failure() != nullptr; });
        ChangedFilesView *files = view->changedFiles();
        if (!files)
            qFatal("the commit failed to load: %s", qPrintable(view->failureText()));
        QApplication::processEvents(); // the list shown
        const qint64 loaded = timer.nsecsElapsed();
        // The gap until the list shows (the load and its delivery), apart from the open.
        worstLoadGap = std::max(worstLoadGap, double(std::max(longestGap, heartbeat.elapsed())));
        files->open(commitDetailBenchFirstDiff(*files));
        view->repaint();
        const qint64 painted = timer.nsecsElapsed();
        // Whatever the open left for the event loop counts towards the heartbeat.
        QApplication::processEvents();
        beat.stop();
        longestGap = std::max(longestGap, heartbeat.elapsed());

        state.SetIterationTime(double(painted) / 1e9);
        loadTotal += double(loaded) / 1e6;
        openTotal += double(painted - loaded) / 1e6;
        worstGap = std::max(worstGap, double(longestGap));
        patchSize = files->patchView()->text().size();
        truncated = files->model()->rowCount() > 0
            && files->model()->kind(files->model()->rowCount() - 1) == ChangedFilesModel::Kind::truncated;
        view.reset();
        QApplication::processEvents();
    }
    state.counters["load_ms"] = loadTotal / double(state.iterations());
    state.counters["open_ms"] = openTotal / double(state.iterations());
    state.counters["worst_gap_ms"] = worstGap;
    state.counters["worst_gap_load_ms"] = worstLoadGap;
    state.counters["patch_KB"] = double(patchSize) / 1000;
    state.counters["truncated"] = truncated ? 1 : 0;
}

void commitDetailBenchScroll(benchmark::State &state, bool minified)
{
    const bool wraps = state.range(0) != 0;
    bench::TodayAppState app(QStringList {});
    app.state->setWrapsLongLines(wraps);
    const CommitDetailBenchRepository repository(minified);
    CommitDetailView view(*app.state, Project(), repository.folder, repository.commit);
    view.resize(1000, 800);
    view.show();
    commitDetailBenchWait([&] { return view.changedFiles() != nullptr || view.failure() != nullptr; });
    ChangedFilesView *files = view.changedFiles();
    if (!files)
        qFatal("the commit failed to load: %s", qPrintable(view.failureText()));
    files->open(commitDetailBenchFirstDiff(*files));
    view.repaint();
    QApplication::processEvents();
    QScrollBar *bar = files->patchView()->textEdit()->verticalScrollBar();
    int direction = 1;
    double worst = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        int next = bar->value() + direction * std::max(1, bar->pageStep());
        if (next > bar->maximum() || next < bar->minimum()) {
            direction = -direction;
            next = std::clamp(bar->value() + direction * std::max(1, bar->pageStep()), bar->minimum(), bar->maximum());
        }
        bar->setValue(next);
        view.repaint();
        QApplication::processEvents();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        worst = std::max(worst, seconds * 1000);
    }
    state.counters["worst_ms"] = worst;
    state.counters["pages"] = double(bar->maximum() - bar->minimum()) / std::max(1, bar->pageStep());
}

void CommitDetailOpenLines(benchmark::State &state)
{
    commitDetailBenchOpen(state, false);
}

void CommitDetailOpenMinified(benchmark::State &state)
{
    commitDetailBenchOpen(state, true);
}

void CommitDetailScrollLines(benchmark::State &state)
{
    commitDetailBenchScroll(state, false);
}

void CommitDetailScrollMinified(benchmark::State &state)
{
    commitDetailBenchScroll(state, true);
}

} // namespace

BENCHMARK(CommitDetailOpenLines)
    ->Name("CommitDetailOpen/lines")
    ->ArgName("wrap")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(CommitDetailOpenMinified)
    ->Name("CommitDetailOpen/minified")
    ->ArgName("wrap")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(CommitDetailScrollLines)
    ->Name("CommitDetailScroll/lines")
    ->ArgName("wrap")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(CommitDetailScrollMinified)
    ->Name("CommitDetailScroll/minified")
    ->ArgName("wrap")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
