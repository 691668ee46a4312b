#pragma once

#include <QLayout>
#include <QList>
#include <QSize>

#include <optional>

namespace quorvel {

// Lays its items out like words in a paragraph: left to right at their preferred sizes,
// `spacing` apart, starting a new row whenever the next item would no longer fit the width;
// rows are `spacing` apart, each as tall as its tallest item, with every item at the top of
// its row. An item wider than the width stands alone on its row and is never shrunk; hidden
// widgets take no place. Nothing is kept between passes: every size query and placement
// measures the items again. The height follows the width (height-for-width). GUI thread.
class ChipFlow final : public QLayout {
public:
    // One row: the positions of its items in the measured list, its width and its height.
    struct Row {
        QList<int> indices;
        int width = 0;
        int height = 0;

        friend bool operator==(const Row &, const Row &) = default;
    };

    explicit ChipFlow(int spacing, QWidget *parent = nullptr);
    ~ChipFlow() override;

    // The rows of items of these preferred sizes in `width` (absent: unlimited, one row).
    QList<Row> arrange(const QList<QSize> &sizes, std::optional<int> width) const;
    // The size the items need in `width` (absent: unlimited): the widest row by the rows'
    // heights and the spacings between them; the content's width, not the offered one.
    QSize sizeThatFits(const QList<QSize> &sizes, std::optional<int> width) const;

    // The horizontal gap between neighbours and the vertical gap between rows.
    int spacing() const override { return m_spacing; }
    void setSpacing(int spacing) override;

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    // The items that take a place, in order, and their preferred sizes.
    QList<QLayoutItem *> shownItems() const;
    static QList<QSize> preferredSizes(const QList<QLayoutItem *> &items);

    QList<QLayoutItem *> m_items;
    int m_spacing;
};

} // namespace quorvel
