#pragma once

#include "QuorvelCore/Git/GitRef.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;
class QPalette;

namespace quorvel {

// One ref of a commit drawn as a small capsule: a symbol and the name on one line, tinted
// by the ref's kind. Painting functions for the commit list's delegate and the commit
// header; GUI thread. Names are outside text: they are drawn as plain characters and
// their tooltips escaped.
class RefBadge {
public:
    RefBadge() = delete;

    // The widest a badge grows; a longer name is cut with an ellipsis inside the capsule.
    static constexpr qreal maxWidth = 140;
    static constexpr qreal horizontalPadding = 5;
    static constexpr qreal verticalPadding = 1;
    // The capsule's fill is the kind's tint at this opacity.
    static constexpr qreal tintOpacity = 0.18;

    // The symbol name of the kind ("checkmark.circle.fill", "location.fill",
    // "arrow.triangle.branch", "cloud", "tag").
    static QString symbolName(GitRef::Kind kind);
    // The tooltip text, as plain text: the kind and the name ("Branch: main"); a detached
    // HEAD's never names the ref.
    static QString help(const GitRef &ref);
    // `help` ready for a tooltip, which would otherwise take markup in a name for rich text.
    static QString toolTip(const GitRef &ref);
    // The kind's tint, opaque: the accent colour for local branches and HEAD, gray for
    // remote branches, orange for tags.
    static QColor tint(GitRef::Kind kind, const QPalette &palette);
    static QColor fillColor(GitRef::Kind kind, const QPalette &palette);
    // The colour of the name and the symbol.
    static QColor textColor(GitRef::Kind kind, const QPalette &palette);
    // The caption-2 font over `base`, semibold for the checked-out branch.
    static QFont font(GitRef::Kind kind, const QFont &base);
    // The name as drawn on its one line: line breaks become spaces.
    static QString shownName(const GitRef &ref);

    // The badge's size, at most `maxWidth` wide.
    static QSizeF size(const GitRef &ref, const QFont &base);
    // The name cut to fit a badge of `width` (with an ellipsis when cut).
    static QString elidedName(const GitRef &ref, const QFont &base, qreal width);
    // Draws the badge filling `rect` (normally `size` at some position).
    static void paint(
        QPainter &painter, const QRectF &rect, const GitRef &ref, const QPalette &palette, const QFont &base);
};

// The refs of one commit as a row of badges: the first `maxShown` as `RefBadge`s, then
// "+k" for the k left out, whose tooltip names them.
class RefBadges {
public:
    RefBadges() = delete;

    struct Badge {
        GitRef ref;
        QRectF rect;
    };
    struct Layout {
        QList<Badge> badges;
        // "+k", empty when nothing is left out.
        QString overflowText;
        QRectF overflowRect;
        // The left-out names joined by ", ", plain text; also the overflow's accessible label.
        QString overflowHelp;
        // From the left of the area to the right edge of the last item; 0 when empty.
        qreal width = 0;

        bool isEmpty() const { return badges.isEmpty() && overflowText.isEmpty(); }
    };

    // "+" and the number of refs after the first `maxShown`; empty when none is left out.
    static QString overflowText(const QList<GitRef> &refs, int maxShown);
    // The names of the refs after the first `maxShown`, in order, joined by ", ".
    static QString overflowHelp(const QList<GitRef> &refs, int maxShown);
    // The caption-2 font of the "+k" text.
    static QFont overflowFont(const QFont &base);

    // Lays the badges and the overflow text out from the left of `area`, `spacing` apart,
    // each centred vertically in it. A negative `maxShown` counts as 0.
    static Layout layout(
        const QList<GitRef> &refs, int maxShown, const QRectF &area, const QFont &base, qreal spacing = 4);
    // Draws a layout; the overflow text in the secondary text colour.
    static void paint(QPainter &painter, const Layout &layout, const QPalette &palette, const QFont &base);
    // The tooltip of what lies at `point` (escaped for a tooltip), empty elsewhere.
    static QString toolTipAt(const Layout &layout, const QPointF &point);
};

} // namespace quorvel
