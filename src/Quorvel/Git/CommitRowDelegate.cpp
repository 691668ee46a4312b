/*
 * Paints the rows of the commit list: graph cell on the left, then the badges and subject above
 * the hash, author and age. Three things are kept between paints: the fonts with the heights
 * measured from them, the rendered graph cells, and the laid-out texts. The model's serial is part
 * of both cache keys, so new content never meets old pictures or texts. Painting and tool tips
 * compute the text's left edge and the badge layout in the same way, which keeps the tips over the
 * badges they describe.
 */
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
#include <QStaticText>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <memory>

namespace quorvel {
namespace {

// The lanes a row's graph cell takes: those its own lines and dot use. A history whose one
// busy stretch needs many lanes leaves the rest of its rows their room for text.
int commitRowLanes(const GitGraphRow &graph)
{
    return std::max(graph.width(), 1);
}

// Where the text of a row starts: right of its graph cell when the entry has a graph row.
qreal commitRowTextLeft(const QRect &row, const GitGraphRow *graph, qreal laneWidth)
{
    if (!graph)
        return row.left() + CommitRowDelegate::leftInset;
    // QRectF's right edge is x plus width, so nothing is added as for QRect.
    return CommitRowDelegate::graphRect(row, commitRowLanes(*graph), laneWidth).right()
        + CommitRowDelegate::itemSpacing;
}

} // namespace

CommitRowDelegate::CommitRowDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

// Keeps the fonts of one base font. The reference leads to the member, so a later call with
// another base changes what it shows.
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
    // Only the families are replaced, so the hash keeps the caption's size.
    fonts.mono.setFamilies(QFontDatabase::systemFont(QFontDatabase::FixedFont).families());
    fonts.mono.setStyleHint(QFont::Monospace);
    // A sample badge is measured so that the first line has room for badges in every row, and rows
    // with and without them are equally high.
    const qreal badge = RefBadge::size(GitRef {QStringLiteral("main"), GitRef::Kind::head}, base).height();
    fonts.line1 = std::max(QFontMetrics(base).height(), int(std::ceil(badge)));
    fonts.captionHeight = QFontMetrics(fonts.caption).height();
    fonts.baseHeight = QFontMetrics(base).height();
    fonts.monoHeight = QFontMetrics(fonts.mono).height();
    fonts.height = verticalPadding + fonts.line1 + lineSpacing + fonts.captionHeight + verticalPadding;
    m_fonts = fonts;
    m_hasFonts = true;
    // The key of the laid-out texts does not name the font, so texts made with the old one have to
    // go.
    m_texts.clear();
    return m_fonts;
}

void CommitRowDelegate::paintGraph(QPainter &painter, const QRectF &cell, const CommitListModel &model, int row,
    const GitGraphRow &graph, int dot, const QPalette &palette) const
{
    const qreal pixelRatio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    // Everything the picture is looked up by: content, row, cell size, pixel ratio, and whether
    // the palette is dark. The width counts in 64ths, so 42.5 becomes 2720 and small changes of
    // lane width get their own picture.
    const GraphKey key {model.serial(), row, int(std::ceil(cell.width() * 64)), int(std::ceil(cell.height())),
        pixelRatio, isDark(palette)};
    QImage *image = m_graphs.object(key);
    if (!image) {
        // Rounded up so that a fractional edge is not cut off: a cell of 42 by 41 at ratio 1.5
        // takes 63 by 62 pixels.
        const QSize pixels(int(std::ceil(cell.width() * pixelRatio)), int(std::ceil(cell.height() * pixelRatio)));
        if (pixels.isEmpty())
            return;
        image = new QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        // Set before a painter opens on the image, so that the painting below can use the cell's
        // logical coordinates at any ratio.
        image->setDevicePixelRatio(pixelRatio);
        // A new QImage holds undefined pixels; transparent ones also let the row's background show
        // through.
        image->fill(Qt::transparent);
        QPainter picture(image);
        CommitGraphCell::paint(
            picture, QRectF(QPointF(0, 0), cell.size()), graph, CommitGraphCell::Dot(dot), model.laneWidth(), palette);
        // The painter has to let go of the image before the cache takes it, since the cache may
        // delete it at once.
        picture.end();
        const qsizetype bytes = image->sizeInBytes();
        // The cache owns the image from here on. When it refuses one it has already deleted it, so
        // the fallback paints the row again and does not touch the image.
        if (!m_graphs.insert(key, image, bytes)) // too large to keep: drawn straight
            return CommitGraphCell::paint(painter, cell, graph, CommitGraphCell::Dot(dot), model.laneWidth(), palette);
    }
    painter.drawImage(cell.topLeft(), *image);
}

void CommitRowDelegate::refreshClock() const
{
    // Rows painted within 250 ms of the last reading share one time and zone, which saves reading
    // them for each row. The first call finds the timer not started and reads both.
    if (m_clockAge.isValid() && m_clockAge.elapsed() < 250)
        return;
    m_now = clock ? clock() : QDateTime::currentDateTimeUtc();
    m_zone = zone ? *zone : userTimeZone();
    m_clockAge.start();
}

int CommitRowDelegate::rowHeight(const QFont &font)
{
    // The temporary delegate lives until the end of the statement, long enough for the height to
    // be copied out.
    return CommitRowDelegate().fonts(font).height;
}

QRectF CommitRowDelegate::graphRect(const QRect &row, int lanes, qreal laneWidth)
{
    return QRectF(row.left() + leftInset, row.top(), lanes * laneWidth, row.height());
}

QSize CommitRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // The height depends on the font alone, so the index is not needed.
    const int width = option.widget ? option.widget->width() : option.rect.width();
    return {width, fonts(option.font).height};
}

void CommitRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The cast fails for any other model, a proxy included, and the row stays unpainted.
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
        // The more row looks like a link, so its background shows neither selection nor focus.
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
    const qreal laneWidth = model->laneWidth();
    if (graph) {
        const CommitGraphCell::Dot dot = kind == CommitListModel::Kind::uncommitted ? CommitGraphCell::Dot::uncommitted
            : model->commit(row)->isMerge()                                         ? CommitGraphCell::Dot::merge
                                                                                    : CommitGraphCell::Dot::commit;
        paintGraph(
            *painter, graphRect(rect, commitRowLanes(*graph), laneWidth), *model, row, *graph, int(dot), palette);
    }

    // QRect's right edge is left plus width minus 1, hence the 1 added here.
    const qreal right = rect.right() + 1 - rightInset;
    qreal left = commitRowTextLeft(rect, graph, laneWidth);
    const qreal line1Top = rect.top() + verticalPadding;
    const qreal line2Top = line1Top + font.line1 + lineSpacing;
    // In a row narrower than its graph, left passes right: 150 against 120 would give a width of
    // -30, which is held at 0.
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

    // The other two kinds have returned by now, so the row has a commit.
    const GitCommit &commit = *model->commit(row);
    qreal subjectLeft = left;
    if (!commit.refs.isEmpty()) {
        const RefBadges::Layout badges = RefBadges::layout(commit.refs, maxBadges, line1, font.base, badgeSpacing);
        if (!badges.isEmpty()) {
            // The badges do not shrink: a narrow row cuts them at its edge.
            painter->save();
            // This replaces the row's clip, so the line is first intersected with the row; the
            // restore below brings the old clip back.
            painter->setClipRect(line1.intersected(QRectF(rect)));
            if (selected) {
                // Tints fade into the selection colour: on a selected row the badges stand
                // on the list's own background.
                painter->setRenderHint(QPainter::Antialiasing);
                painter->setPen(Qt::NoPen);
                painter->setBrush(palette.color(QPalette::Base));
                for (const RefBadges::Badge &badge : badges.badges)
                    painter->drawRoundedRect(badge.rect, badge.rect.height() / 2, badge.rect.height() / 2);
            }
            RefBadges::paint(*painter, badges, palette, font.base);
            painter->restore();
            subjectLeft += badges.width + badgeSpacing;
        }
    }
    refreshClock();
    const QString age = commit.date.isValid()
        ? relativeDate(commit.date, m_now, m_zone, locale.isEmpty() ? nullptr : locale.constData())
        : QString();
    // The age is left out of the key and compared on its own. When it changes, the new layout
    // replaces the old one under the same key instead of piling up beside it.
    const TextKey key {model->serial(), row, rect.width(), qRound((subjectLeft - rect.left()) * 64)};
    RowTexts *texts = m_texts.object(key);
    if (!texts || texts->age != age) {
        // The row's texts laid out once, while its entry, width and age stay the same.
        auto made = std::make_unique<RowTexts>();
        made->age = age;
        const QFontMetrics metrics(font.base);
        const QFontMetrics monoMetrics(font.mono);
        const QFontMetrics captionMetrics(font.caption);
        // Plain text keeps a subject that contains tags from being read as rich text. Preparing
        // with the font used for drawing does the layout now rather than at the first draw.
        auto plain = [](QStaticText &text, const QString &content, const QFont &font) {
            text.setTextFormat(Qt::PlainText);
            text.setText(content);
            text.prepare(QTransform(), font);
        };
        // With 4 pixels or less the subject stays empty and is skipped when drawing.
        if (right - subjectLeft > 4) {
            plain(made->subject,
                metrics.elidedText(lineBreaksAsSpaces(commit.subject), Qt::ElideRight, int(right - subjectLeft)),
                font.base);
        }
        const QString hash = commit.shortHash();
        plain(made->hash, hash, font.mono);
        made->authorLeft = left + monoMetrics.horizontalAdvance(hash) + itemSpacing;
        // The age is set against the right edge but never over the hash. With authorLeft 120 and
        // an age 70 wide, a right edge of 400 puts it at 330 and leaves the author 206. A right
        // edge of 150 keeps it at 120, where the author gets no room and the clip cuts the age.
        made->ageLeft = std::max(made->authorLeft, right - captionMetrics.horizontalAdvance(age));
        const qreal authorRoom = made->ageLeft - 4 - made->authorLeft;
        if (authorRoom > 4) {
            plain(made->author,
                captionMetrics.elidedText(lineBreaksAsSpaces(commit.author), Qt::ElideRight, int(authorRoom)),
                font.caption);
        }
        plain(made->ageText, age, font.caption);
        // Taken before the release, since the cache owns the texts afterwards. If it refuses them
        // they are already deleted and the pointer must not be used.
        texts = made.get();
        if (!m_texts.insert(key, made.release()))
            return painter->restore();
    }

    // Static text is placed by its top left corner, not its baseline, so a font 16 high in a line
    // of 20 starts 2 lower.
    const qreal line1Text = line1.top() + (line1.height() - font.baseHeight) / 2;
    painter->setPen(textColor);
    if (!texts->subject.text().isEmpty()) {
        painter->setFont(font.base);
        painter->drawStaticText(QPointF(subjectLeft, line1Text), texts->subject);
    }
    painter->setPen(secondary);
    painter->setFont(font.mono);
    painter->drawStaticText(QPointF(left, line2.top() + (line2.height() - font.monoHeight) / 2), texts->hash);
    painter->setFont(font.caption);
    // Narrows the row's clip instead of replacing it, so an age wider than its room ends at the
    // right inset.
    painter->setClipRect(
        QRectF(left, line2.top(), std::max<qreal>(0, right - left), line2.height()), Qt::IntersectClip);
    if (!texts->author.text().isEmpty())
        painter->drawStaticText(QPointF(texts->authorLeft, line2.top()), texts->author);
    if (!age.isEmpty() && right - texts->ageLeft > 0)
        painter->drawStaticText(QPointF(texts->ageLeft, line2.top()), texts->ageText);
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
                = commitRowTextLeft(option.rect, model->graphRow(index.row()), model->laneWidth());
            const qreal right = option.rect.right() + 1 - rightInset;
            const QRectF line1(left, option.rect.top() + verticalPadding, std::max<qreal>(0, right - left), font.line1);
            // Takes the same arguments as in paint, or the tips would answer beside the badges.
            const RefBadges::Layout badges = RefBadges::layout(commit.refs, maxBadges, line1, font.base, badgeSpacing);
            const QString tip = RefBadges::toolTipAt(badges, event->pos());
            if (!tip.isEmpty()) {
                QToolTip::showText(event->globalPos(), tip, view);
                return true;
            }
        }
    }
    // Away from the badges the base class shows the model's tool tip, the full subject.
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace quorvel
