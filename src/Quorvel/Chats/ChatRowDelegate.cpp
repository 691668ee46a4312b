/*
 * Draws a chat row straight from the chat list model and answers its tooltip, using the index only
 * for its row number. One geometry serves everything: runningLabelRect places the label, textArea
 * gives the texts what is left, and painting, shownText and helpEvent build on these, so what is
 * drawn, reported and hovered agrees. Rows beyond the model's count are ignored before the model
 * is asked for a chat.
 */
#include "Quorvel/Chats/ChatRowDelegate.h"

#include "Quorvel/Chats/ChatListModel.h"
#include "Quorvel/Chats/ChatListPolicy.h"
#include "Quorvel/Chats/RunningLabel.h"
#include "Quorvel/Main/ProjectRow.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace quorvel {

namespace {

constexpr int chatRowColumnGap = 10; // between the texts and the running label

QFont chatRowTitleFont(const QStyleOptionViewItem &option)
{
    return option.font;
}

QFont chatRowCaptionFont(const QStyleOptionViewItem &option)
{
    return roleFont(FontRole::caption, option.font);
}

} // namespace

ChatRowDelegate::ChatRowDelegate(const ChatListModel &model, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
{
}

// Depends on the fonts alone, which lets the list treat all rows as equally high. With a title
// height of 16 and a caption height of 13 a row is 16 + 2 + 13 + 2 * 3 = 37 high. The width is a
// fixed 124, not a measure of the texts.
QSize ChatRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    const int height = QFontMetrics(chatRowTitleFont(option)).height() + lineGap
        + QFontMetrics(chatRowCaptionFont(option)).height() + 2 * verticalInset;
    return {2 * horizontalInset + 100, height};
}

QRect ChatRowDelegate::runningLabelRect(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_model.rowCount())
        return {};
    const std::optional<RunningChat> running = m_model.running(m_model.foundChat(index.row()));
    if (!running)
        return {};
    // QRect::right() is the last pixel inside, hence the + 1. In a row from x 0 with width 300 the
    // inset area ends at 287, and a label 60 wide starts at 228 and ends at 287 as well.
    const QSize size = RunningLabel::naturalSize(*running, chatRowCaptionFont(option));
    const QRect area = option.rect.adjusted(horizontalInset, verticalInset, -horizontalInset, -verticalInset);
    return QRect(area.right() + 1 - size.width(), area.center().y() - size.height() / 2, size.width(), size.height());
}

void ChatRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_model.rowCount())
        return;
    QStyleOptionViewItem background = option;
    // Text and icon are cleared so that the style draws only the row's background, such as its
    // selection; the texts are painted below.
    initStyleOption(&background, index);
    background.text.clear();
    background.icon = {};
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);

    // Font and pen change below, and the painter is shared with the rows that follow.
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette &palette = option.palette;
    const QColor text = selected ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text);
    const QColor secondary = selected ? palette.color(QPalette::HighlightedText) : secondaryTextColor(palette);

    // The rectangle is empty unless the chat runs, so the optional may be dereferenced once it is
    // not.
    const QRect label = runningLabelRect(option, index);
    if (!label.isEmpty())
        RunningLabel::paint(*painter, label, *m_model.running(m_model.foundChat(index.row())), chatRowCaptionFont(option),
            secondary);

    const QRect area = textArea(option, index);
    const QFont titleFont = chatRowTitleFont(option);
    const QFont captionFont = chatRowCaptionFont(option);
    // bottom() is the title's last pixel line: a title from y 3 with height 16 ends at 18, and the
    // details start at 18 + 1 + 2 = 21.
    const QRect titleRect(area.left(), area.top(), area.width(), QFontMetrics(titleFont).height());
    const QRect detailsRect(
        area.left(), titleRect.bottom() + 1 + lineGap, area.width(), QFontMetrics(captionFont).height());
    const ShownText shown = shownText(option, index.row(), area.width());
    painter->setFont(titleFont);
    painter->setPen(text);
    painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown.title);
    painter->setFont(captionFont);
    painter->setPen(secondary);
    painter->drawText(detailsRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown.details);
    painter->restore();
}

// With a label starting at 228, the right edge moves to 218; from x 12 that leaves 207 pixels for
// the texts.
QRect ChatRowDelegate::textArea(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QRect area = option.rect.adjusted(horizontalInset, verticalInset, -horizontalInset, -verticalInset);
    const QRect label = runningLabelRect(option, index);
    if (!label.isEmpty())
        area.setRight(label.left() - chatRowColumnGap);
    return area;
}

ChatRowDelegate::ShownText ChatRowDelegate::shownText(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_model.rowCount())
        return {};
    return shownText(option, index.row(), textArea(option, index).width());
}

// Expects a row already checked by the caller, and takes the width so that paint need not work out
// the area twice. Line breaks become spaces first, because each text has a single line.
ChatRowDelegate::ShownText ChatRowDelegate::shownText(const QStyleOptionViewItem &option, int row, int width) const
{
    // The title is already cut to its length as written; eliding keeps its run closed.
    return {elidedIsolatedText(lineBreaksAsSpaces(ChatListPolicy::shownTitle(m_model.foundChat(row).title)),
                QFontMetrics(chatRowTitleFont(option)), width),
        QFontMetrics(chatRowCaptionFont(option))
            .elidedText(lineBreaksAsSpaces(m_model.paintedDetails(row)), Qt::ElideRight, width)};
}

// Returning true marks the tooltip as handled. Other events and rows outside the model go to the
// base class.
bool ChatRowDelegate::helpEvent(
    QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (!event || event->type() != QEvent::ToolTip || !index.isValid() || index.row() >= m_model.rowCount())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QString help = m_model.policy().rowHelp;
    if (runningLabelRect(option, index).contains(event->pos())) {
        if (const std::optional<RunningChat> running = m_model.running(m_model.foundChat(index.row())))
            help = RunningLabel::help(*running);
    }
    QToolTip::showText(event->globalPos(), plainToolTip(help), view);
    return true;
}

} // namespace quorvel
