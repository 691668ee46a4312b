/*
 * Measures and paints a status capsule through static functions that take the font and palette
 * from the caller, so rows that paint themselves and the widget get the same look. The widget adds
 * only the stored status and passes its own font to both `size()` and `paint()`, which keeps the
 * measured size in step with the drawn text.
 */
#include "Quorvel/Main/StatusBadge.h"

#include "Quorvel/Style/Style.h"

#include <QPainter>
#include <QPainterPath>

namespace quorvel {

StatusBadge::StatusBadge(ProjectStatus status, QWidget *parent)
    : QWidget(parent), m_status(status)
{
    QFont badgeFont = roleFont(FontRole::caption2, QWidget::font());
    badgeFont.setWeight(QFont::Medium);
    QWidget::setFont(badgeFont);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(label(status));
}

// Labels differ in width, so a new status needs a new layout as well as a repaint.
void StatusBadge::setStatus(ProjectStatus status)
{
    if (m_status == status)
        return;
    m_status = status;
    setAccessibleName(label(status));
    updateGeometry();
    update();
}

NamedColor StatusBadge::color(ProjectStatus status)
{
    switch (status) {
    case ProjectStatus::idea: return NamedColor::purple;
    case ProjectStatus::planning: return NamedColor::teal;
    case ProjectStatus::active: return NamedColor::green;
    case ProjectStatus::paused: return NamedColor::orange;
    case ProjectStatus::shipped: return NamedColor::blue;
    case ProjectStatus::archived: return NamedColor::gray;
    }
    // Reached only by a value outside the enumerators.
    return NamedColor::gray;
}

QFont StatusBadge::badgeFont(const QFont &base)
{
    QFont font = roleFont(FontRole::caption2, base);
    font.setWeight(QFont::Medium);
    return font;
}

// Leaves 6 pixels at each side and 1 above and below: a label 30 wide and 13 high gives 42 by 15.
QSize StatusBadge::size(ProjectStatus status, const QFont &base)
{
    const QFontMetrics metrics(badgeFont(base));
    return QSize(metrics.horizontalAdvance(label(status)) + 12, metrics.height() + 2);
}

void StatusBadge::paint(QPainter &painter, const QRectF &rect, ProjectStatus status, const QPalette &palette,
                        const QFont &base)
{
    // Saved and restored so that the caller's pen, font and render hints come back unchanged.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tint = namedColor(color(status), palette);
    QColor fill = tint;
    fill.setAlphaF(0.15f);
    QPainterPath capsule;
    // A radius of half the height makes both ends half circles.
    capsule.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    painter.fillPath(capsule, fill);
    painter.setFont(badgeFont(base));
    painter.setPen(tint);
    painter.drawText(rect, Qt::AlignCenter, label(status));
    painter.restore();
}

QSize StatusBadge::sizeHint() const
{
    return size(m_status, QWidget::font());
}

void StatusBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_status, palette(), QWidget::font());
}

} // namespace quorvel
