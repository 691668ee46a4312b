// The Board over 50 project folders holding 2,000 tasks in all, scanned into the insights
// store, with a Smart Schedule plan of 13 tasks, at 1440×900:
// - BoardDerive: the entries and the four columns' cards, derived from the library and store;
// - BoardPageShown: the Tasks page made, laid out and painted, with the resident memory the
//   shown page adds ("page_MB") and the card widgets it made ("card_widgets");
// - BoardMoveShare: after a move, the Board's own share (the store's change, derive, diff,
//   lay out, paint what changed), with the card widgets made per move ("cards_made");
// - BoardScrollFrame: one scroll step of 60 pixels in the Next column, with the cards it
//   brings near measured and made, and what changed painted;
// - BoardSoak: 1,000 moves by drop and back on the real files, 1,000 store updates and 500
//   context menus; the page's object count, the open descriptors, the heap in use and the
//   resident memory at the end less their values after the first 50 rounds.
#include "Quorvel/Analysis/InsightsStore.h"
#include "Quorvel/Board/BoardCardView.h"
#include "Quorvel/Board/BoardColumn.h"
#include "Quorvel/Board/BoardView.h"
#include "Quorvel/Advice/ClaudeAdviceStore.h"
#include "QuorvelCore/Board/BoardDrag.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "Quorvel/ResidentMemory.h"
#include "Quorvel/TodayBenchSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <memory>

using namespace quorvel;

namespace {

constexpr int boardBenchProjects = 50;

QByteArray boardBenchFile(int project)
{
    // 40 tasks a project: 8 Now, 16 Next, 6 Blocked, 10 Done.
    QByteArray text = "---\nstatus: active\n---\n# Project " + QByteArray::number(project) + "\n\n## Now\n";
    const auto lines = [&](const char *what, int count, bool done) {
        for (int i = 0; i < count; ++i)
            text += QByteArray(done ? "- [x] " : "- [ ] ") + what + ' ' + QByteArray::number(i)
                + " of the importer, with its tests and a note in the changelog\n";
    };
    lines("Finish part", 8, false);
    text += "\n## Next\n";
    lines("Plan step", 16, false);
    text += "\n## Blocked\n";
    lines("Wait for review", 6, false);
    text += "\n## Done\n";
    lines("Shipped piece", 10, true);
    return text;
}

struct BoardBenchLibrary {
    QTemporaryDir dir;
    std::unique_ptr<bench::TodayAppState> app;

    BoardBenchLibrary()
    {
        QStringList folders;
        for (int i = 0; i < boardBenchProjects; ++i) {
            const QString folder = dir.filePath(QStringLiteral("project-%1").arg(i));
            QDir().mkpath(folder);
            bench::writeFile(folder + QStringLiteral("/QUORVEL.md"), boardBenchFile(i));
            folders.append(folder);
        }
        app = std::make_unique<bench::TodayAppState>(folders);
        AppState &state = *app->state;
        for (const Project &project : app->library.projects())
            bench::waitForFuture(state.scanInsights(project, true));
        // A plan of 13: five for today, eight for the week.
        const QList<Project> projects = app->library.projects();
        for (int i = 0; i < 13; ++i) {
            const Project &project = projects[i * 3];
            const QString task = QStringLiteral("Plan step %1 of the importer, with its tests and a note in the changelog")
                                     .arg(i % 16);
            state.advice().addToSchedule({project.id, project.name, task, false, {}, {}}, i < 5);
        }
    }

    AppState &state() { return *app->state; }
};

BoardBenchLibrary &boardBenchLibrary()
{
    static BoardBenchLibrary library;
    return library;
}

std::unique_ptr<BoardView> shownBoard(AppState &state)
{
    auto board = std::make_unique<BoardView>(state);
    board->resize(1440, 900);
    board->show();
    return board;
}

// Runs the event loop until the page has made the card widgets it wants, then paints.
void settleBoard(BoardView &board)
{
    qsizetype made = -1;
    for (int turn = 0; turn < 50; ++turn) {
        QCoreApplication::processEvents();
        board.flush();
        const qsizetype now = board.findChildren<BoardCardView *>().size();
        if (now == made && turn > 2)
            break;
        made = now;
    }
    board.repaint();
}

qsizetype boardOpenDescriptors()
{
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size();
}

qint64 boardHeapInUse()
{
    return qint64(::mallinfo2().uordblks);
}

void BoardDerive(benchmark::State &state)
{
    AppState &app = boardBenchLibrary().state();
    qsizetype cards = 0;
    for (auto _ : state) {
        const QList<BoardEntry> entries = BoardView::projects(app.library(), app.insights().byPath());
        cards = 0;
        for (QuorvelFile::Section section : BoardCard::sections)
            cards += BoardView::cards(section, entries).size();
        benchmark::DoNotOptimize(cards);
    }
    if (cards != 2000)
        state.SkipWithError("the fixture does not hold 2,000 tasks");
    state.counters["cards"] = double(cards);
}
BENCHMARK(BoardDerive)->Unit(benchmark::kMillisecond);

void BoardPageShown(benchmark::State &state)
{
    AppState &app = boardBenchLibrary().state();
    app.setBoardPage(BoardPage::tasks);
    qint64 mostAdded = 0;
    qsizetype widgets = 0;
    for (auto _ : state) {
        const qint64 before = bench::residentBytes();
        std::unique_ptr<BoardView> board = shownBoard(app);
        settleBoard(*board);
        mostAdded = std::max(mostAdded, bench::residentBytes() - before);
        widgets = board->findChildren<BoardCardView *>().size();
        state.PauseTiming();
        board.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["page_MB"] = double(mostAdded) / (1024.0 * 1024.0);
    state.counters["card_widgets"] = double(widgets);
}
BENCHMARK(BoardPageShown)->Unit(benchmark::kMillisecond)->Iterations(10);

void BoardMoveShare(benchmark::State &state)
{
    BoardBenchLibrary &library = boardBenchLibrary();
    AppState &app = library.state();
    std::unique_ptr<BoardView> board = shownBoard(app);
    settleBoard(*board);
    // The first project's file with its first Next task moved to the end of Done, and back.
    const QString folder = board->entries().first().project.folderPath;
    const QuorvelFile original = board->entries().first().file;
    QuorvelFile moved = original;
    QuorvelFile::Item item = moved.next.takeFirst();
    item.isDone = true;
    moved.done.append(item);
    double made = 0;
    bool there = false;
    for (auto _ : state) {
        QSet<BoardCardView *> before;
        for (BoardCardView *card : board->findChildren<BoardCardView *>())
            before.insert(card);
        QElapsedTimer timer;
        timer.start();
        there = !there;
        app.insights().setFile(folder, there ? moved : original);
        board->flush();
        // The frame: what changed is painted, and the cards that left go.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        for (BoardCardView *card : board->findChildren<BoardCardView *>())
            made += before.contains(card) ? 0 : 1;
    }
    app.insights().setFile(folder, original);
    state.counters["cards_made"] = benchmark::Counter(made, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BoardMoveShare)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

void BoardScrollFrame(benchmark::State &state)
{
    AppState &app = boardBenchLibrary().state();
    std::unique_ptr<BoardView> board = shownBoard(app);
    settleBoard(*board);
    BoardColumn *next = board->columns().first();
    QScrollBar *bar = next->findChild<QScrollArea *>()->verticalScrollBar();
    int step = 60;
    for (auto _ : state) {
        if (bar->value() + step > bar->maximum() || bar->value() + step < 0)
            step = -step;
        bar->setValue(bar->value() + step);
        QCoreApplication::processEvents();
        // The cards that left go as the application's event loop would let them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["card_widgets"] = double(board->findChildren<BoardCardView *>().size());
}
BENCHMARK(BoardScrollFrame)->Unit(benchmark::kMillisecond);

QByteArray boardSoakRead(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Drops a task record on a column and runs the event loop until the move has reached the
// file and the page.
void boardSoakDrop(BoardView &board, BoardColumn &column, const Project &project, QuorvelFile::Section from,
                   const QString &text)
{
    const QString path = project.folderPath + QStringLiteral("/QUORVEL.md");
    const QByteArray before = boardSoakRead(path);
    const BoardDrag record {project.id, QuorvelFile::rawValue(from), text};
    if (!column.drop({record.dragText()}, std::nullopt))
        return;
    for (int turn = 0; turn < 20 && boardSoakRead(path) == before; ++turn)
        QCoreApplication::processEvents();
    board.flush();
}

void BoardSoak(benchmark::State &state)
{
    BoardBenchLibrary &library = boardBenchLibrary();
    AppState &app = library.state();
    std::unique_ptr<BoardView> board = shownBoard(app);
    settleBoard(*board);
    const Project project = board->entries().first().project;
    const QString task = board->entries().first().file.next.first().text;
    const QString folder = project.folderPath;
    BoardColumn *nextColumn = board->columns().at(0);
    BoardColumn *doneColumn = board->columns().at(3);

    qsizetype objects = 0;
    qsizetype descriptors = 0;
    qint64 heap = 0;
    qint64 resident = 0;
    const auto settle = [&] {
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        board->flush();
        // No event loop runs here, so widgets let go with deleteLater() go only when asked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    for (auto _ : state) {
        for (int round = 0; round < 500; ++round) {
            boardSoakDrop(*board, *doneColumn, project, QuorvelFile::Section::next, task);
            boardSoakDrop(*board, *nextColumn, project, QuorvelFile::Section::done, task);
            const QuorvelFile file = app.insights().byPath().value(folder).file.value_or(QuorvelFile {});
            app.insights().setFile(folder, file);
            board->flush();
            app.insights().modifyByPath([](QHash<QString, ProjectInsights> &) {});
            board->flush();
            if (BoardCardView *card = board->findChild<BoardCardView *>()) {
                std::unique_ptr<QMenu> menu(card->contextMenu(nullptr));
                menu->actions();
            }
            board->repaint();
            // The application's event loop runs between a user's gestures; here it runs
            // every 50 rounds, so that what was let go with deleteLater() goes.
            if (round % 50 == 49)
                settle();
            if (round == 49) {
                objects = board->findChildren<QObject *>().size();
                descriptors = boardOpenDescriptors();
                heap = boardHeapInUse();
                resident = bench::residentBytes();
            }
        }
        settle();
    }
    state.counters["objects_growth"] = double(board->findChildren<QObject *>().size() - objects);
    state.counters["descriptor_growth"] = double(boardOpenDescriptors() - descriptors);
    state.counters["heap_growth_KB"] = double(boardHeapInUse() - heap) / 1024.0;
    state.counters["resident_growth_KB"] = double(bench::residentBytes() - resident) / 1024.0;
}
BENCHMARK(BoardSoak)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
