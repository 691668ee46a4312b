/*
 * Paints the calendar's cells and tracks the one under the pointer. New grids, pointer events and
 * resizes each find the cell anew through cellUnder(), so m_cell is either empty or a cell with a
 * day in the current grid. Positions are derived from the pitch at the current width, so no
 * geometry is stored that a resize could leave stale. hoveredChanged is emitted for a change of
 * cell and for each new grid.
 */
#include "Quorvel/Dashboard/CommitGridCanvas.h"

#include "Quorvel/Dashboard/CommitGridGraph.h"
#include "Quorvel/Main/AccessibleActions.h"
#include "Quorvel/Style/Style.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <array>

namespace quorvel {

CommitGridCanvas::CommitGridCanvas(QWidget *parent)
    : QWidget(parent)
{
    // Without tracking, Qt sends move events only while a mouse button is held down.
    setMouseTracking(true);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setFont(roleFont(FontRole::caption2, font()));
    setAccessibleName(accessibleTitle);
    AccessibleActions::Element element;
    element.role = QAccessible::Chart;
    element.childrenIgnored = true;
    // Evaluated when it is asked for, so the value follows m_grid without being set again; it is
    // empty before the first grid.
    element.value = [this] { return m_grid ? CommitGridLayout::accessibleValue(*m_grid) : QString(); };
    AccessibleActions::set(this, std::move(element));
}

void CommitGridCanvas::setGrid(const ContributionCalendar &grid, const QTimeZone &zone, const QByteArray &locale)
{
    m_grid = grid;
    m_monthLabels = CommitGridLayout::monthLabels(grid, zone, locale.isEmpty() ? nullptr : locale.constData());
    // The cell under a pointer that stayed put may hold another day now.
    m_cell = cellUnder(m_pointer);
    // Sent even when the cell is the same, since its day or count may differ in the new grid.
    // updateCell() would stay silent in that case, so it is not used here.
    emit hoveredChanged();
    update();
}

std::optional<ContributionCalendar::Day> CommitGridCanvas::hovered() const
{
    return m_grid ? CommitGridLayout::dayAt(*m_grid, m_cell) : std::nullopt;
}

QSize CommitGridCanvas::sizeHint() const
{
    const int width = int(CommitGridLayout::maximumWidth);
    return {width, heightForWidth(width)};
}

QSize CommitGridCanvas::minimumSizeHint() const
{
    // Two pixels a column keep every cell visible.
    const int width = 2 * ContributionCalendar::weekCount;
    return {width, heightForWidth(width)};
}

void CommitGridCanvas::paintEvent(QPaintEvent *event)
{
    if (!m_grid)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal p = CommitGridLayout::pitch(CommitGridLayout::gridWidth(width()));
    // A widget too narrow for any pitch has nothing to paint.
    if (p <= 0)
        return;
    const QRectF dirty = event->rect();

    const QFontMetricsF metrics(font());
    if (dirty.top() < CommitGridLayout::monthBandInPitches * p && !m_monthLabels.isEmpty()) {
        painter.setPen(secondaryTextColor(palette()));
        // The label's vertical centre lies in the middle of the band.
        const qreal baseline = CommitGridLayout::monthBandInPitches * p / 2 - (metrics.ascent() + metrics.descent()) / 2
            + metrics.ascent();
        // The point given is the text's baseline, not its top: in a band 16 high with ascent 9 and
        // descent 3 it is 8 - 6 + 9 = 11, so the text spans 2 to 14.
        for (const CommitGridLayout::MonthLabel &label : m_monthLabels)
            painter.drawText(QPointF(label.column * p, baseline), label.text);
    }

    // The colours are worked out once per paint instead of once per cell.
    std::array<QColor, 5> fills;
    for (int level = 0; level < int(fills.size()); ++level)
        fills[level] = ContributionGraph::color(level, palette());
    const qreal radius = CommitGridLayout::cornerRadiusInPitches * p;
    painter.setPen(Qt::NoPen);
    const QList<QList<std::optional<ContributionCalendar::Day>>> &weeks = m_grid->weeks();
    for (int column = 0; column < weeks.size(); ++column) {
        // Leaves out columns beside the area to repaint. With a pitch of 10 and an area from 40 to
        // 60, columns 3 to 6 are painted: column 2 ends at 30, and column 7 starts at 70.
        if ((column + 1) * p < dirty.left() || column * p > dirty.right() + 1)
            continue;
        const QList<std::optional<ContributionCalendar::Day>> &week = weeks[column];
        for (int row = 0; row < week.size() && row < CommitGridLayout::dayRows; ++row) {
            if (!week[row])
                continue;
            const QRectF cell = CommitGridLayout::cellRect({column, row}, p);
            const qint64 level = week[row]->level;
            // A level outside the range takes the strongest fill rather than reading past the
            // array.
            painter.setBrush(level >= 0 && level < qint64(fills.size()) ? fills[level] : fills.back());
            painter.drawRoundedRect(cell, radius, radius);
        }
    }

    // Drawn after the cells so that none covers the outline. Dereferencing m_cell below relies on
    // hovered() giving no day while m_cell is empty.
    if (hovered()) {
        QColor outline = palette().color(QPalette::WindowText);
        outline.setAlphaF(0.6f);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(outline, 1));
        painter.drawRoundedRect(CommitGridLayout::cellRect(*m_cell, p), radius, radius);
    }
}

void CommitGridCanvas::mouseMoveEvent(QMouseEvent *event)
{
    follow(event->position());
    QWidget::mouseMoveEvent(event);
}

void CommitGridCanvas::enterEvent(QEnterEvent *event)
{
    follow(event->position());
    QWidget::enterEvent(event);
}

void CommitGridCanvas::leaveEvent(QEvent *event)
{
    // Forgets the position as well as the cell, so that a later resize or new grid does not bring
    // the outline back.
    follow(std::nullopt);
    QWidget::leaveEvent(event);
}

void CommitGridCanvas::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The pitch changed under a pointer that stayed put.
    follow(m_pointer);
}

std::optional<CommitGridLayout::Cell> CommitGridCanvas::cellUnder(const std::optional<QPointF> &pointer) const
{
    if (!pointer || !m_grid)
        return std::nullopt;
    const std::optional<CommitGridLayout::Cell> cell
        = CommitGridLayout::cellAt(*pointer, CommitGridLayout::gridWidth(width()), int(m_grid->weeks().size()));
    // Only a cell that holds a day is hovered; one after today is as good as none.
    return CommitGridLayout::dayAt(*m_grid, cell) ? cell : std::nullopt;
}

void CommitGridCanvas::follow(const std::optional<QPointF> &pointer)
{
    // Kept so that setGrid() and resizeEvent() can look up the cell again without a pointer event.
    m_pointer = pointer;
    updateCell(cellUnder(pointer));
}

void CommitGridCanvas::updateCell(const std::optional<CommitGridLayout::Cell> &cell)
{
    if (cell == m_cell)
        return;
    // Only the outlines change: the old cell and the new one are painted again.
    const qreal p = CommitGridLayout::pitch(CommitGridLayout::gridWidth(width()));
    // Must run before m_cell is overwritten, as it needs the old cell. The margin of 2 takes in
    // the outline's pen, which straddles the cell's edge, and its antialiasing.
    for (const std::optional<CommitGridLayout::Cell> &changed : {m_cell, cell}) {
        if (changed)
            update(CommitGridLayout::cellRect(*changed, p).adjusted(-2, -2, 2, 2).toAlignedRect());
    }
    // Set before the signal, because listeners call hovered(), which reads it.
    m_cell = cell;
    emit hoveredChanged();
}

} // namespace quorvel
