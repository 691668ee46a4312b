/*
 * Checks the badges drawn for Git refs: the symbol, wording and colours of one badge, and the
 * layout of a row with its "+N" item for refs left out. Most checks compare values from static
 * functions; one paints into an image and inspects the pixels. Ref names come from repositories,
 * so the last test follows names with markup and line breaks through the shown text, the help and
 * the tooltips.
 */
#include "Quorvel/Git/RefBadges.h"

#include "Quorvel/Style/Style.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include <gtest/gtest.h>

using namespace quorvel;
using RefBadgesTestKind = GitRef::Kind;

namespace {

// Numbers the names from 1, so 5 refs with 3 shown leave out ref4 and ref5, as the table below
// expects.
QList<GitRef> refBadgesTestRefs(int count)
{
    QList<GitRef> refs;
    for (int i = 0; i < count; ++i)
        refs.append({QStringLiteral("ref%1").arg(i + 1), RefBadgesTestKind::branch});
    return refs;
}

} // namespace

TEST(RefBadge, EachKindHasItsSymbolHelpAndColours)
{
    // The expected colours are taken from this same palette, so the test holds under whichever
    // theme it runs.
    const QPalette palette;
    const QColor accent = palette.color(QPalette::Active, QPalette::Highlight);
    const QColor orange = namedColor(NamedColor::orange, palette);
    const struct {
        GitRef ref;
        const char *symbol;
        const char *help;
        QColor tint;
        QColor text;
    } cases[] = {
        {{"main", RefBadgesTestKind::head}, "checkmark.circle.fill", "Current branch: main", accent, accent},
        {{"HEAD", RefBadgesTestKind::detachedHead}, "location.fill", "Checked out here, not on a branch", accent,
            accent},
        {{"topic", RefBadgesTestKind::branch}, "arrow.triangle.branch", "Branch: topic", accent, accent},
        {{"origin/main", RefBadgesTestKind::remoteBranch}, "cloud", "Remote branch: origin/main",
            namedColor(NamedColor::gray, palette), secondaryTextColor(palette)},
        {{"v1.0", RefBadgesTestKind::tag}, "tag", "Tag: v1.0", orange, orange},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ref.name.toStdString());
        EXPECT_EQ(RefBadge::symbolName(c.ref.kind), QLatin1String(c.symbol));
        // A misspelt symbol name would still pass the comparison above; this makes sure that it
        // leads to an icon.
        EXPECT_FALSE(symbolIcon(RefBadge::symbolName(c.ref.kind), Qt::black).isNull());
        EXPECT_EQ(RefBadge::help(c.ref), QString::fromUtf8(c.help));
        EXPECT_EQ(RefBadge::tint(c.ref.kind, palette), c.tint);
        // rgb() leaves the transparency out, so this compares the colour alone. The opacity is
        // checked on the next line, with some room because colour channels are stored as whole
        // numbers.
        EXPECT_EQ(RefBadge::fillColor(c.ref.kind, palette).rgb(), c.tint.rgb());
        EXPECT_NEAR(RefBadge::fillColor(c.ref.kind, palette).alphaF(), 0.18, 0.01);
        EXPECT_EQ(RefBadge::textColor(c.ref.kind, palette), c.text);
        // The weight sets the current branch apart: a detached head has the same colours but the
        // normal weight.
        EXPECT_EQ(RefBadge::font(c.ref.kind, QFont()).weight(),
            c.ref.kind == RefBadgesTestKind::head ? QFont::DemiBold : QFont::Normal);
    }
}

TEST(RefBadges, OverflowNamesTheRefsLeftOut)
{
    const struct {
        int count;
        int maxShown;
        int badges;
        const char *text;
        const char *help;
    } cases[] = {
        {5, 3, 3, "+2", "ref4, ref5"},
        {3, 3, 3, "", ""},
        {0, 3, 0, "", ""},
        {2, 0, 0, "+2", "ref1, ref2"},
        {2, -1, 0, "+2", "ref1, ref2"},
    };
    // A limit of -1 behaves like 0: no badges, and both refs go into "+2".
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " refs, " << c.maxShown << " shown");
        const QList<GitRef> refs = refBadgesTestRefs(c.count);
        const auto layout = RefBadges::layout(refs, c.maxShown, QRectF(10, 0, 400, 20), QFont());
        // Stops on a wrong size, because the loop below indexes up to the expected count.
        ASSERT_EQ(layout.badges.size(), c.badges);
        for (int i = 0; i < c.badges; ++i)
            EXPECT_EQ(layout.badges.at(i).ref, refs.at(i));
        EXPECT_EQ(layout.overflowText, QLatin1String(c.text));
        EXPECT_EQ(layout.overflowHelp, QLatin1String(c.help));
        // Empty means that there were no refs, not that no badge fits the limit: 2 refs with a
        // limit of 0 have no badges but still have the overflow item.
        EXPECT_EQ(layout.isEmpty(), c.count == 0);
        if (c.count == 0) {
            EXPECT_EQ(layout.width, 0);
        }
    }
}

TEST(RefBadges, LayoutPlacesItemsInOrderWithTheirTooltips)
{
    const QList<GitRef> refs {{"main", RefBadgesTestKind::head}, {"origin/main", RefBadgesTestKind::remoteBranch},
        {"v2", RefBadgesTestKind::tag}};
    // The third ref goes beyond the limit of 2 and into the overflow. The last argument is the gap
    // between items.
    const auto layout = RefBadges::layout(refs, 2, QRectF(10, 0, 400, 24), QFont(), 4);
    ASSERT_EQ(layout.badges.size(), 2);
    const QRectF first = layout.badges.at(0).rect;
    const QRectF second = layout.badges.at(1).rect;
    EXPECT_EQ(first.left(), 10);
    EXPECT_DOUBLE_EQ(second.left(), first.right() + 4);
    EXPECT_DOUBLE_EQ(layout.overflowRect.left(), second.right() + 4);
    EXPECT_DOUBLE_EQ(first.center().y(), 12);
    // The width is measured from the left edge of the given area, 10, to the end of the overflow
    // item, so it includes the gaps.
    EXPECT_DOUBLE_EQ(layout.width, layout.overflowRect.right() - 10);

    EXPECT_EQ(RefBadges::toolTipAt(layout, first.center()), RefBadge::toolTip(refs.at(0)));
    EXPECT_EQ(RefBadges::toolTipAt(layout, second.center()), RefBadge::toolTip(refs.at(1)));
    EXPECT_TRUE(RefBadges::toolTipAt(layout, layout.overflowRect.center()).contains(QLatin1String("v2")));
    // The point lies at x = 5, left of the area's start at 10, so it is over no item.
    EXPECT_TRUE(RefBadges::toolTipAt(layout, QPointF(5, 12)).isEmpty());
}

TEST(RefBadge, LongNamesAreCutInsideTheCapsule)
{
    const GitRef shortRef {"main", RefBadgesTestKind::branch};
    const GitRef longRef {QString(200, QLatin1Char('w')), RefBadgesTestKind::branch};
    EXPECT_LT(RefBadge::size(shortRef, QFont()).width(), RefBadge::maxWidth);
    // The badge's own width must leave enough room for its name, or even short names would be cut.
    EXPECT_EQ(RefBadge::elidedName(shortRef, QFont(), RefBadge::size(shortRef, QFont()).width()), "main");

    const QSizeF size = RefBadge::size(longRef, QFont());
    EXPECT_EQ(size.width(), RefBadge::maxWidth);
    EXPECT_TRUE(RefBadge::elidedName(longRef, QFont(), size.width()).endsWith(QChar(0x2026)));

    QImage image(200, 30, QImage::Format_ARGB32);
    // Starts fully transparent, so a pixel with some alpha is one that the badge painted.
    image.fill(Qt::transparent);
    {
        // The painter lives in its own block, so it has finished with the image before the pixels
        // are read.
        QPainter painter(&image);
        RefBadge::paint(painter, QRectF(QPointF(0, 5), size), longRef, QPalette(), QFont());
    }
    bool inked = false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (x >= RefBadge::maxWidth) {
                // Nothing may be drawn at or beyond the maximum width. The test ends at the first
                // such pixel instead of reporting each one.
                ASSERT_EQ(image.pixelColor(x, y).alpha(), 0) << x << "," << y;
            } else if (image.pixelColor(x, y).alpha() > 0) {
                inked = true;
            }
        }
    }
    // Without this, a paint() that drew nothing would pass the check above.
    EXPECT_TRUE(inked);
}

TEST(RefBadge, HostileNamesStayPlainText)
{
    const QFont font;
    const GitRef markup {"<b>x</b> & y", RefBadgesTestKind::tag};
    EXPECT_EQ(RefBadge::shownName(markup), "<b>x</b> & y");
    EXPECT_EQ(RefBadge::elidedName(markup, font, RefBadge::maxWidth), "<b>x</b> & y");
    EXPECT_EQ(RefBadge::help(markup), "Tag: <b>x</b> & y");
    // Qt tooltips may render text as rich text, so the name is escaped here, while the help above
    // keeps it as it is.
    const QString tip = RefBadge::toolTip(markup);
    EXPECT_FALSE(tip.contains(QLatin1String("<b>")));
    EXPECT_TRUE(tip.contains(QLatin1String("&lt;b&gt;x&lt;/b&gt; &amp; y")));

    // A name with line breaks stays on one line, as tall as any other badge.
    const GitRef broken {QStringLiteral("a\nb\r\nc\u2028d"), RefBadgesTestKind::branch};
    // Each kind of break turns into one space; the pair "\r\n" counts as a single break and does
    // not give two.
    EXPECT_EQ(RefBadge::shownName(broken), "a b c d");
    EXPECT_EQ(
        RefBadge::size(broken, font).height(), RefBadge::size({"abcd", RefBadgesTestKind::branch}, font).height());

    // The overflow's tooltip escapes the names it joins.
    const QList<GitRef> refs {{"a", RefBadgesTestKind::branch}, {"<i>b</i>", RefBadgesTestKind::branch}};
    const auto layout = RefBadges::layout(refs, 1, QRectF(0, 0, 300, 20), font);
    // The joined help is still raw. Escaping happens when toolTipAt() builds the tooltip, so other
    // users of the help must treat it as plain text.
    EXPECT_EQ(layout.overflowHelp, "<i>b</i>");
    EXPECT_FALSE(RefBadges::toolTipAt(layout, layout.overflowRect.center()).contains(QLatin1String("<i>")));
}
