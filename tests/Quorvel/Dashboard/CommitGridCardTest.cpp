/*
 * Checks the commit grid from pixels up to the card around it. Fixed commits, a fixed "now" and a
 * Berlin calendar go into a ContributionCalendar; the graph draws it on a canvas, and the tests
 * read the canvas back as an image or send it mouse events. The last two tests work on the whole
 * card: when it shows its spinner, and when it builds a new calendar instead of keeping the old
 * one.
 */
#include "Quorvel/Dashboard/CommitGridCard.h"
#include "Quorvel/Dashboard/CommitGridCanvas.h"
#include "Quorvel/Dashboard/CommitGridGraph.h"
#include "Quorvel/Dashboard/DashboardState.h"
#include "Quorvel/Style/Style.h"

#include "support/QStringPrinter.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

using Calendar = ContributionCalendar::Calendar;
using Cell = CommitGridLayout::Cell;

// The offset in the text is kept, so a test can place a commit at an exact moment whatever time
// zone the machine uses.
QDateTime commitGridCardAt(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

const QTimeZone commitGridCardBerlin("Europe/Berlin");
const Calendar commitGridCardCalendar {commitGridCardBerlin, Qt::Monday};
// A Wednesday: the last column holds Monday to Wednesday and four days to come.
const QDateTime commitGridCardNow = commitGridCardAt("2026-01-14T12:00:00+01:00");

// Repeats each moment as often as its count says, because the calendar takes one date per commit,
// not totals per day.
QList<QDateTime> commitGridCardCommits(std::initializer_list<std::pair<const char *, int>> days)
{
    QList<QDateTime> dates;
    for (const auto &[iso, count] : days) {
        for (int i = 0; i < count; ++i)
            dates.append(commitGridCardAt(iso));
    }
    return dates;
}

// Busiest Monday 12 January (8, level 4); 13 January 2 (level 1); 14 January 5 (level 3);
// Monday 5 January 4 (level 2).
QList<QDateTime> commitGridCardYear()
{
    // The four counts make 19 commits. The last entry, at 23:30, would fall on another day if the
    // calendar ignored the Berlin zone and used one further east.
    return commitGridCardCommits({{"2026-01-12T09:00:00+01:00", 8}, {"2026-01-13T09:00:00+01:00", 2},
        {"2026-01-14T09:00:00+01:00", 5}, {"2026-01-05T23:30:00+01:00", 4}});
}

QPalette commitGridCardPalette(bool dark)
{
    QPalette palette = QApplication::palette();
    const QColor window = dark ? QColor(0x1E, 0x1E, 0x1E) : QColor(0xF6, 0xF6, 0xF6);
    const QColor text = dark ? QColor(0xF0, 0xF0, 0xF0) : QColor(0x10, 0x10, 0x10);
    // All three groups get the same colors, since a test window may or may not be active when it
    // is drawn.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::Base, window);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::PlaceholderText, dark ? QColor(0x90, 0x90, 0x90) : QColor(0x70, 0x70, 0x70));
    }
    return palette;
}

// A fill laid over the ground, as the painter composes it.
QColor commitGridCardOver(const QColor &fill, const QColor &ground)
{
    // Levels may be translucent, so the color seen is fill × a + ground × (1 - a) per channel.
    // With a = 0.25, a channel of 1 over a ground of 0 comes out as 0.25.
    const float a = fill.alphaF();
    return QColor::fromRgbF(fill.redF() * a + ground.redF() * (1 - a), fill.greenF() * a + ground.greenF() * (1 - a),
        fill.blueF() * a + ground.blueF() * (1 - a));
}

::testing::AssertionResult commitGridCardNear(const QColor &seen, const QColor &expected)
{
    // Compares the channel that is furthest off. Up to 3 of 255 is accepted, since blending in a
    // premultiplied image rounds differently from the float arithmetic above.
    const int off = std::max({std::abs(seen.red() - expected.red()), std::abs(seen.green() - expected.green()),
        std::abs(seen.blue() - expected.blue())});
    if (off <= 3)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "seen " << seen.name().toStdString() << ", expected "
                                         << expected.name().toStdString();
}

// The graph shown in a column 900 wide, in en_US.
struct CommitGridCardGraph {
    QWidget column;
    // Created without a parent; adding it to the layout of the column hands it over, so the column
    // deletes it.
    ContributionGraph *graph = new ContributionGraph;

    explicit CommitGridCardGraph(bool dark = false, int width = 900)
    {
        column.setPalette(commitGridCardPalette(dark));
        auto *layout = new QVBoxLayout(&column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(graph);
        // Takes up the spare height, so the graph keeps the height it asks for instead of filling
        // all 400.
        layout->addStretch(1);
        graph->setData(ContributionCalendar(commitGridCardYear(), commitGridCardNow, commitGridCardCalendar),
            commitGridCardCalendar, 3, "en_US");
        column.resize(width, 400);
        column.show();
        // Applies the layout at once, so the canvas has its final size before a test measures or
        // draws it.
        layout->activate();
    }

    CommitGridCanvas &canvas() { return *graph->canvas(); }

    QImage shot()
    {
        // One image pixel per logical pixel, so that cell positions can be used directly as pixel
        // coordinates on any screen.
        QImage image(canvas().size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(column.palette().color(QPalette::Window));
        // The flags leave out the widget's own background, so what is not painted keeps the window
        // color filled in above.
        canvas().render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }

    // Assumes a pitch of 16, the full-size grid; it does not give the right points once the grid
    // is scaled down.
    QPointF centre(Cell cell) { return CommitGridLayout::cellRect(cell, 16).center(); }

    void move(const QPointF &point)
    {
        // Sent straight to the canvas, so hovering works without a real pointer and does not
        // depend on where the window lies.
        QMouseEvent event(
            QEvent::MouseMove, point, canvas().mapToGlobal(point), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&canvas(), &event);
    }

    void leave()
    {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(&canvas(), &event);
    }
};

} // namespace

// A cell is a column and a row, with Monday as row 0. Column 52 is the week of 12 January 2026,
// column 51 the week before, and column 0 starts on 13 January 2025.
TEST(CommitGridCardTest, CellsAreFilledByLevelInLightAndDark)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        CommitGridCardGraph f(dark);
        ASSERT_EQ(f.canvas().width(), 900);
        // A month band of 26 and seven rows of 16 make 138. The 53 columns take 848 of the 900 in
        // width.
        ASSERT_EQ(f.canvas().height(), 138);
        const QImage shot = f.shot();
        const QPalette palette = f.canvas().palette();
        const QColor ground = palette.color(QPalette::Window);
        const auto at = [&](Cell cell) { return shot.pixelColor(f.centre(cell).toPoint()); };
        const auto level
            = [&](int level) { return commitGridCardOver(ContributionGraph::color(level, palette), ground); };

        EXPECT_TRUE(commitGridCardNear(at({52, 0}), level(4)));
        EXPECT_TRUE(commitGridCardNear(at({52, 1}), level(1)));
        EXPECT_TRUE(commitGridCardNear(at({52, 2}), level(3)));
        EXPECT_TRUE(commitGridCardNear(at({51, 0}), level(2)));
        EXPECT_TRUE(commitGridCardNear(at({51, 1}), level(0)));
        EXPECT_TRUE(commitGridCardNear(at({0, 0}), level(0)));
        // Days to come draw nothing; neither do the gaps, nor the room right of 848.
        EXPECT_TRUE(commitGridCardNear(at({52, 3}), ground));
        EXPECT_TRUE(commitGridCardNear(at({52, 6}), ground));
        // x = 160 is where column 10 begins, so this point lies in the gap beside a cell, at the
        // middle height of row 3.
        EXPECT_TRUE(commitGridCardNear(shot.pixelColor(16 * 10, 26 + 16 * 3 + 8), ground));
        EXPECT_TRUE(commitGridCardNear(shot.pixelColor(870, 26 + 8), ground));
        // The busiest level is the opaque green of the appearance.
        EXPECT_EQ(at({52, 0}), namedColor(NamedColor::green, palette));
        // Each level stands apart from the next and from the ground.
        for (int l = 0; l < 4; ++l)
            EXPECT_FALSE(commitGridCardNear(level(l), level(l + 1))) << l;
        EXPECT_FALSE(commitGridCardNear(level(0), ground));
    }
}

TEST(CommitGridCardTest, HoverReadsOutTheDayUnderThePointer)
{
    CommitGridCardGraph f;
    EXPECT_EQ(f.graph->readOut(), "19 commits · 3 Claude sessions");
    // Column 52 starts at 52 × 16 = 832, so x = 833 lies on the cell's left edge, where the
    // outline will appear. Its color is taken before the hover for comparison.
    const QColor edgeBefore = f.shot().pixelColor(833, int(f.centre({52, 2}).y()));

    f.move(f.centre({52, 2}));
    ASSERT_TRUE(f.graph->hovered());
    EXPECT_EQ(f.graph->hovered()->count, 5);
    EXPECT_EQ(f.graph->readOut(), "5 commits on Wednesday, January 14, 2026");
    // The hovered cell is outlined, its inside filled as before.
    const QImage hovered = f.shot();
    EXPECT_NE(hovered.pixelColor(833, int(f.centre({52, 2}).y())), edgeBefore);
    EXPECT_TRUE(commitGridCardNear(hovered.pixelColor(f.centre({52, 2}).toPoint()),
        commitGridCardOver(
            ContributionGraph::color(3, f.canvas().palette()), f.canvas().palette().color(QPalette::Window))));

    f.move(f.centre({51, 1}));
    EXPECT_EQ(f.graph->readOut(), "No commits on Tuesday, January 6, 2026");
    f.move(f.centre({51, 0}));
    EXPECT_EQ(f.graph->readOut(), "4 commits on Monday, January 5, 2026");

    // A day to come, the month band and the room right of the grid: the summary.
    const QString summary = u"19 commits · 3 Claude sessions"_qs;
    for (const QPointF &point : {f.centre({52, 4}), QPointF(400, 10), QPointF(870, 60)}) {
        // Hovers a real day first; otherwise the summary could be there simply because nothing had
        // been hovered yet.
        f.move(f.centre({51, 0}));
        f.move(point);
        EXPECT_FALSE(f.graph->hovered());
        EXPECT_EQ(f.graph->readOut(), summary);
    }
    // New dates under a pointer that stays put: the read-out shows the new count.
    f.move(f.centre({52, 2}));
    QList<QDateTime> more = commitGridCardYear();
    more.append(commitGridCardAt("2026-01-14T10:00:00+01:00"));
    // No mouse event follows, so the graph has to look up the hovered cell again in the new
    // calendar: 5 + 1 = 6 commits.
    f.graph->setData(
        ContributionCalendar(more, commitGridCardNow, commitGridCardCalendar), commitGridCardCalendar, 3, "en_US");
    EXPECT_EQ(f.graph->readOut(), "6 commits on Wednesday, January 14, 2026");

    // Leaving returns to the summary, which counts the added commit as well: 20.
    f.leave();
    EXPECT_FALSE(f.graph->hovered());
    EXPECT_EQ(f.graph->readOut(), "20 commits · 3 Claude sessions");
}

TEST(CommitGridCardTest, NarrowGraphScalesTheGridDown)
{
    // 530 / 53 columns gives a pitch of 10, and 16 + 7 × 10 makes the height of 86. Hit testing
    // and drawing must both use this smaller pitch, so the same point is hovered and then read
    // from the image.
    CommitGridCardGraph f(false, 530);
    EXPECT_EQ(f.canvas().width(), 530);
    EXPECT_EQ(f.canvas().height(), 86);
    // Pitch 10: the cell of column 52, row 0 lies at 520 + 0.9, below the band of 16.
    f.move(QPointF(525, 21));
    ASSERT_TRUE(f.graph->hovered());
    EXPECT_EQ(f.graph->hovered()->count, 8);
    const QImage shot = f.shot();
    EXPECT_EQ(shot.pixelColor(525, 21), namedColor(NamedColor::green, f.canvas().palette()));
}

TEST(CommitGridCardTest, AccessibleNameAndValue)
{
    CommitGridCardGraph f;
    QAccessibleInterface *element = QAccessible::queryAccessibleInterface(&f.canvas());
    ASSERT_TRUE(element);
    EXPECT_EQ(element->text(QAccessible::Name), "Commits per day over the last year");
    EXPECT_EQ(element->text(QAccessible::Value), "19 commits; the busiest day had 8");
    // The whole grid is a single element with a summary as its value, so a screen reader does not
    // have to step through hundreds of cells.
    EXPECT_EQ(element->childCount(), 0);
    QAccessibleInterface *footer = QAccessible::queryAccessibleInterface(f.graph->footer());
    ASSERT_TRUE(footer);
    // The legend's two words are part of the footer's name because it has no child elements to
    // carry them.
    EXPECT_EQ(footer->text(QAccessible::Name), "19 commits · 3 Claude sessions, Less, More");
    EXPECT_EQ(footer->childCount(), 0);
}

TEST(CommitGridCardTest, SpinnerOnlyWhileARepositorysYearLoads)
{
    CommitGridCard card;
    card.setLocaleName("en_US");
    card.resize(900, 300);
    card.show();
    DashboardState state;

    // Before the first inspection: an empty year.
    card.setData(state, commitGridCardNow, commitGridCardCalendar);
    EXPECT_FALSE(card.isLoading());
    EXPECT_TRUE(card.graph()->isVisible());
    EXPECT_EQ(card.graph()->readOut(), "0 commits · 0 Claude sessions");

    // A repository without yearOfCommits is the one state that loads: the year is still unset, not
    // empty.
    state.git = GitInspection::repository({});
    card.setData(state, commitGridCardNow, commitGridCardCalendar);
    EXPECT_TRUE(card.isLoading());
    EXPECT_FALSE(card.graph()->isVisible());

    // Lies more than a year before "now", so it must drop out of the count; one session remains,
    // and the text turns to the singular.
    ClaudeSession old;
    old.lastActivityAt = commitGridCardAt("2024-12-01T10:00:00Z");
    ClaudeSession recent;
    recent.lastActivityAt = commitGridCardAt("2026-01-10T10:00:00Z");
    state.sessions = {recent, old};
    state.yearOfCommits = commitGridCardYear();
    card.setData(state, commitGridCardNow, commitGridCardCalendar);
    EXPECT_FALSE(card.isLoading());
    EXPECT_TRUE(card.graph()->isVisible());
    EXPECT_EQ(card.graph()->readOut(), "19 commits · 1 Claude session");

    // Git failed: the dates load as an empty list, which shows an empty year.
    state.git = GitInspection::failed(GitInspectionError::timedOut());
    // A list that is set but empty ends the loading, unlike the unset one above. The sessions in
    // the state are unchanged, so one is still counted.
    state.yearOfCommits = QList<QDateTime>();
    card.setData(state, commitGridCardNow, commitGridCardCalendar);
    EXPECT_FALSE(card.isLoading());
    EXPECT_EQ(card.graph()->readOut(), "0 commits · 1 Claude session");
}

TEST(CommitGridCardTest, CalendarIsBuiltOnlyWhenDatesOrDayChange)
{
    CommitGridCard card;
    card.setLocaleName("en_US");
    card.resize(900, 300);
    card.show();
    const QList<QDateTime> year = commitGridCardYear();

    card.setData(year, commitGridCardNow, commitGridCardCalendar, {});
    // Counting the builds is what shows reuse; the picture would look the same after a needless
    // rebuild.
    EXPECT_EQ(card.calendarBuilds(), 1);
    // The same list, an equal copy, a later hour of the same day and hover moves.
    card.setData(year, commitGridCardNow, commitGridCardCalendar, {});
    // The fresh list has equal dates, so the comparison goes by value. Eleven hours after 12:00 is
    // 23:00, still 14 January in Berlin.
    card.setData(commitGridCardYear(), commitGridCardNow.addSecs(3600 * 11), commitGridCardCalendar, {});
    // Steps of 7 are below the pitch of 16, so the pointer crosses all 53 columns. At y = 60 it is
    // in row 2, since (60 - 26) / 16 lies between 2 and 3.
    for (int x = 0; x < 848; x += 7) {
        QMouseEvent event(
            QEvent::MouseMove, QPointF(x, 60), QPointF(x, 60), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(card.graph()->canvas(), &event);
    }
    EXPECT_EQ(card.calendarBuilds(), 1);

    // Midnight in Berlin: a new day, with a cell of its own.
    card.setData(year, commitGridCardAt("2026-01-15T00:00:00+01:00"), commitGridCardCalendar, {});
    EXPECT_EQ(card.calendarBuilds(), 2);
    // 15 January is a Thursday, row 3 of the last week. That place had no day while "now" was
    // Wednesday.
    EXPECT_TRUE(card.graph()->grid()->weeks().back()[3]);
    // Other dates, or another calendar.
    card.setData(year.mid(1), commitGridCardAt("2026-01-15T00:00:00+01:00"), commitGridCardCalendar, {});
    EXPECT_EQ(card.calendarBuilds(), 3);
    EXPECT_EQ(card.graph()->grid()->total(), 18);
    // Dates and day stay as they were and just the first day of the week changes, yet the days
    // move to other rows, so the grid has to be built again.
    card.setData(
        year.mid(1), commitGridCardAt("2026-01-15T00:00:00+01:00"), Calendar {commitGridCardBerlin, Qt::Sunday}, {});
    EXPECT_EQ(card.calendarBuilds(), 4);
}
