#include "Quorvel/Git/CommitRowDelegate.h"

#include "Quorvel/Git/CommitGraphCell.h"
#include "Quorvel/Git/CommitListModel.h"
#include "Quorvel/Git/RefBadges.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/Text/Formatting.h"
#include "QuorvelShared/Foundation/LocalTime.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontDatabase>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace quorvel {
namespace {

// Where the text of a row starts: right of the graph column when the entry has a graph row.
qreal commitRowTextLeft(const QRect &row, const GitGraphRow *graph, int lanes, qreal laneWidth)
{
    if (!graph)
        return row.left() + CommitRowDelegate::leftInset;
    return CommitRowDelegate::graphRect(row, lanes, laneWidth).right() + CommitRowDelegate::itemSpacing;
}

} // namespace

CommitRowDelegate::CommitRowDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

const CommitRowDelegate::Fonts &CommitRowDelegate::fonts(const QFont &base) const
{
    if (m_hasFonts && m_fonts.base == base)
        return m_fonts;
    Fonts fonts;
    fonts.base = base;
    fonts.italic = base;
    fonts.italic.setItalic(true);
    fonts.caption = roleFont(FontRole::caption, base);
    fonts.mono = fonts.caption;
    fonts.mono.setFamilies(QFontDatabase::systemFont(QFontDatabase::FixedFont).families());
    fonts.mono.setStyleHint(QFont::Monospace);
    const qreal badge = RefBadge::size(GitRef {QStringLiteral("main"), GitRef::Kind::head}, base).height();
    fonts.line1 = std::max(QFontMetrics(base).height(), int(std::ceil(badge)));
    fonts.captionHeight = QFontMetrics(fonts.caption).height();
    fonts.height = verticalPadding + fonts.line1 + lineSpacing + fonts.captionHeight + verticalPadding;
    m_fonts = fonts;
    m_hasFonts = true;
    return m_fonts;
}

void CommitRowDelegate::paintGraph(QPainter &painter, const QRectF &cell, const CommitListModel &model, int row,
    const GitGraphRow &graph, int dot, const QPalette &palette) const
{
    const qreal pixelRatio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    const GraphKey key {model.serial(), row, int(std::ceil(cell.width() * 64)), int(std::ceil(cell.height())),
        pixelRatio, isDark(palette)};
    QImage *image = m_graphs.object(key);
    if (!image) {
        const QSize pixels(int(std::ceil(cell.width() * pixelRatio)), int(std::ceil(cell.height() * pixelRatio)));
        if (pixels.isEmpty())
            return;
        image = new QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        image->setDevicePixelRatio(pixelRatio);
        image->fill(Qt::transparent);
        QPainter picture(image);
        CommitGraphCell::paint(
            picture, QRectF(QPointF(0, 0), cell.size()), graph, CommitGraphCell::Dot(dot), model.laneWidth(), palette);
        picture.end();
        const qsizetype bytes = image->sizeInBytes();
        if (!m_graphs.insert(key, image, bytes)) // too large to keep: drawn straight
            return CommitGraphCell::paint(painter, cell, graph, CommitGraphCell::Dot(dot), model.laneWidth(), palette);
    }
    painter.drawImage(cell.topLeft(), *image);
}

void CommitRowDelegate::refreshClock() const
{
    if (m_clockAge.isValid() && m_clockAge.elapsed() < 250)
        return;
    m_now = clock ? clock() : QDateTime::currentDateTimeUtc();
    m_zone = zone ? *zone : userTimeZone();
    m_clockAge.start();
}

int CommitRowDelegate::rowHeight(const QFont &font)
{
    return CommitRowDelegate().fonts(font).height;
}

QRectF CommitRowDelegate::graphRect(const QRect &row, int lanes, qreal laneWidth)
{
    return QRectF(row.left() + leftInset, row.top(), lanes * laneWidth, row.height());
}

QSize CommitRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    const int width = option.widget ? option.widget->width() : option.rect.width();
    return {width, fonts(option.font).height};
}

void CommitRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const CommitListModel *>(index.model());
    if (!model)
        return;
    const Fonts &font = fonts(option.font);
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    const QPalette &palette = option.palette;
    const QRect rect = option.rect;
    const int row = index.row();
    const CommitListModel::Kind kind = model->kind(row);

    painter->save();
    painter->setClipRect(rect);
    if (kind == CommitListModel::Kind::more) {
        QStyleOptionViewItem background = option;
        background.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);
        QFont link = font.base;
        if (option.state & QStyle::State_MouseOver)
            link.setUnderline(true);
        painter->setFont(link);
        painter->setPen(palette.color(QPalette::Link));
        painter->drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, CommitListModel::moreTitle());
        painter->restore();
        return;
    }

    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);
    const bool selected = option.state & QStyle::State_Selected;
    const QColor textColor = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    const QColor secondary = selected ? textColor : secondaryTextColor(palette);

    const GitGraphRow *graph = model->graphRow(row);
    const int lanes = model->lanes();
    const qreal laneWidth = model->laneWidth();
    if (graph) {
        const CommitGraphCell::Dot dot = kind == CommitListModel::Kind::uncommitted ? CommitGraphCell::Dot::uncommitted
            : model->commit(row)->isMerge()                                         ? CommitGraphCell::Dot::merge
                                                                                    : CommitGraphCell::Dot::commit;
        paintGraph(*painter, graphRect(rect, lanes, laneWidth), *model, row, *graph, int(dot), palette);
    }

    const qreal right = rect.right() + 1 - rightInset;
    qreal left = commitRowTextLeft(rect, graph, lanes, laneWidth);
    const qreal line1Top = rect.top() + verticalPadding;
    const qreal line2Top = line1Top + font.line1 + lineSpacing;
    const QRectF line1(left, line1Top, std::max<qreal>(0, right - left), font.line1);
    const QRectF line2(left, line2Top, std::max<qreal>(0, right - left), font.captionHeight);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;

    if (kind == CommitListModel::Kind::uncommitted) {
        painter->setFont(font.italic);
        painter->setPen(textColor);
        painter->drawText(line1, flags,
            QFontMetrics(font.italic)
                .elidedText(QStringLiteral("Uncommitted changes"), Qt::ElideRight, int(line1.width())));
        painter->setFont(font.caption);
        painter->setPen(secondary);
        painter->drawText(line2, flags,
            QFontMetrics(font.caption).elidedText(model->changesSummary(), Qt::ElideRight, int(line2.width())));
        painter->restore();
        return;
    }

    const GitCommit &commit = *model->commit(row);
    qreal subjectLeft = left;
    if (!commit.refs.isEmpty()) {
        const RefBadges::Layout badges = RefBadges::layout(commit.refs, maxBadges, line1, font.base, badgeSpacing);
        if (!badges.isEmpty()) {
            // The badges do not shrink: a narrow row cuts them at its edge.
            painter->save();
            painter->setClipRect(line1.intersected(QRectF(rect)));
            RefBadges::paint(*painter, badges, palette, font.base);
            painter->restore();
            subjectLeft += badges.width + badgeSpacing;
        }
    }
    if (right - subjectLeft > 4) {
        painter->setFont(font.base);
        painter->setPen(textColor);
        const QFontMetrics metrics(font.base);
        painter->drawText(QRectF(subjectLeft, line1.top(), right - subjectLeft, line1.height()), flags,
            metrics.elidedText(lineBreaksAsSpaces(commit.subject), Qt::ElideRight, int(right - subjectLeft)));
    }

    painter->setPen(secondary);
    const QFontMetrics monoMetrics(font.mono);
    const QString hash = commit.shortHash();
    painter->setFont(font.mono);
    painter->drawText(QRectF(left, line2.top(), std::max<qreal>(0, right - left), line2.height()), flags, hash);
    qreal x = left + monoMetrics.horizontalAdvance(hash) + itemSpacing;

    const QFontMetrics captionMetrics(font.caption);
    painter->setFont(font.caption);
    refreshClock();
    const QString age = commit.date.isValid()
        ? relativeDate(commit.date, m_now, m_zone, locale.isEmpty() ? nullptr : locale.constData())
        : QString();
    const int ageWidth = captionMetrics.horizontalAdvance(age);
    const qreal ageLeft = std::max(x, right - ageWidth);
    const qreal authorRoom = ageLeft - 4 - x;
    if (authorRoom > 4) {
        painter->drawText(QRectF(x, line2.top(), authorRoom, line2.height()), flags,
            captionMetrics.elidedText(lineBreaksAsSpaces(commit.author), Qt::ElideRight, int(authorRoom)));
    }
    if (!age.isEmpty() && right - ageLeft > 0)
        painter->drawText(QRectF(ageLeft, line2.top(), right - ageLeft, line2.height()), flags, age);
    painter->restore();
}

bool CommitRowDelegate::helpEvent(
    QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const auto *model = qobject_cast<const CommitListModel *>(index.model());
    if (event && event->type() == QEvent::ToolTip && model
        && model->kind(index.row()) == CommitListModel::Kind::commit) {
        const GitCommit &commit = *model->commit(index.row());
        if (!commit.refs.isEmpty()) {
            const Fonts &font = fonts(option.font);
            const qreal left
                = commitRowTextLeft(option.rect, model->graphRow(index.row()), model->lanes(), model->laneWidth());
            const qreal right = option.rect.right() + 1 - rightInset;
            const QRectF line1(left, option.rect.top() + verticalPadding, std::max<qreal>(0, right - left), font.line1);
            const RefBadges::Layout badges = RefBadges::layout(commit.refs, maxBadges, line1, font.base, badgeSpacing);
            const QString tip = RefBadges::toolTipAt(badges, event->pos());
            if (!tip.isEmpty()) {
                QToolTip::showText(event->globalPos(), tip, view);
                return true;
            }
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace quorvel
