/*
 * Lays items out in equal columns, as many as fit at the minimum item width, and makes each row as
 * high as its tallest item. One routine, arrange, both measures and places: heightForWidth runs it
 * without moving anything and setGeometry runs it to set the items' rectangles, so the two cannot
 * disagree. The measured height is cached for a single width, and whatever changes the items,
 * spacing or alignment must call invalidate to drop it.
 */
#include "Quorvel/Main/AdaptiveGrid.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace {

// An item's height when it is `width` wide: its height for that width when it has one,
// else its preferred height, kept within its own bounds.
int adaptiveItemHeight(const QLayoutItem *item, int width)
{
    const int wanted = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
    // The upper bound is raised to the minimum where it is lower, as std::clamp is undefined when
    // its bounds are reversed.
    return std::clamp(wanted, item->minimumSize().height(), std::max(item->minimumSize().height(),
                                                                      item->maximumSize().height()));
}

} // namespace

AdaptiveGrid::AdaptiveGrid(int minimumItemWidth, int spacing, QWidget *parent)
    : QLayout(parent), m_minimumItemWidth(std::max(1, minimumItemWidth)), m_spacing(std::max(0, spacing))
{
}

AdaptiveGrid::~AdaptiveGrid()
{
    // The layout owns its items, but deleting a widget's item does not delete the widget.
    qDeleteAll(m_items);
}

int AdaptiveGrid::columns(int width, int minimumItemWidth, int spacing)
{
    const int step = std::max(1, minimumItemWidth + spacing);
    // n columns have only n - 1 gaps, so one spacing is added to the width before dividing. With
    // width 640, minimum 200 and spacing 16, 656 / 216 gives 3 columns, which need 632. A width
    // too small for one item still gives one column.
    return std::max(1, (width + spacing) / step);
}

void AdaptiveGrid::setItemAlignment(Alignment alignment)
{
    if (m_alignment == alignment)
        return;
    m_alignment = alignment;
    invalidate();
}

void AdaptiveGrid::setSpacing(int spacing)
{
    spacing = std::max(0, spacing);
    if (m_spacing == spacing)
        return;
    m_spacing = spacing;
    invalidate();
}

void AdaptiveGrid::setRowSpacing(int spacing)
{
    spacing = std::max(0, spacing);
    if (m_rowSpacing == spacing)
        return;
    m_rowSpacing = spacing;
    invalidate();
}

void AdaptiveGrid::insertWidget(int index, QWidget *widget)
{
    // Gives the widget to the layout's parent widget before its item is made. An index out of
    // range, such as -1, appends.
    addChildWidget(widget);
    if (index < 0 || index > m_items.size())
        index = int(m_items.size());
    m_items.insert(index, new QWidgetItemV2(widget));
    invalidate();
}

void AdaptiveGrid::addItem(QLayoutItem *item)
{
    m_items.append(item);
    invalidate();
}

QLayoutItem *AdaptiveGrid::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *AdaptiveGrid::takeAt(int index)
{
    // Null past the end is what stops the usual loop that takes items until none is left. A taken
    // item belongs to the caller.
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

int AdaptiveGrid::count() const
{
    return int(m_items.size());
}

Qt::Orientations AdaptiveGrid::expandingDirections() const
{
    return Qt::Horizontal;
}

int AdaptiveGrid::heightForWidth(int width) const
{
    if (width != m_cachedWidth) {
        m_cachedHeight = arrange(QRect(0, 0, width, 0), false);
        m_cachedWidth = width;
    }
    return m_cachedHeight;
}

QSize AdaptiveGrid::minimumSize() const
{
    const QMargins margins = contentsMargins();
    // Asks for one column's width and no height beyond the margins; the height the items need
    // depends on the width and comes from heightForWidth.
    return QSize(m_minimumItemWidth + margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize AdaptiveGrid::sizeHint() const
{
    const QMargins margins = contentsMargins();
    const int width = m_minimumItemWidth + margins.left() + margins.right();
    return QSize(width, heightForWidth(width));
}

void AdaptiveGrid::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

void AdaptiveGrid::invalidate()
{
    // No real width is -1, so the next heightForWidth measures again.
    m_cachedWidth = -1;
    QLayout::invalidate();
}

int AdaptiveGrid::arrange(const QRect &rect, bool place) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int width = std::max(0, area.width());
    const int columnCount = columns(width, m_minimumItemWidth, m_spacing);
    // Shared equally; the pixels left over by rounding go to the columns one by one, so the
    // last column ends exactly at the right edge.
    const double step = (double(width) - double(columnCount - 1) * m_spacing) / columnCount + m_spacing;
    // Each edge is rounded from its exact position, so errors do not add up. Width 502 with three
    // columns and spacing 10 gives a step of 170.67 and edges 0, 171, 341 and 512; less the
    // spacing, the columns are 161, 160 and 161 wide and the last ends at 502.
    const auto columnLeft = [&](int column) { return int(std::lround(column * step)); };

    QList<QLayoutItem *> shown;
    for (QLayoutItem *item : m_items) {
        // Items that report themselves empty, such as those of hidden widgets, take no cell, and
        // the following ones close up.
        if (!item->isEmpty())
            shown.append(item);
    }

    int top = area.top();
    bool firstRow = true;
    for (qsizetype rowStart = 0; rowStart < shown.size(); rowStart += columnCount) {
        const qsizetype rowEnd = std::min(shown.size(), rowStart + columnCount);
        if (!firstRow)
            top += rowSpacing();
        firstRow = false;
        struct Cell {
            QLayoutItem *item;
            int left;
            int width;
            int height;
        };
        QList<Cell> cells;
        int rowHeight = 0;
        for (qsizetype index = rowStart; index < rowEnd; ++index) {
            const int column = int(index - rowStart);
            const int left = columnLeft(column);
            const int cellWidth = std::max(0, columnLeft(column + 1) - m_spacing - left);
            QLayoutItem *item = shown.at(index);
            // An item that may not grow to the full cell keeps its maximum width and is centred in
            // the cell.
            const int itemWidth = std::min(cellWidth, item->maximumSize().width());
            const int height = adaptiveItemHeight(item, itemWidth);
            rowHeight = std::max(rowHeight, height);
            cells.append({item, area.left() + left + (cellWidth - itemWidth) / 2, itemWidth, height});
        }
        if (place) {
            // Placing waits until the whole row is measured, since centring needs the final row
            // height.
            for (const Cell &cell : std::as_const(cells)) {
                const int y = m_alignment == Alignment::centred ? top + (rowHeight - cell.height) / 2 : top;
                cell.item->setGeometry(QRect(cell.left, y, cell.width, cell.height));
            }
        }
        top += rowHeight;
    }
    const QMargins margins = contentsMargins();
    // Taken relative to the area's top, so the result is the same wherever the rectangle lies;
    // with no items it is the margins alone.
    return top - area.top() + margins.top() + margins.bottom();
}

} // namespace quorvel
