#pragma once

#include <QLayout>
#include <QList>

#include <optional>

namespace quorvel {

// The flow grid of the card pages (Today's cards, the dashboard's tiles): as many equal
// columns as fit the width with items at least `minimumItemWidth` wide and `spacing`
// between them, one column at the least; items fill their column's width and flow row by
// row in order; a row is as tall as its tallest item, and the spacing (or a row spacing of
// its own) lies between rows. Items sit at the top of their row, or centred in it. Hidden widgets take no cell.
// The height follows the width (height-for-width), so the grid grows downwards in a
// scroll area whose widget is resizable. GUI thread.
class AdaptiveGrid : public QLayout {
public:
    enum class Alignment { top, centred };

    AdaptiveGrid(int minimumItemWidth, int spacing, QWidget *parent = nullptr);
    ~AdaptiveGrid() override;

    // The columns of a grid this wide (contents margins already taken off):
    // max(1, ⌊(width + spacing) / (minimum + spacing)⌋).
    static int columns(int width, int minimumItemWidth, int spacing);
    // The columns at the layout's own minimum and spacing, for a width inside the margins.
    int columnCount(int contentWidth) const { return columns(contentWidth, m_minimumItemWidth, m_spacing); }

    int minimumItemWidth() const { return m_minimumItemWidth; }
    Alignment itemAlignment() const { return m_alignment; }
    void setItemAlignment(Alignment alignment);
    // The space between columns, and between rows unless a row spacing is set.
    int spacing() const override { return m_spacing; }
    void setSpacing(int spacing) override;
    // The space between rows; the spacing until set.
    int rowSpacing() const { return m_rowSpacing.value_or(m_spacing); }
    void setRowSpacing(int spacing);

    // Puts the widget at `index` among the items (at the end when out of range); the
    // widget becomes a child of the layout's widget.
    void insertWidget(int index, QWidget *widget);

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;
    void invalidate() override;

private:
    // Lays the items out in `rect` (the whole layout's rectangle, margins included) and
    // gives the height used; only measures unless `place`.
    int arrange(const QRect &rect, bool place) const;

    QList<QLayoutItem *> m_items;
    int m_minimumItemWidth;
    int m_spacing;
    std::optional<int> m_rowSpacing;
    Alignment m_alignment = Alignment::top;
    mutable int m_cachedWidth = -1;
    mutable int m_cachedHeight = 0;
};

} // namespace quorvel
