/*
 * Breaks a list of item sizes into rows and places the items accordingly. heightForWidth and
 * setGeometry take the same path through shownItems, preferredSizes and arrange, so the height
 * reported for a width matches the rows placed in it. Changes to the items or the spacing call
 * invalidate, so that the layout is measured again.
 */
#include "Quorvel/Dashboard/ChipFlow.h"

#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace quorvel {

ChipFlow::ChipFlow(int spacing, QWidget *parent)
    : QLayout(parent)
    , m_spacing(std::max(0, spacing))
{
}

ChipFlow::~ChipFlow()
{
    // The layout owns the items it still holds; one handed out by takeAt has left the list and
    // belongs to the caller.
    qDeleteAll(m_items);
}

QList<ChipFlow::Row> ChipFlow::arrange(const QList<QSize> &sizes, std::optional<int> width) const
{
    QList<Row> rows;
    Row current;
    // With spacing 6 and width 100, items 40, 50 and 30 wide give 40 + 6 + 50 = 96, which fits,
    // then 96 + 6 + 30 = 132, which starts a second row. A row without items takes the next one
    // whatever its width, so no empty row is ever added.
    for (int index = 0; index < int(sizes.size()); ++index) {
        const QSize size = sizes.at(index);
        // Summed in 64 bits: a row of huge items must not wrap around and fit.
        if (!current.indices.isEmpty() && width && qint64(current.width) + m_spacing + size.width() > qint64(*width)) {
            rows.append(current);
            current = Row();
        }
        if (current.indices.isEmpty()) {
            current.width = size.width();
            current.height = size.height();
        } else {
            current.width += m_spacing + size.width();
            current.height = std::max(current.height, size.height());
        }
        current.indices.append(index);
    }
    // The last row is still open when the items run out.
    if (!current.indices.isEmpty())
        rows.append(current);
    return rows;
}

QSize ChipFlow::sizeThatFits(const QList<QSize> &sizes, std::optional<int> width) const
{
    const QList<Row> rows = arrange(sizes, width);
    if (rows.isEmpty())
        return QSize(0, 0);
    int widest = 0;
    // Three rows have two gaps; the return above keeps an empty list from counting minus one.
    int height = m_spacing * int(rows.size() - 1);
    for (const Row &row : rows) {
        widest = std::max(widest, row.width);
        height += row.height;
    }
    return QSize(widest, height);
}

void ChipFlow::setSpacing(int spacing)
{
    spacing = std::max(0, spacing);
    if (m_spacing == spacing)
        return;
    m_spacing = spacing;
    invalidate();
}

void ChipFlow::addItem(QLayoutItem *item)
{
    m_items.append(item);
    invalidate();
}

QLayoutItem *ChipFlow::itemAt(int index) const
{
    // Qt walks a layout by index until it gets null, so an index past the end has to give null.
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *ChipFlow::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

int ChipFlow::count() const
{
    return int(m_items.size());
}

int ChipFlow::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const int inner = std::max(0, width - margins.left() - margins.right());
    return sizeThatFits(preferredSizes(shownItems()), inner).height() + margins.top() + margins.bottom();
}

QSize ChipFlow::minimumSize() const
{
    // As narrow as the widest item, which then stands alone on its row.
    QSize smallest(0, 0);
    for (const QLayoutItem *item : shownItems())
        smallest = smallest.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return smallest.grownBy(margins);
}

QSize ChipFlow::sizeHint() const
{
    // Without a width everything stands on one row, so the hint is the full unwrapped width.
    return sizeThatFits(preferredSizes(shownItems()), std::nullopt).grownBy(contentsMargins());
}

void ChipFlow::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QRect area = rect.marginsRemoved(contentsMargins());
    const QList<QLayoutItem *> items = shownItems();
    const QList<QSize> sizes = preferredSizes(items);
    const Qt::LayoutDirection direction = parentWidget() ? parentWidget()->layoutDirection() : Qt::LeftToRight;
    int top = area.top();
    for (const Row &row : arrange(sizes, area.width())) {
        int left = area.left();
        for (const int index : row.indices) {
            // Positions are counted from the left and mirrored afterwards: in an area from 0 to
            // 100, an item 30 wide at 0 moves to 70 when the direction is right to left.
            const QRect placed(QPoint(left, top), sizes.at(index));
            // Right to left, rows start at the right edge.
            items.at(index)->setGeometry(QStyle::visualRect(direction, area, placed));
            left += sizes.at(index).width() + m_spacing;
        }
        top += row.height + m_spacing;
    }
}

QList<QLayoutItem *> ChipFlow::shownItems() const
{
    // The indices in a Row count within this list, not within m_items, so sizes and items must
    // come from the same call.
    QList<QLayoutItem *> shown;
    for (QLayoutItem *item : m_items) {
        if (!item->isEmpty())
            shown.append(item);
    }
    return shown;
}

QList<QSize> ChipFlow::preferredSizes(const QList<QLayoutItem *> &items)
{
    QList<QSize> sizes;
    sizes.reserve(items.size());
    for (const QLayoutItem *item : items)
        sizes.append(item->sizeHint());
    return sizes;
}

} // namespace quorvel
