/*
 * Draws tree rows by filling a style option from the model's roles and handing it to the widget's
 * style. Rows without a draft are painted by the base class. For a drafted row, paint and
 * markerRect both run initStyleOption and then placeMarker, in that order, so the dot on screen
 * and the area that answers with a tooltip come from the same arithmetic.
 */
#include "Quorvel/Code/FileTreeDelegate.h"

#include "Quorvel/Code/FileIcon.h"
#include "Quorvel/Code/FileTreeModel.h"
#include "Quorvel/Style/Style.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace quorvel {

namespace {

bool fileTreeRowHasDraft(const QModelIndex &index)
{
    return index.data(FileTreeModel::hasDraftRole).toBool();
}

const QString &fileTreeMarkerHelp()
{
    static const QString help = QStringLiteral("Edited, not saved");
    return help;
}

} // namespace

// The base class fills in the text and state first; the icon, elision and wrapping set afterwards
// replace its choices.
void FileTreeDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const auto kind = ProjectFileNode::Kind(index.data(FileTreeModel::kindRole).toInt());
    const QPalette &palette = option->widget ? option->widget->palette() : option->palette;
    // Tested before the kind, because a problem row reports itself as a file and would otherwise
    // get a file icon. Its text is a sentence, so it is cut at the end.
    if (index.data(FileTreeModel::problemRole).toBool()) {
        const QColor secondary = secondaryTextColor(palette);
        option->icon = symbolIcon(QStringLiteral("exclamationmark.triangle"), secondary);
        option->palette.setColor(QPalette::Text, secondary);
        option->textElideMode = Qt::ElideRight;
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->features &= ~QStyleOptionViewItem::WrapText;
        return;
    }
    if (kind == ProjectFileNode::Kind::folder) {
        const bool open = option->state & QStyle::State_Open;
        option->icon = symbolIcon(open ? QStringLiteral("folder.fill") : QStringLiteral("folder"),
                                  namedColor(NamedColor::blue, palette));
    } else {
        // The accessible text is the name as it is on disk, while the display text may have line
        // breaks replaced, so the icon is chosen from the real name.
        const QString name = index.data(Qt::AccessibleTextRole).toString();
        option->icon = FileIcon(name, kind == ProjectFileNode::Kind::symbolicLink).icon(palette);
    }
    option->features |= QStyleOptionViewItem::HasDecoration;
    option->features &= ~QStyleOptionViewItem::WrapText;
    // Cutting in the middle keeps the end of the name, and with it the extension, in view.
    option->textElideMode = Qt::ElideMiddle;
}

QRect FileTreeDelegate::markerRect(const QStyleOptionViewItem &viewOption, const QModelIndex &index) const
{
    if (!fileTreeRowHasDraft(index))
        return {};
    QStyleOptionViewItem option = viewOption;
    initStyleOption(&option, index);
    return placeMarker(&option);
}

QRect FileTreeDelegate::placeMarker(QStyleOptionViewItem *option)
{
    const QWidget *widget = option->widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    // The text rectangle depends on the icon and features in the option, so initStyleOption must
    // have run before this.
    const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, option, widget);
    // The style lays the name out with this margin on each side.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    // With a text width of 100 and a margin of 3, the name gets 100 - 6 - 10 = 84. A name that
    // fills it puts the dot at 3 + 84 + 4 = 91 from the left, ending at 97, just where the right
    // margin starts. A very narrow column gives 0 instead of a negative width.
    const int room = std::max(0, text.width() - 2 * margin - markerRoom);
    option->text = option->fontMetrics.elidedText(option->text, option->textElideMode, room);
    const int left = text.left() + margin + option->fontMetrics.horizontalAdvance(option->text) + markerSpacing;
    // In a row 20 high starting at 0 the centre is 9, so the dot's top is 9 - 3 + 1 = 7, leaving 7
    // pixels above and below.
    return {left, text.center().y() - markerSize / 2 + 1, markerSize, markerSize};
}

void FileTreeDelegate::paint(QPainter *painter, const QStyleOptionViewItem &viewOption, const QModelIndex &index) const
{
    if (!fileTreeRowHasDraft(index)) {
        QStyledItemDelegate::paint(painter, viewOption, index);
        return;
    }
    QStyleOptionViewItem option = viewOption;
    initStyleOption(&option, index);
    // The name is elided before it reaches the marker, which follows it.
    const QRect marker = placeMarker(&option);
    const QWidget *widget = option.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    // Drawn through the style directly, since the base class's paint would fill a new option from
    // the index and lose the elided name.
    style->drawControl(QStyle::CE_ItemViewItem, &option, painter, widget);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(secondaryTextColor(widget ? widget->palette() : option.palette));
    painter->drawEllipse(marker);
    painter->restore();
}

QSize FileTreeDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (fileTreeRowHasDraft(index))
        size.rwidth() += markerRoom;
    return size;
}

bool FileTreeDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                 const QModelIndex &index)
{
    if (event->type() == QEvent::ToolTip) {
        const QRect marker = markerRect(option, index);
        // The target is 3 pixels larger on each side, 12 by 12 in all. The null test must come
        // first: growing an empty rectangle would give a small one at the view's origin.
        if (!marker.isNull() && marker.adjusted(-3, -3, 3, 3).contains(event->pos())) {
            QToolTip::showText(event->globalPos(), fileTreeMarkerHelp(), view, marker.adjusted(-3, -3, 3, 3));
            return true;
        }
        QToolTip::hideText();
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace quorvel
