// The Dashboard's commit grid at its widest (848 px) over a busy year, 5,000 commits in 400
// days: painting the whole grid with its month labels, and one pointer move from a day to
// the next with its read-out, with how many calendars the moves built ("calendar_builds",
// which must stay 0: a move reads the kept calendar).
#include "Quorvel/Dashboard/CommitGridCanvas.h"
#include "Quorvel/Dashboard/CommitGridCard.h"
#include "Quorvel/Dashboard/CommitGridGraph.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <memory>

using namespace quorvel;

namespace {

struct CommitGridBenchCard {
    std::unique_ptr<CommitGridCard> card = std::make_unique<CommitGridCard>();

    CommitGridBenchCard()
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QList<QDateTime> dates;
        dates.reserve(5000);
        for (int i = 0; i < 5000; ++i)
            dates.append(now.addSecs(-qint64(i) * 400 * 86400 / 5000 - (i * 7919 % 3600)));
        card->setData(dates, now, ContributionCalendar::Calendar::current(), {});
        card->resize(900, 200);
        card->show();
        QCoreApplication::processEvents();
    }

    CommitGridCanvas &canvas() { return *card->graph()->canvas(); }
};

void CommitGridPaint(benchmark::State &state)
{
    CommitGridBenchCard f;
    CommitGridCanvas &canvas = f.canvas();
    if (canvas.width() < 848)
        state.SkipWithError("the grid is not at its widest");
    QImage image(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        canvas.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(CommitGridPaint)->Unit(benchmark::kMillisecond);

void CommitGridHoverMove(benchmark::State &state)
{
    CommitGridBenchCard f;
    CommitGridCanvas &canvas = f.canvas();
    const int builds = f.card->calendarBuilds();
    // Two neighbouring days of a full week, so that every move changes the hovered day.
    const QPointF points[]
        = {CommitGridLayout::cellRect({30, 2}, 16).center(), CommitGridLayout::cellRect({30, 3}, 16).center()};
    int turn = 0;
    for (auto _ : state) {
        const QPointF &point = points[turn++ % 2];
        QMouseEvent event(
            QEvent::MouseMove, point, canvas.mapToGlobal(point), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&canvas, &event);
        benchmark::DoNotOptimize(f.card->graph()->hovered());
    }
    if (!f.card->graph()->hovered())
        state.SkipWithError("the pointer hovers no day");
    state.counters["calendar_builds"] = f.card->calendarBuilds() - builds;
    // The repaints the moves asked for are not part of a move.
    QCoreApplication::processEvents();
}
BENCHMARK(CommitGridHoverMove)->Unit(benchmark::kMicrosecond);

} // namespace
