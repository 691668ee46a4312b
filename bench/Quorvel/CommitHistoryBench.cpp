// The commit history, at 1000×800, over a small repository (855 commits) and a clone of a
// Git-sized one (gitLikeRepository(): 82,000 commits, a merge every fourth, 820 tags):
// - CommitHistoryFirstScreen/repository:0, :1 and :2: CommitsView created until its first
//   rows are painted, over the small repository, the large one and the large one with a
//   commit-graph file. Beside it the yardstick: plain `git log --date-order -300` and then
//   `git status`, started the same way. Counters: view_ms and git_ms, the medians of the
//   iterations; ratio, the one over the other; all_ms, `git log` as the history asks it
//   (every branch) beside `git status`, what Git itself costs the view.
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

// A repository of this application's own size: 855 commits on a main line that merges a
// short topic every tenth commit, a tag every fiftieth, 300 files in 12 folders, checked out.
QString commitHistoryBenchSmallRepository()
{
    static QTemporaryDir dir;
    static bool made = false;
    if (made)
        return dir.path();
    made = true;
    bench::runGit(dir.path(), {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
    constexpr int commits = 855;
    constexpr int files = 300;
    QByteArray stream;
    auto change = [&](int file, int version) {
        const QByteArray content = "line " + QByteArray::number(version) + "\n";
        stream += "M 100644 inline src" + QByteArray::number(file % 12) + "/file" + QByteArray::number(file) + ".cpp\ndata "
            + QByteArray::number(content.size()) + "\n" + content + "\n";
    };
    auto header = [&](const QByteArray &ref, int mark, qint64 time, const QByteArray &subject) {
        const QByteArray who = "Ada Bench <ada@example.com> " + QByteArray::number(time) + " +0000\n";
        stream += "commit " + ref + "\nmark :" + QByteArray::number(mark) + "\nauthor " + who + "committer " + who
            + "data " + QByteArray::number(subject.size()) + "\n" + subject + "\n";
    };
    int mark = 1;
    qint64 time = 1700000000;
    header("refs/heads/main", mark, time, "First files");
    for (int file = 0; file < files; ++file)
        change(file, 0);
    int tip = mark;
    while (mark < commits) {
        time += 900;
        if (mark % 10 == 9) {
            header("refs/heads/topic", ++mark, time, "Topic step");
            stream += "from :" + QByteArray::number(tip - 3) + "\n";
            change((mark * 7) % files, mark);
            const int topic = mark;
            header("refs/heads/main", ++mark, time + 60, "Merge branch 'topic'");
            stream += "from :" + QByteArray::number(tip) + "\nmerge :" + QByteArray::number(topic) + "\n";
        } else {
            header("refs/heads/main", ++mark, time, "Change number " + QByteArray::number(mark));
            stream += "from :" + QByteArray::number(tip) + "\n";
            change((mark * 13) % files, mark);
        }
        tip = mark;
        if (mark % 50 == 0)
            stream += "reset refs/tags/v0." + QByteArray::number(mark / 50) + "\nfrom :" + QByteArray::number(tip) + "\n\n";
    }
    bench::runGit(dir.path(), {QStringLiteral("fast-import"), QStringLiteral("--quiet")}, stream);
    bench::runGit(dir.path(), {QStringLiteral("branch"), QStringLiteral("-q"), QStringLiteral("-D"), QStringLiteral("topic")});
    bench::runGit(dir.path(), {QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--hard"), QStringLiteral("main")});
    bench::runGit(dir.path(), {QStringLiteral("config"), QStringLiteral("gc.auto"), QStringLiteral("0")});
    return dir.path();
}

// The repository of a first-screen run: the small one, the large one, the large one with a
// commit-graph file.
QString commitHistoryBenchRepository(int which)
{
    return which == 0 ? commitHistoryBenchSmallRepository() : commitHistoryBenchClone(which == 2);
}

double commitHistoryBenchMedian(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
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
    const QString path = commitHistoryBenchRepository(int(state.range(0)));
    bench::TodayAppState app(QStringList {path});
    const Project project = app.library.projects().first();
    const QStringList plainLog {QStringLiteral("log"), QStringLiteral("--date-order"), QStringLiteral("-300")};
    const QStringList status {QStringLiteral("status")};
    std::vector<double> viewMs;
    std::vector<double> gitMs;
    std::vector<double> allMs;
    for (auto _ : state) {
        QElapsedTimer shown;
        shown.start();
        auto view = std::make_unique<CommitsView>(*app.state, project, project.mainFolder());
        view->resize(1000, 800);
        view->show();
        commitHistoryBenchSettle(*view);
        view->listView()->viewport()->repaint();
        viewMs.push_back(shown.nsecsElapsed() / 1e6);
        state.PauseTiming();
        if (view->commits()->size() != 300)
            state.SkipWithError("the history did not load");
        view.reset();
        QApplication::processEvents();
        QElapsedTimer git;
        git.start();
        bench::runGit(path, plainLog);
        bench::runGit(path, status);
        gitMs.push_back(git.nsecsElapsed() / 1e6);
        git.restart();
        bench::runGit(path, commitHistoryBenchLogArguments(300));
        bench::runGit(path, status);
        allMs.push_back(git.nsecsElapsed() / 1e6);
        state.ResumeTiming();
    }
    const double view = commitHistoryBenchMedian(viewMs);
    const double git = commitHistoryBenchMedian(gitMs);
    state.counters["view_ms"] = view;
    state.counters["git_ms"] = git;
    state.counters["ratio"] = git > 0 ? view / git : 0;
    state.counters["all_ms"] = commitHistoryBenchMedian(allMs);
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
    ->ArgName("repository")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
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
