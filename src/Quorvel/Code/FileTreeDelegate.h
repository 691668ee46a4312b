#pragma once

#include <QStyledItemDelegate>

namespace quorvel {

// Draws a row of the Code tab's file tree: the folder symbol (filled while open) or the
// file's icon, the name on one line, and after a file's name the draft marker, a 6 px
// dot whose tooltip reads "Edited, not saved".
class FileTreeDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int markerSize = 6;
    static constexpr int markerSpacing = 4;

    // Where the marker of a drafted row is drawn in the view; empty for other rows.
    QRect markerRect(const QStyleOptionViewItem &option, const QModelIndex &index) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    // Elides the option's name to leave room for the marker, and gives the marker's place.
    static QRect placeMarker(QStyleOptionViewItem *option);

    // The room the marker takes after the name.
    static constexpr int markerRoom = markerSize + markerSpacing;
};

} // namespace quorvel
