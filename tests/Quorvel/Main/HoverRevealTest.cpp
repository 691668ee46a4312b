// Controls revealed while the pointer is over their row: hidden with their space kept, shown
// on entering, hidden on leaving, and kept while one of their menus is open.
#include "Quorvel/Main/HoverReveal.h"

#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

void hoverRevealSend(QWidget *row, QEvent::Type type)
{
    if (type == QEvent::Enter) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), row->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(row, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(row, &leave);
    }
}

struct HoverRevealRow {
    QWidget row;
    QLabel *text = new QLabel(QStringLiteral("A reminder"));
    QToolButton *button = new QToolButton;
    QLabel *after = new QLabel(QStringLiteral("end"));

    HoverRevealRow()
    {
        auto *layout = new QHBoxLayout(&row);
        layout->addWidget(text);
        layout->addWidget(button);
        layout->addWidget(after);
        row.move(300, 300);
    }
};

} // namespace

TEST(HoverReveal, ShowsTheControlsOnlyWhileThePointerIsOverTheRow)
{
    HoverRevealRow fixture;
    auto *reveal = new HoverReveal(&fixture.row, {fixture.button});
    QSignalSpy changed(reveal, &HoverReveal::hoveredChanged);
    fixture.row.show();
    const int afterX = fixture.after->x();
    EXPECT_FALSE(fixture.button->isVisible());
    EXPECT_FALSE(reveal->isHovered());

    hoverRevealSend(&fixture.row, QEvent::Enter);
    EXPECT_TRUE(fixture.button->isVisible());
    EXPECT_TRUE(reveal->isHovered());
    hoverRevealSend(&fixture.row, QEvent::Leave);
    EXPECT_FALSE(fixture.button->isVisible());
    // The hidden control keeps its room: what follows it does not move.
    EXPECT_EQ(fixture.after->x(), afterX);
    EXPECT_EQ(changed.count(), 2);
}

TEST(HoverReveal, KeepsTheControlsWhileTheirMenuIsOpen)
{
    HoverRevealRow fixture;
    auto *reveal = new HoverReveal(&fixture.row, {fixture.button});
    fixture.row.show();
    hoverRevealSend(&fixture.row, QEvent::Enter);

    auto *menu = new QMenu(fixture.button);
    menu->addAction(QStringLiteral("In 1 Hour"));
    menu->popup(QPoint(0, 0));
    ASSERT_EQ(QApplication::activePopupWidget(), menu);
    hoverRevealSend(&fixture.row, QEvent::Leave);
    EXPECT_TRUE(fixture.button->isVisible());

    // The pointer is elsewhere when the menu closes.
    QCursor::setPos(0, 0);
    menu->close();
    EXPECT_FALSE(reveal->isHovered());
    EXPECT_FALSE(fixture.button->isVisible());
}
