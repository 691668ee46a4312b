#pragma once

#include <QStyledItemDelegate>

namespace quorvel {

class ChatListModel;
struct RunningChat;

// Paints one chat row: the title on one line over the summary in the caption font and the
// secondary colour, both cut at the end, and for a running chat the running label's dot and
// word at the right. The help text is the running label's over the label, the row's own
// elsewhere. GUI thread.
class ChatRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int verticalInset = 3;
    static constexpr int horizontalInset = 12;
    static constexpr int lineGap = 2;

    ChatRowDelegate(const ChatListModel &model, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

    // Where the running label sits in a row of this rectangle (empty when the chat does not
    // run).
    QRect runningLabelRect(const QStyleOptionViewItem &option, const QModelIndex &index) const;

    // The title and summary as a row of this rectangle paints them: on one line each, cut
    // at the end, with direction controls shown as marks and each text on a run of its own.
    struct ShownText {
        QString title;
        QString details;
    };
    ShownText shownText(const QStyleOptionViewItem &option, const QModelIndex &index) const;

private:
    // Where the title and summary lie: the row inside its insets, left of a running label.
    QRect textArea(const QStyleOptionViewItem &option, const QModelIndex &index) const;
    ShownText shownText(const QStyleOptionViewItem &option, int row, int width) const;

    const ChatListModel &m_model;
};

} // namespace quorvel
