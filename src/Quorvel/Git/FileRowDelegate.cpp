/*
 * Measures and paints the rows of a ChangedFilesModel, choosing font, height and layout by each
 * row's kind. Both methods take their fonts from the same helpers and the option's font, so the
 * heights that sizeHint() reserves fit what paint() draws. A file row is laid out from both ends:
 * the letter moves the left edge in, the chevron the right one, and name and folder share what is
 * left.
 */
#include "Quorvel/Git/FileRowDelegate.h"

#include "Quorvel/Git/ChangedFilesModel.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPainter>

#include <algorithm>

namespace quorvel {
namespace {

// Keeps the caption size but takes the system's fixed-width families, so that the letters are
// equally wide from row to row.
QFont fileRowDelegateLetterFont(const QFont &base)
{
    QFont font = roleFont(FontRole::caption, base);
    font.setFamilies(QFontDatabase::systemFont(QFontDatabase::FixedFont).families());
    font.setStyleHint(QFont::Monospace);
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont fileRowDelegateHeaderFont(const QFont &base)
{
    QFont font = roleFont(FontRole::caption, base);
    font.setWeight(QFont::DemiBold);
    return font;
}

constexpr int fileRowDelegateVerticalPadding = 4;

} // namespace

// Uses the whole widget's width when there is a widget, because the message's height depends on
// the width it wraps in. Without a messageHeight function the message row gets one line of text. A
// file row in a font 16 high comes to 16 + 2 * 4 = 24.
QSize FileRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto kind = ChangedFilesModel::Kind(index.data(ChangedFilesModel::KindRole).toInt());
    const int width = option.widget ? option.widget->width() : option.rect.width();
    switch (kind) {
    case ChangedFilesModel::Kind::message:
        return {width, messageHeight ? messageHeight(width) : option.fontMetrics.height()};
    case ChangedFilesModel::Kind::header:
        // paint() leaves out the top 6 of these 10 and centres the text in the rest, which puts 8
        // above it and 2 below and sets the header closer to its own rows.
        return {width, QFontMetrics(fileRowDelegateHeaderFont(option.font)).height() + 10};
    case ChangedFilesModel::Kind::truncated:
        return {width,
            QFontMetrics(roleFont(FontRole::caption, option.font)).height() + 2 * fileRowDelegateVerticalPadding};
    default:
        return {width, option.fontMetrics.height() + 2 * fileRowDelegateVerticalPadding};
    }
}

// Paints nothing for the message row. The other kinds leave the switch by break and not by return,
// so that the painter's saved state is restored on each path.
void FileRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &viewOption, const QModelIndex &index) const
{
    const auto kind = ChangedFilesModel::Kind(index.data(ChangedFilesModel::KindRole).toInt());
    if (kind == ChangedFilesModel::Kind::message)
        return;
    // A copy, because initStyleOption() fills in the text and state for this index and the option
    // passed in is const.
    QStyleOptionViewItem option = viewOption;
    initStyleOption(&option, index);
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    const QPalette &palette = option.palette;
    const QRect area = option.rect.adjusted(horizontalMargin, 0, -horizontalMargin, 0);

    painter->save();
    switch (kind) {
    case ChangedFilesModel::Kind::header: {
        const QFont font = fileRowDelegateHeaderFont(option.font);
        painter->setFont(font);
        painter->setPen(secondaryTextColor(palette));
        const QRect text = area.adjusted(0, 6, 0, 0);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            QFontMetrics(font).elidedText(lineBreaksAsSpaces(option.text), Qt::ElideRight, text.width()));
        break;
    }
    case ChangedFilesModel::Kind::empty:
    case ChangedFilesModel::Kind::truncated: {
        const QFont font
            = kind == ChangedFilesModel::Kind::truncated ? roleFont(FontRole::caption, option.font) : option.font;
        painter->setFont(font);
        painter->setPen(secondaryTextColor(palette));
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            QFontMetrics(font).elidedText(option.text, Qt::ElideRight, area.width()));
        break;
    }
    case ChangedFilesModel::Kind::diff:
    case ChangedFilesModel::Kind::newFile: {
        const auto *model = qobject_cast<const ChangedFilesModel *>(index.model());
        const FileRow *row = model ? model->fileRow(index.row()) : nullptr;
        // A model of another type or a row without a file draws nothing, not even a background.
        if (!row)
            break;
        // The selection and hover backgrounds as the style draws them, without the text.
        QStyleOptionViewItem background = option;
        background.text.clear();
        background.icon = QIcon();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);
        const bool selected = option.state & QStyle::State_Selected;
        const QColor text = selected ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text);
        const QColor secondary = selected ? text : secondaryTextColor(palette);

        int left = area.left();
        const QFont letterFont = fileRowDelegateLetterFont(option.font);
        painter->setFont(letterFont);
        // The letter keeps its tint on a selected row too; only the name and the folder change to
        // the highlighted text colour.
        painter->setPen(row->tintColor(palette));
        painter->drawText(QRect(left, area.top(), letterColumn, area.height()), Qt::AlignCenter, row->letter);
        left += letterColumn + 6;

        int right = area.right();
        if (row->showsChevron) {
            const int size = QFontMetrics(roleFont(FontRole::caption, option.font)).height();
            // QRect::right() is the last pixel inside the rectangle, hence the + 1. With right at
            // 199 and a size of 12 the chevron covers 188 to 199, and the text then has to end by
            // 184.
            const QRect chevron(right - size + 1, area.center().y() - size / 2, size, size);
            symbolIcon(QStringLiteral("chevron.right"), tertiaryColor(palette)).paint(painter, chevron);
            right = chevron.left() - 4;
        }

        // Never negative, even when the row is narrower than its letter and chevron.
        const int room = std::max(0, right - left);
        // Cut in the middle, so that both the start of the name and its extension stay readable.
        const QString name = option.fontMetrics.elidedText(lineBreaksAsSpaces(row->name()), Qt::ElideMiddle, room);
        painter->setFont(option.font);
        painter->setPen(text);
        painter->drawText(
            QRect(left, area.top(), room, area.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
        // Moves on by the width of the name as drawn, so the folder follows right after it and
        // gets only the room the name left over.
        left += option.fontMetrics.horizontalAdvance(name) + 6;

        const QString folder = row->folder();
        // The folder is dropped when no room remains after the 4 pixels kept free at its end. With
        // left at 100 and right at 184 it gets 80. It is cut on the left, which keeps the part
        // nearest the file.
        if (!folder.isEmpty() && right - left > 4) {
            const QFont caption = roleFont(FontRole::caption, option.font);
            const QFontMetrics metrics(caption);
            painter->setFont(caption);
            painter->setPen(secondary);
            painter->drawText(QRect(left, area.top(), right - left - 4, area.height()),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                metrics.elidedText(lineBreaksAsSpaces(folder), Qt::ElideLeft, right - left - 4));
        }
        break;
    }
    case ChangedFilesModel::Kind::message:
        break;
    }
    painter->restore();
}

} // namespace quorvel
