// The shared popover: where it stands beside its anchor at the screen's edges, and that
// Escape closes it with one `closed` signal.
#include "Quorvel/Main/Popover.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace quorvel;

TEST(Popover, PlacementKeepsToTheScreen)
{
    const QRect screen(0, 0, 800, 600);
    const QSize size(200, 100);
    // The gap to the anchor is 4. In the first case the anchor's middle is 320, less half of 200
    // gives x 220, and its lower edge 120 plus 4 gives y 124. Above an anchor at 560, y is 560 - 4
    // - 100 = 456. At the right edge, centring would give 685, which is held to 800 - 200 = 600.
    const struct {
        const char *name;
        QRect anchor;
        Popover::Edge preferred;
        QPoint expected;
    } cases[] = {
        {"under, centred", QRect(300, 100, 40, 20), Popover::Edge::below, QPoint(220, 124)},
        {"above when no room below", QRect(300, 560, 40, 20), Popover::Edge::below, QPoint(220, 456)},
        {"above as preferred", QRect(300, 300, 40, 20), Popover::Edge::above, QPoint(220, 196)},
        {"under when no room above", QRect(300, 20, 40, 20), Popover::Edge::above, QPoint(220, 44)},
        {"pushed in from the right edge", QRect(770, 100, 30, 20), Popover::Edge::below, QPoint(600, 124)},
        {"pushed in from the left edge", QRect(0, 100, 30, 20), Popover::Edge::below, QPoint(0, 124)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Popover::placement(c.anchor, size, screen, c.preferred), c.expected) << c.name;
    // No room on either side: below as preferred, moved up to stay on the screen.
    EXPECT_EQ(Popover::placement(QRect(300, 290, 40, 20), QSize(200, 400), screen, Popover::Edge::below),
              QPoint(220, 200));
}

TEST(Popover, OpensAboveAnAnchorAtTheBottomAndClosesOnEscape)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window;
    // QRect's right() and bottom() lie inside the rectangle, so subtracting 99 and 29 puts a
    // window of 100 by 30 exactly in the corner.
    window.setGeometry(screen.right() - 99, screen.bottom() - 29, 100, 30);
    auto *anchor = new QWidget(&window);
    anchor->setGeometry(0, 0, 100, 30);
    window.show();

    Popover popover(anchor);
    auto *layout = new QVBoxLayout(&popover);
    auto *content = new QLabel(QStringLiteral("Content"), &popover);
    // Wider than the anchor, so a centred popover would pass the right edge of the screen; the
    // position must be corrected both ways.
    content->setFixedSize(240, 120);
    layout->addWidget(content);
    // Attached before opening, so the count at the end also covers opening and the ordinary key,
    // neither of which may emit the signal.
    QSignalSpy closed(&popover, &Popover::closed);
    popover.open();
    ASSERT_TRUE(popover.isVisible());
    EXPECT_TRUE(screen.contains(popover.frameGeometry())) << popover.x() << "," << popover.y();
    EXPECT_LE(popover.geometry().bottom(), anchor->mapToGlobal(QPoint(0, 0)).y());

    QTest::keyClick(&popover, Qt::Key_A);
    EXPECT_TRUE(popover.isVisible());
    QTest::keyClick(&popover, Qt::Key_Escape);
    EXPECT_FALSE(popover.isVisible());
    EXPECT_EQ(closed.count(), 1);
}
