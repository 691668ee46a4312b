// The commit history over a clone of a Git-sized repository (gitLikeRepository(): 82,000
// commits, a merge every fourth, 820 tags), at 1000×800:
// - CommitHistoryFirstScreen/graph:0 and :1: CommitsView created until its first rows are
//   painted, without and with a commit-graph file; counter git_ms is `git log` alone with
//   the same arguments.
// - CommitHistoryOurShare/commits:300 and :3000: our part of a load: reading Git's output,
//   laying out the lanes, filling the model and painting the first screen.
// - CommitHistoryScroll/commits:3000 and :82000: one frame of scrolling by three rows, the
//   list repainted; counters median_ms, worst_ms and the process's resident memory.
#include "Quorvel/Git/CommitListModel.h"
#include "Quorvel/Git/CommitRowDelegate.h"
#include "Quorvel/Git/CommitsView.h"
#include "Quorvel/ResidentMemory.h"
#include "Quorvel/TodayBenchSupport.h"
#include "QuorvelCore/GitBenchSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

using namespace quorvel;

namespace {

// A clone of the Git-sized repository, with or without a commit-graph file.
QString commitHistoryBenchClone(bool commitGraph)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(commitGraph ? QStringLiteral("graph") : QStringLiteral("plain"));
    if (QDir(path).exists())
        return path;
    const QString source = bench::gitLikeRepository();
    bench::runGit(
        dir.path(), {QStringLiteral("clone"), QStringLiteral("-q"), QStringLiteral("--no-hardlinks"), source, path});
    bench::runGit(path, {QStringLiteral("config"), QStringLiteral("gc.auto"), QStringLiteral("0")});
    QDir(path + QStringLiteral("/.git/objects/info")).removeRecursively();
    QDir().mkpath(path + QStringLiteral("/.git/objects/info"));
    if (commitGraph)
        bench::runGit(path, {QStringLiteral("commit-graph"), QStringLiteral("write"), QStringLiteral("--reachable")});
    return path;
}

// `git log` as the history reads it, every branch.
QStringList commitHistoryBenchLogArguments(int count)
{
    return {QStringLiteral("log"), QStringLiteral("-z"), QStringLiteral("--no-show-signature"),
        QStringLiteral("--date-order"), QStringLiteral("--decorate=full"), QStringLiteral("--max-count=%1").arg(count),
        QStringLiteral("--format=%H%x1f%P%x1f%D%x1f%an%x1f%ct%x1f%s"), QStringLiteral("--exclude=refs/stash"),
        QStringLiteral("--exclude=refs/notes/*"), QStringLiteral("--all"), QStringLiteral("--")};
}

// Runs the event loop until the view has applied a load and loads no more.
void commitHistoryBenchSettle(CommitsView &view)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!view.isLoading() && view.commits())
            loop.quit();
    });
    poll.start(1);
    loop.exec();
}

void commitHistoryBenchFirstScreen(benchmark::State &state)
{
    const QString path = commitHistoryBenchClone(state.range(0) != 0);
    bench::TodayAppState app(QStringList {path});
    const Project project = app.library.projects().first();
    double gitSeconds = 0;
    int gitRuns = 0;
    for (auto _ : state) {
        auto view = std::make_unique<CommitsView>(*app.state, project, project.mainFolder());
        view->resize(1000, 800);
        view->show();
        commitHistoryBenchSettle(*view);
        view->listView()->viewport()->repaint();
        state.PauseTiming();
        if (view->commits()->size() != 300)
            state.SkipWithError("the history did not load");
        view.reset();
        QApplication::processEvents();
        QElapsedTimer git;
        git.start();
        bench::runGit(path, commitHistoryBenchLogArguments(300));
        gitSeconds += git.nsecsElapsed() / 1e9;
        ++gitRuns;
        state.ResumeTiming();
    }
    state.counters["git_ms"] = gitRuns ? gitSeconds * 1000 / gitRuns : 0;
}

void commitHistoryBenchOurShare(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QByteArray log = bench::runGit(commitHistoryBenchClone(true), commitHistoryBenchLogArguments(count));
    QListView list;
    CommitListModel model;
    CommitRowDelegate delegate;
    list.setUniformItemSizes(true);
    list.setItemDelegate(&delegate);
    list.setModel(&model);
    list.resize(1000, 800);
    list.show();
    QApplication::processEvents();
    for (auto _ : state) {
        CommitListModel::Content content;
        content.commits = GitCommit::parse(log);
        content.graph = GitGraph::layout(content.commits);
        content.showsMore = true;
        model.setContent(std::move(content));
        list.doItemsLayout();
        list.viewport()->repaint();
        state.PauseTiming();
        if (model.content().commits.size() != count)
            state.SkipWithError("the log did not parse");
        model.setContent({});
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

void commitHistoryBenchScroll(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QString path = commitHistoryBenchClone(true);
    bench::TodayAppState app(QStringList {path});
    const Project project = app.library.projects().first();
    const qint64 before = bench::residentBytes();
    CommitsView view(*app.state, project, project.mainFolder());
    view.resize(1000, 800);
    view.show();
    commitHistoryBenchSettle(view);
    while (view.limit() < count)
        view.showMoreCommits();
    commitHistoryBenchSettle(view);
    if (view.commits()->size() < std::min(count, 82000)) {
        state.SkipWithError("the history did not load");
        return;
    }
    QApplication::processEvents();
    const qint64 after = bench::residentBytes();
    QScrollBar *scroll = view.listView()->verticalScrollBar();
    const int step = 3 * CommitRowDelegate::rowHeight(view.listView()->font());
    QListView *list = view.listView();
    QImage canvas(list->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> frames;
    std::vector<double> rowsPainted;
    for (auto _ : state) {
        QElapsedTimer frame;
        frame.start();
        const int next = scroll->value() + step;
        scroll->setValue(next > scroll->maximum() ? 0 : next);
        list->viewport()->repaint();
        frames.push_back(frame.nsecsElapsed() / 1e6);
        // The rows alone, painted by the delegate into an image: the frame without the
        // window system's share.
        state.PauseTiming();
        QElapsedTimer rows;
        rows.start();
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        QStyleOptionViewItem option;
        option.initFrom(list);
        option.font = list->font();
        option.fontMetrics = list->fontMetrics();
        option.widget = list;
        for (int y = 0; y < canvas.height();) {
            const QModelIndex index = list->indexAt(QPoint(0, y));
            if (!index.isValid())
                break;
            option.rect = list->visualRect(index);
            view.delegate()->paint(&painter, option, index);
            y = option.rect.bottom() + 1;
        }
        painter.end();
        rowsPainted.push_back(rows.nsecsElapsed() / 1e6);
        state.ResumeTiming();
    }
    std::sort(frames.begin(), frames.end());
    std::sort(rowsPainted.begin(), rowsPainted.end());
    state.counters["median_ms"] = frames.empty() ? 0 : frames[frames.size() / 2];
    state.counters["worst_ms"] = frames.empty() ? 0 : frames.back();
    state.counters["rows_median_ms"] = rowsPainted.empty() ? 0 : rowsPainted[rowsPainted.size() / 2];
    state.counters["rows_worst_ms"] = rowsPainted.empty() ? 0 : rowsPainted.back();
    state.counters["rss_MB"] = double(after) / 1e6;
    state.counters["rss_growth_MB"] = double(after - before) / 1e6;
    state.counters["rows"] = double(view.model()->rowCount());
    state.counters["lanes"] = double(view.model()->lanes());
}

} // namespace

BENCHMARK(commitHistoryBenchFirstScreen)
    ->Name("CommitHistoryFirstScreen")
    ->ArgName("graph")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->UseRealTime();
BENCHMARK(commitHistoryBenchOurShare)
    ->Name("CommitHistoryOurShare")
    ->ArgName("commits")
    ->Arg(300)
    ->Arg(3000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(commitHistoryBenchScroll)
    ->Name("CommitHistoryScroll")
    ->ArgName("commits")
    ->Arg(3000)
    ->Arg(82000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(500)
    ->UseRealTime();
