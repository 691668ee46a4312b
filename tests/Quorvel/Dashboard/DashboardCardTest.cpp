#include "Quorvel/Dashboard/DashboardCard.h"
#include "Quorvel/Style/Style.h"

#include "support/QStringPrinter.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// A content that fills itself with one colour, at a fixed height.
class DashboardCardSwatch : public QWidget {
public:
    explicit DashboardCardSwatch(int height)
    {
        setFixedHeight(height);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Qt::magenta); }
};

// A column 420 wide and far taller than the card, on the window colour.
struct DashboardCardColumn {
    QWidget column;
    DashboardCard *card;

    DashboardCardColumn(const QString &title, QWidget *content)
    {
        column.setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(&column);
        layout->setContentsMargins(0, 0, 0, 0);
        card = new DashboardCard(title, QStringLiteral("bell"), content);
        layout->addWidget(card);
        layout->addStretch(1);
        column.resize(420, 500);
        column.show();
        layout->activate();
    }

    QImage shot() { return column.grab().toImage(); }
};

TEST(DashboardCardTest, DrawsHeadingContentAndRoundedBackgroundAtFullWidth)
{
    DashboardCardColumn f(QStringLiteral("Reminders"), new DashboardCardSwatch(40));
    DashboardCard &card = *f.card;
    const QImage shot = f.shot();
    const qreal ratio = shot.devicePixelRatio();
    const auto at = [&](int x, int y) { return shot.pixelColor(QPoint(x, y) * ratio); };
    const QColor window = f.column.palette().color(QPalette::Window);

    EXPECT_EQ(card.title(), "Reminders");
    EXPECT_EQ(card.width(), 420);
    // As tall as heading, gap, content and margins, though the column has room to spare.
    EXPECT_LT(card.height(), 120);
    EXPECT_EQ(card.content()->geometry().top(), card.height() - DashboardCard::margin - 40);
    EXPECT_EQ(card.content()->geometry().left(), DashboardCard::margin);
    EXPECT_EQ(card.content()->width(), 420 - 2 * DashboardCard::margin);

    // The background fills the margins right across; the corners are cut round.
    const QColor ground = at(DashboardCard::margin / 2, card.height() / 2);
    EXPECT_NE(ground, window);
    EXPECT_EQ(at(419 - DashboardCard::margin / 2, card.height() / 2), ground);
    EXPECT_EQ(at(0, 0), window);
    EXPECT_EQ(at(419, card.height() - 1), window);
    EXPECT_EQ(at(210, card.height() + 5), window);
    // The content is drawn in its place.
    EXPECT_EQ(at(210, card.height() - DashboardCard::margin - 20), QColor(Qt::magenta));
}

TEST(DashboardCardTest, HeadingIsPlainSecondaryTextWithItsSymbol)
{
    // A card whose content draws nothing still shows its heading and its background.
    DashboardCardColumn f(QStringLiteral("<b>Plan</b> & more"), new QWidget);
    QLabel *symbol = nullptr;
    QLabel *title = nullptr;
    for (QLabel *label : f.card->findChildren<QLabel *>())
        (label->text().isEmpty() ? symbol : title) = label;
    ASSERT_TRUE(symbol && title);
    EXPECT_EQ(title->text(), "<b>Plan</b> & more");
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    EXPECT_EQ(title->palette().color(QPalette::WindowText), secondaryTextColor(f.card->palette()));
    EXPECT_EQ(title->font().weight(), QFont::DemiBold);
    EXPECT_FALSE(symbol->pixmap().isNull());
    EXPECT_LT(symbol->geometry().right(), title->geometry().left());

    const QImage shot = f.shot();
    const QColor window = f.column.palette().color(QPalette::Window);
    const QPoint inside(DashboardCard::margin / 2, f.card->height() / 2);
    EXPECT_NE(shot.pixelColor(inside * shot.devicePixelRatio()), window);
    // Some pixel of the title's line differs from the card's ground: the text is drawn.
    const QColor ground = shot.pixelColor(inside * shot.devicePixelRatio());
    bool drawn = false;
    const QRect line = title->geometry();
    for (int x = line.left(); x <= line.right() && !drawn; ++x)
        drawn = shot.pixelColor(QPoint(x, line.center().y()) * shot.devicePixelRatio()) != ground;
    EXPECT_TRUE(drawn);
}

} // namespace
