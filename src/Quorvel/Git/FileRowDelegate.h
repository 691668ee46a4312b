#pragma once

#include <QStyledItemDelegate>

#include <functional>

namespace quorvel {

// Paints the rows of a ChangedFilesModel: file rows (the letter in a 14 px column, the
// name, the folder in caption size elided at its head, the chevron of rows that open),
// section headers, and the secondary notes. The message row is left to the widget the
// view places over it; its height comes from `messageHeight`.
class FileRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int letterColumn = 14;
    static constexpr int horizontalMargin = 8;

    // The height the message row needs at a width.
    std::function<int(int width)> messageHeight;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace quorvel
