#include "Quorvel/Git/CommitGraphCell.h"

#include <QImage>
#include <QPainter>
#include <QPalette>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace quorvel;
using CommitGraphDot = CommitGraphCell::Dot;
using CommitGraphLine = GitGraphRow::Line;

namespace {

constexpr qreal commitGraphCellTestLane = 14;
constexpr int commitGraphCellTestHeight = 28;

QImage commitGraphCellImage(const GitGraphRow &row, CommitGraphDot dot, const QColor &ground = Qt::transparent)
{
    QImage image(56, commitGraphCellTestHeight, QImage::Format_ARGB32);
    image.fill(ground);
    QPainter painter(&image);
    CommitGraphCell::paint(
        painter, QRectF(0, 0, image.width(), image.height()), row, dot, commitGraphCellTestLane, QPalette());
    return image;
}

// True when the pixel is mostly covered and its colour is the expected one.
bool commitGraphCellShows(const QImage &image, QPoint at, const QColor &expected)
{
    const QColor seen = image.pixelColor(at);
    return seen.alpha() > 128 && std::abs(seen.red() - expected.red()) <= 12
        && std::abs(seen.green() - expected.green()) <= 12 && std::abs(seen.blue() - expected.blue()) <= 12;
}

QColor commitGraphCellLane(int lane)
{
    return CommitGraphCell::laneColor(lane, QPalette());
}

} // namespace

TEST(CommitGraphCell, RadiusAndLineWidthFollowTheLaneWidth)
{
    const struct {
        qreal laneWidth;
        qreal commit;
        qreal merge;
        qreal line;
    } cases[] = {
        {14, 4, 3, 2},
        {6, 3, 3, 2},
        {4.5, 2.25, 2.25, 1.5},
    };
    for (const auto &c : cases) {
        EXPECT_DOUBLE_EQ(CommitGraphCell::dotRadius(CommitGraphDot::commit, c.laneWidth), c.commit) << c.laneWidth;
        EXPECT_DOUBLE_EQ(CommitGraphCell::dotRadius(CommitGraphDot::uncommitted, c.laneWidth), c.commit) << c.laneWidth;
        EXPECT_DOUBLE_EQ(CommitGraphCell::dotRadius(CommitGraphDot::merge, c.laneWidth), c.merge) << c.laneWidth;
        EXPECT_DOUBLE_EQ(CommitGraphCell::lineWidth(c.laneWidth), c.line) << c.laneWidth;
    }
}

TEST(CommitGraphCell, LanesCycleThroughTenColours)
{
    const struct {
        int lane;
        NamedColor color;
    } cases[] = {
        {0, NamedColor::blue},
        {1, NamedColor::orange},
        {3, NamedColor::purple},
        {8, NamedColor::indigo},
        {9, NamedColor::brown},
        {10, NamedColor::blue},
        {12, NamedColor::green},
        {-1, NamedColor::brown},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CommitGraphCell::laneColorName(c.lane), c.color) << c.lane;
}

TEST(CommitGraphCell, EachLineIsDrawnInItsOwnLanesColour)
{
    // Dot in lane 0 at (7, 14); lane 1 at x 21, lane 2 at x 35.
    const GitGraphRow row {0,
        {CommitGraphLine::intoDot(0), CommitGraphLine::through(1), CommitGraphLine::intoDot(2),
            CommitGraphLine::outOfDot(3)}};
    const QImage image = commitGraphCellImage(row, CommitGraphDot::commit);
    const struct {
        QPoint at;
        int lane;
    } cases[] = {
        {{6, 3}, 0}, // into the dot from its own lane
        {{7, 14}, 0}, // the dot
        {{20, 2}, 1}, // passing through, top
        {{21, 26}, 1}, // passing through, bottom
        {{35, 1}, 2}, // the curve leaves the top of its lane going straight down
        {{49, 27}, 3}, // the curve reaches the bottom of its lane going straight down
    };
    for (const auto &c : cases)
        EXPECT_TRUE(commitGraphCellShows(image, c.at, commitGraphCellLane(c.lane)))
            << c.at.x() << "," << c.at.y() << " " << image.pixelColor(c.at).name(QColor::HexArgb).toStdString();
    // A straight line from (35, 0) to the dot would cross y 2 at x 31; the curve is still
    // near its own lane there.
    EXPECT_LT(image.pixelColor(30, 2).alpha(), 64);
    // Nothing below the dot in lane 0: there is no line out of it.
    EXPECT_EQ(image.pixelColor(7, 24).alpha(), 0);
}

TEST(CommitGraphCell, RowWithoutLinesDrawsOnlyTheDot)
{
    const QImage image = commitGraphCellImage(GitGraphRow {1, {}}, CommitGraphDot::merge);
    EXPECT_TRUE(commitGraphCellShows(image, {21, 14}, commitGraphCellLane(1)));
    // A merge dot has radius 3: just outside it stays clear, as does the rest of the lane.
    EXPECT_EQ(image.pixelColor(21, 10).alpha(), 0);
    EXPECT_EQ(image.pixelColor(21, 2).alpha(), 0);
}

TEST(CommitGraphCell, UncommittedRingKeepsItsInsideClearOfLines)
{
    const GitGraphRow row {0, {CommitGraphLine::intoDot(0), CommitGraphLine::outOfDot(0), CommitGraphLine::through(0)}};
    const QImage image = commitGraphCellImage(row, CommitGraphDot::uncommitted);
    EXPECT_EQ(image.pixelColor(7, 14).alpha(), 0);
    EXPECT_TRUE(commitGraphCellShows(image, {7, 5}, commitGraphCellLane(0)));
    EXPECT_TRUE(commitGraphCellShows(image, {7, 23}, commitGraphCellLane(0)));

    // On a selected row the background stays inside the ring.
    const QColor selection(40, 90, 200);
    const QImage selected = commitGraphCellImage(row, CommitGraphDot::uncommitted, selection);
    EXPECT_EQ(selected.pixelColor(7, 14), selection);
    EXPECT_EQ(selected.pixelColor(50, 14), selection);
}

TEST(CommitGraphCell, NothingIsDrawnWithoutRoom)
{
    const GitGraphRow row {0, {CommitGraphLine::through(0)}};
    for (const qreal laneWidth : {0.0, -3.0, qQNaN()}) {
        QImage image(20, 20, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        CommitGraphCell::paint(painter, QRectF(0, 0, 20, 20), row, CommitGraphDot::commit, laneWidth, QPalette());
        painter.end();
        EXPECT_EQ(image, [] {
            QImage clear(20, 20, QImage::Format_ARGB32);
            clear.fill(Qt::transparent);
            return clear;
        }()) << laneWidth;
    }
}
