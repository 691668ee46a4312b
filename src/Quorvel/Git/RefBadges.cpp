/*
 * Measures, lays out and paints the refs of a commit without any widget or state of its own. A
 * caller first asks RefBadges::layout for the rectangles, then hands that same Layout to paint and
 * to toolTipAt, so that drawing and hit testing agree. Both must be given the base font and
 * coordinates the layout was made with. Inside a badge, size, elidedName and paint count the same
 * paddings, symbol and gap; a change to one of them has to be made in all three.
 */
#include "Quorvel/Git/RefBadges.h"

#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QFontMetricsF>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace {

// The gap between the symbol and the name.
constexpr qreal refBadgeIconGap = 3;

// The symbol is a square whose side is the font's ascent in whole pixels: an ascent of 10.6 gives
// 11. It grows with the text and needs no size of its own.
qreal refBadgeIconSize(const QFontMetricsF &metrics)
{
    return std::round(metrics.ascent());
}

} // namespace

QString RefBadge::symbolName(GitRef::Kind kind)
{
    switch (kind) {
    case GitRef::Kind::head:
        return QStringLiteral("checkmark.circle.fill");
    case GitRef::Kind::detachedHead:
        return QStringLiteral("location.fill");
    case GitRef::Kind::branch:
        return QStringLiteral("arrow.triangle.branch");
    case GitRef::Kind::remoteBranch:
        return QStringLiteral("cloud");
    case GitRef::Kind::tag:
        return QStringLiteral("tag");
    }
    return {};
}

QString RefBadge::help(const GitRef &ref)
{
    switch (ref.kind) {
    case GitRef::Kind::head:
        return QStringLiteral("Current branch: ") + ref.name;
    case GitRef::Kind::detachedHead:
        return QStringLiteral("Checked out here, not on a branch");
    case GitRef::Kind::branch:
        return QStringLiteral("Branch: ") + ref.name;
    case GitRef::Kind::remoteBranch:
        return QStringLiteral("Remote branch: ") + ref.name;
    case GitRef::Kind::tag:
        return QStringLiteral("Tag: ") + ref.name;
    }
    return ref.name;
}

QString RefBadge::toolTip(const GitRef &ref)
{
    return plainToolTip(help(ref));
}

QColor RefBadge::tint(GitRef::Kind kind, const QPalette &palette)
{
    switch (kind) {
    case GitRef::Kind::head:
    case GitRef::Kind::detachedHead:
    case GitRef::Kind::branch:
        // The Active group is named on purpose: the colour stays the same when the window loses
        // focus.
        return palette.color(QPalette::Active, QPalette::Highlight);
    case GitRef::Kind::remoteBranch:
        return namedColor(NamedColor::gray, palette);
    case GitRef::Kind::tag:
        return namedColor(NamedColor::orange, palette);
    }
    return namedColor(NamedColor::gray, palette);
}

QColor RefBadge::fillColor(GitRef::Kind kind, const QPalette &palette)
{
    QColor fill = tint(kind, palette);
    // Scales the tint's own alpha instead of replacing it, so an opaque tint ends at 0.18 and one
    // at half alpha would end at 0.09.
    fill.setAlphaF(static_cast<float>(fill.alphaF() * tintOpacity));
    return fill;
}

QColor RefBadge::textColor(GitRef::Kind kind, const QPalette &palette)
{
    // Remote branches take the secondary text colour for their ink, while their fill still comes
    // from the gray tint.
    return kind == GitRef::Kind::remoteBranch ? secondaryTextColor(palette) : tint(kind, palette);
}

QFont RefBadge::font(GitRef::Kind kind, const QFont &base)
{
    QFont font = roleFont(FontRole::caption2, base);
    font.setWeight(kind == GitRef::Kind::head ? QFont::DemiBold : QFont::Normal);
    return font;
}

QString RefBadge::shownName(const GitRef &ref)
{
    return lineBreaksAsSpaces(ref.name);
}

QSizeF RefBadge::size(const GitRef &ref, const QFont &base)
{
    // Measured with the kind's own font, as the semibold of the current branch is wider. With an
    // ascent of 10 and a name 50.2 wide, the content is 10 + 3 + 51 = 64 and the badge 74 wide; a
    // name of 200 would need 223 and is held at 140. Rounding the name's width up leaves
    // elidedName enough room to keep a name that fits.
    const QFontMetricsF metrics(font(ref.kind, base));
    const qreal content
        = refBadgeIconSize(metrics) + refBadgeIconGap + std::ceil(metrics.horizontalAdvance(shownName(ref)));
    const qreal width = std::min(maxWidth, content + 2 * horizontalPadding);
    return {width, std::ceil(metrics.height()) + 2 * verticalPadding};
}

QString RefBadge::elidedName(const GitRef &ref, const QFont &base, qreal width)
{
    const QFontMetricsF metrics(font(ref.kind, base));
    // Takes off what size added: a badge of 140 with an ascent of 10 leaves 140 - 10 - 10 - 3 =
    // 117 for the name. A badge narrower than its fixed parts gives a negative room, which counts
    // as 0.
    const qreal room = width - 2 * horizontalPadding - refBadgeIconSize(metrics) - refBadgeIconGap;
    return metrics.elidedText(shownName(ref), Qt::ElideRight, std::max<qreal>(room, 0));
}

void RefBadge::paint(
    QPainter &painter, const QRectF &rect, const GitRef &ref, const QPalette &palette, const QFont &base)
{
    if (rect.isEmpty())
        return;
    const QFont badgeFont = font(ref.kind, base);
    const QFontMetricsF metrics(badgeFont);
    const QColor ink = textColor(ref.kind, palette);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Intersecting keeps the clip the caller had set, so a badge cannot paint outside the caller's
    // own region.
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColor(ref.kind, palette));
    // Half the height as radius makes both ends half circles.
    const qreal radius = rect.height() / 2;
    painter.drawRoundedRect(rect, radius, radius);

    const qreal iconSize = refBadgeIconSize(metrics);
    const QRectF iconRect(rect.left() + horizontalPadding, rect.center().y() - iconSize / 2, iconSize, iconSize);
    const QIcon icon = symbolIcon(symbolName(ref.kind), ink);
    if (!icon.isNull())
        icon.paint(&painter, iconRect.toAlignedRect());

    const QRectF textRect(iconRect.right() + refBadgeIconGap, rect.top(),
        rect.right() - horizontalPadding - (iconRect.right() + refBadgeIconGap), rect.height());
    painter.setFont(badgeFont);
    painter.setPen(ink);
    // drawText with a QString never reads markup, and the name is on one line already.
    painter.drawText(
        textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, elidedName(ref, base, rect.width()));
    painter.restore();
}

QString RefBadges::overflowText(const QList<GitRef> &refs, int maxShown)
{
    // Five refs with a maxShown of 3 give "+2"; with -1 they give "+5", since a negative limit
    // hides them all.
    const qsizetype shown = std::max(maxShown, 0);
    if (refs.size() <= shown)
        return {};
    return QStringLiteral("+") + QString::number(refs.size() - shown);
}

QString RefBadges::overflowHelp(const QList<GitRef> &refs, int maxShown)
{
    QStringList names;
    // Starts at the first ref that gets no badge, with the same lower bound of 0 as overflowText,
    // so the names listed match the number shown.
    for (qsizetype i = std::max(maxShown, 0); i < refs.size(); ++i)
        names.append(refs.at(i).name);
    return names.join(QStringLiteral(", "));
}

QFont RefBadges::overflowFont(const QFont &base)
{
    return roleFont(FontRole::caption2, base);
}

RefBadges::Layout RefBadges::layout(
    const QList<GitRef> &refs, int maxShown, const QRectF &area, const QFont &base, qreal spacing)
{
    Layout result;
    const qsizetype shown = std::min<qsizetype>(std::max(maxShown, 0), refs.size());
    // x is the right edge of what has been placed so far. From a left of 10, badges 40 and 60 wide
    // with a spacing of 4 start at 10 and 54; an overflow text 15 wide starts at 118 and ends at
    // 133, which makes the width 123. The right edge of the area is not looked at, so the row may
    // be wider than the area.
    qreal x = area.left();
    const qreal midY = area.center().y();
    for (qsizetype i = 0; i < shown; ++i) {
        const GitRef &ref = refs.at(i);
        const QSizeF size = RefBadge::size(ref, base);
        // The gap goes before an item that has a neighbour on its left, so the row neither starts
        // nor ends with one.
        if (!result.badges.isEmpty())
            x += spacing;
        result.badges.append({ref, QRectF(QPointF(x, midY - size.height() / 2), size)});
        x += size.width();
    }
    result.overflowText = overflowText(refs, maxShown);
    if (!result.overflowText.isEmpty()) {
        const QFontMetricsF metrics(overflowFont(base));
        if (!result.badges.isEmpty())
            x += spacing;
        const QSizeF size(std::ceil(metrics.horizontalAdvance(result.overflowText)), std::ceil(metrics.height()));
        result.overflowRect = QRectF(QPointF(x, midY - size.height() / 2), size);
        result.overflowHelp = overflowHelp(refs, maxShown);
        x += size.width();
    }
    // With no refs x has not moved and the width is 0.
    result.width = x - area.left();
    return result;
}

void RefBadges::paint(QPainter &painter, const Layout &layout, const QPalette &palette, const QFont &base)
{
    for (const Badge &badge : layout.badges)
        RefBadge::paint(painter, badge.rect, badge.ref, palette, base);
    if (layout.overflowText.isEmpty())
        return;
    painter.save();
    painter.setFont(overflowFont(base));
    painter.setPen(secondaryTextColor(palette));
    painter.drawText(layout.overflowRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, layout.overflowText);
    painter.restore();
}

QString RefBadges::toolTipAt(const Layout &layout, const QPointF &point)
{
    for (const Badge &badge : layout.badges) {
        // The point is in the coordinates of the area given to layout. Between two badges no
        // rectangle matches and the result is empty.
        if (badge.rect.contains(point))
            return RefBadge::toolTip(badge.ref);
    }
    if (!layout.overflowText.isEmpty() && layout.overflowRect.contains(point))
        return plainToolTip(layout.overflowHelp);
    return {};
}

} // namespace quorvel
