/*
 * Turns parsed Markdown blocks into a column of child widgets, one per block, and keeps the column
 * in step with later changes. `setBlocks` swaps single views where it can and otherwise falls back
 * to `rebuild`; a new tint or palette rebuilds too, since colours are written into formats and
 * icons when a view is made. Both paths get their widgets from `viewFor`, and Markdown text goes
 * through `textView`, which lists each view in `m_textViews` for later changes of selectability.
 * `m_blockViews` runs parallel to `m_blocks`, and `m_rebuilding` keeps a palette event from
 * starting a rebuild inside another.
 */
#include "Quorvel/MarkdownView/MarkdownText.h"

#include "Quorvel/MarkdownView/CodeBlock.h"
#include "Quorvel/MarkdownView/DividerLine.h"
#include "Quorvel/MarkdownView/FormattedTextView.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelShared/Markdown/MarkdownInline.h"

#include <QEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlockFormat>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvel {

namespace {

// A quote: its text stands 10 in from a 3-wide bar as tall as the text.
class MarkdownQuoteBar : public QWidget {
public:
    explicit MarkdownQuoteBar(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(QRect(0, 0, 3, height()), tertiaryColor(palette()));
    }
};

// A table's grid scrolls sideways and is exactly as tall as the grid (and the scroll bar,
// while there is one).
class MarkdownTableScroll : public QScrollArea {
public:
    explicit MarkdownTableScroll(QWidget *parent) : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        // The grid is stretched to a wider viewport but not squeezed below its minimum, so
        // scrolling starts once the cells no longer fit.
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        viewport()->setAutoFillBackground(false);
    }

    QSize sizeHint() const override
    {
        const QSize grid = widget() ? widget()->sizeHint() : QSize();
        const int bar = horizontalScrollBar()->isVisible() ? horizontalScrollBar()->sizeHint().height() : 0;
        return {grid.width(), grid.height() + bar};
    }
    // Zero width lets the column get narrower than the table; the height is not negotiable.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QScrollArea::resizeEvent(event);
        // A new width can bring or remove the scroll bar, which `sizeHint` counts into the height,
        // so the layout has to ask again.
        updateGeometry();
    }
    void paintEvent(QPaintEvent *event) override
    {
        // A scroll area's paint event is for its viewport, so the painter must open on that and
        // not on `this`.
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = quaternaryColor(palette());
        // Scales the colour's own transparency instead of replacing it: an alpha of 0.5 would
        // become 0.15.
        fill.setAlphaF(fill.alphaF() * 0.3f);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(viewport()->rect()), 6, 6);
        painter.fillPath(shape, fill);
        QScrollArea::paintEvent(event);
    }
};

void clearLayout(QLayout *layout)
{
    // `takeAt` hands over the item but deleting an item leaves its widget alive, hence two
    // deletes. A spacer has no widget, and deleting null does nothing.
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

} // namespace

MarkdownText::MarkdownText(QList<MarkdownBlock> blocks, Style style, bool allowsFileLinks, QWidget *parent)
    : QWidget(parent), m_blocks(std::move(blocks)), m_style(style), m_allowsFileLinks(allowsFileLinks),
      m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    // The reply style gets its gaps from `rebuild`, block by block; spacing here would be added on
    // top of them.
    m_column->setSpacing(style == Style::document ? 10 : 0);
    m_column->setAlignment(Qt::AlignTop);
    rebuild();
}

void MarkdownText::setBlocks(QList<MarkdownBlock> blocks)
{
    // Equal blocks leave the views as they are, and with them a selection the user has made.
    if (blocks == m_blocks)
        return;
    // A paragraph typed into is drawn again alone: the other blocks keep their views and
    // what the layout knows of their heights.
    if (replaceChangedBlocks(blocks)) {
        // Stored only now, because `replaceChangedBlocks` finds the changed blocks by comparing
        // with the old list.
        m_blocks = std::move(blocks);
        return;
    }
    m_blocks = std::move(blocks);
    rebuild();
}

bool MarkdownText::replaceChangedBlocks(const QList<MarkdownBlock> &blocks)
{
    // One index serves both block lists and the view list, so all three must be equally long. An
    // added or removed block therefore means a full rebuild.
    if (blocks.size() != m_blocks.size() || m_blockViews.size() != m_blocks.size())
        return false;
    // The gaps of the reply style follow the kinds of neighbouring blocks.
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        // A paragraph that became a heading would need 18 above it instead of 12, and spacers are
        // set only in `rebuild`. All kinds are checked before the first swap, so a false result
        // leaves the column untouched.
        if (blocks[i].value.index() != m_blocks[i].value.index())
            return false;
    }
    // A rebuild started by a palette event would delete the views this loop is walking through.
    m_rebuilding = true;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        if (blocks[i] == m_blocks[i])
            continue;
        QWidget *old = m_blockViews[i];
        // A paragraph's text view is the block view itself, while those of headings, quotes, list
        // items and tables sit inside it. They leave the list before `old` is deleted, or
        // `setSelectable` would call into dead widgets.
        m_textViews.removeIf([old](FormattedTextView *view) { return view == old || old->isAncestorOf(view); });
        QWidget *view = viewFor(blocks[i]);
        // `replaceWidget` gives back the old layout item, now the caller's to delete. The old
        // widget is not deleted with it.
        delete m_column->replaceWidget(old, view);
        delete old;
        m_blockViews[i] = view;
    }
    m_rebuilding = false;
    return true;
}

void MarkdownText::setSelectable(bool selectable)
{
    // Remembered as well as applied, since `textView` gives the same setting to views made later.
    m_selectable = selectable;
    for (FormattedTextView *view : std::as_const(m_textViews))
        view->setSelectable(selectable);
}

void MarkdownText::setTint(const QColor &tint)
{
    if (tint == m_tint)
        return;
    m_tint = tint;
    rebuild();
}

StyledText MarkdownText::inlineText(const QString &markdown, bool allowsFileLinks, const QFont &codeFont)
{
    StyledText styled;
    // Being static, this has no widget palette to ask. `textView` later replaces the link colour
    // with the accent.
    const QPalette palette = QGuiApplication::palette();
    QColor codeBackground = secondaryTextColor(palette);
    codeBackground.setAlphaF(0.15f);
    for (const MarkdownSpan &span : MarkdownInline::attributed(markdown, allowsFileLinks)) {
        QTextCharFormat format;
        if (span.code) {
            // `setFont` writes all font properties, so it has to come before bold, italic and
            // strikeout, which it would otherwise reset.
            format.setFont(codeFont);
            format.setBackground(codeBackground);
        }
        if (span.strong)
            format.setFontWeight(QFont::Bold);
        if (span.emphasis)
            format.setFontItalic(true);
        if (span.strikethrough)
            format.setFontStrikeOut(true);
        if (span.link) {
            format.setAnchor(true);
            format.setAnchorHref(span.link->toString(QUrl::FullyEncoded));
            format.setForeground(palette.color(QPalette::Link));
            format.setFontUnderline(true);
        }
        if (!format.isEmpty()) {
            QTextLayout::FormatRange range;
            // The start is taken before the span's text is appended: for the spans "a " and a bold
            // "b", the range starts at 2 with length 1.
            range.start = int(styled.text.size());
            range.length = int(span.text.size());
            range.format = format;
            styled.formats.append(range);
        }
        styled.text += span.text;
    }
    return styled;
}

QFont MarkdownText::textFont(Style style)
{
    return roleFont(style == Style::document ? FontRole::body : FontRole::callout);
}

QFont MarkdownText::codeFont(Style style)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // `pixelSize` is -1 for a font sized in points, so this relies on `roleFont` sizing its fonts
    // in pixels.
    font.setPixelSize(textFont(style).pixelSize());
    return font;
}

QFont MarkdownText::headingFont(int level, Style style)
{
    const auto bold = [](FontRole role) {
        QFont font = roleFont(role);
        font.setWeight(QFont::Bold);
        return font;
    };
    if (style == Style::document) {
        switch (level) {
        case 1: return bold(FontRole::title);
        case 2: return bold(FontRole::title2);
        case 3: return bold(FontRole::title3);
        default: return roleFont(FontRole::headline);
        }
    }
    // A smaller scale than in a document: level 1 here has the font a document gives to level 3.
    switch (level) {
    case 1: return bold(FontRole::title3);
    case 2: return roleFont(FontRole::headline);
    default: return bold(FontRole::subheadline);
    }
}

bool MarkdownText::headingHasDivider(int level, Style style)
{
    return style == Style::document && (level == 1 || level == 2);
}

// The order of the tests matters: a heading gets its 18 even after a list item. A paragraph, two
// list items and a heading get 0, 12, 6 and 18.
int MarkdownText::replyTopPadding(const MarkdownBlock *previous, const MarkdownBlock &block)
{
    if (!previous)
        return 0;
    if (block.as<MarkdownBlock::Heading>())
        return 18;
    if (block.as<MarkdownBlock::ListItem>() && previous->as<MarkdownBlock::ListItem>())
        return 6;
    return 12;
}

std::optional<bool> MarkdownText::taskIsDone(const QString &itemText)
{
    if (itemText.size() < 4)
        return std::nullopt;
    // Four whole characters: a mark that combines with the space makes it no task box.
    if (itemText.size() > 4) {
        // With exactly four units nothing follows the space that could combine with it, so only
        // longer texts are tested. In "[x] " followed by a combining accent, position 4 falls
        // inside a character and the item is no task.
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, itemText);
        graphemes.setPosition(4);
        if (!graphemes.isAtBoundary())
            return std::nullopt;
    }
    // Lower-casing lets "[X] " count as done too.
    const QString box = itemText.left(4).toLower();
    if (box == QLatin1String("[x] "))
        return true;
    if (box == QLatin1String("[ ] "))
        return false;
    return std::nullopt;
}

int MarkdownText::listIndentPadding(int indent)
{
    // Indent 2 gives 32; 4 and deeper all give 64, and a negative indent gives 0.
    return std::clamp(indent, 0, 4) * 16;
}

void MarkdownText::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && !m_rebuilding)
        rebuild();
}

QColor MarkdownText::accentColor() const
{
    return m_tint.isValid() ? m_tint : palette().color(QPalette::Highlight);
}

void MarkdownText::rebuild()
{
    m_rebuilding = true;
    // Both lists are emptied along with the layout, as the widgets they point to are deleted
    // there.
    m_textViews.clear();
    m_blockViews.clear();
    clearLayout(m_column);
    const MarkdownBlock *previous = nullptr;
    for (const MarkdownBlock &block : std::as_const(m_blocks)) {
        if (m_style == Style::reply) {
            if (const int padding = replyTopPadding(previous, block); padding > 0)
                m_column->addSpacing(padding);
        }
        m_blockViews.append(viewFor(block));
        m_column->addWidget(m_blockViews.last());
        // Points into `m_blocks`, which must not change while this loop runs.
        previous = &block;
    }
    m_rebuilding = false;
}

QWidget *MarkdownText::viewFor(const MarkdownBlock &block)
{
    const QFont font = textFont(m_style);
    if (const auto *paragraph = block.as<MarkdownBlock::Paragraph>())
        return textView(paragraph->text, font);
    if (const auto *heading = block.as<MarkdownBlock::Heading>()) {
        auto *stack = new QWidget(this);
        auto *layout = new QVBoxLayout(stack);
        layout->setContentsMargins(0, m_style == Style::document ? 8 : 2, 0, 0);
        layout->setSpacing(4);
        // `textView` parents its view to this widget; adding it to the layout moves it under
        // `stack`. Deleting the block's view then deletes the text view too, and `isAncestorOf`
        // finds it.
        layout->addWidget(textView(heading->text, headingFont(heading->level, m_style)));
        if (headingHasDivider(heading->level, m_style))
            layout->addWidget(new DividerLine(stack));
        return stack;
    }
    if (const auto *item = block.as<MarkdownBlock::ListItem>())
        return listItemView(*item);
    // A code block is not in `m_textViews`, so `setSelectable` does not reach it.
    if (const auto *code = block.as<MarkdownBlock::Code>())
        return new CodeBlock(code->text, CodeLanguage::plain, this);
    if (const auto *table = block.as<MarkdownBlock::Table>())
        return tableView(*table);
    if (const auto *quote = block.as<MarkdownBlock::Quote>()) {
        auto *bar = new MarkdownQuoteBar(this);
        auto *layout = new QVBoxLayout(bar);
        // The 10 counts from the widget's edge, so 7 stay free beside the 3-wide bar.
        layout->setContentsMargins(10, 0, 0, 0);
        layout->addWidget(textView(quote->text, font, secondaryTextColor(palette())));
        return bar;
    }
    // Any kind not matched above is drawn as a line.
    return new DividerLine(this);
}

FormattedTextView *MarkdownText::textView(const QString &markdown, const QFont &font, const QColor &color)
{
    auto *view = new FormattedTextView(this);
    view->setFont(font);
    view->setSelectable(m_selectable);
    StyledText styled = inlineText(markdown, m_allowsFileLinks, codeFont(m_style));
    // Lines of one block break inside one paragraph, as lines of a label do.
    styled.text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const QColor accent = accentColor();
    for (QTextLayout::FormatRange &range : styled.formats) {
        if (range.format.isAnchor())
            range.format.setForeground(accent);
    }
    QTextCursor cursor(view->document());
    if (m_style == Style::reply) {
        QTextBlockFormat spacing;
        spacing.setLineHeight(4, QTextBlockFormat::LineDistanceHeight);
        // Set while the document is still empty, so that the text inserted below takes on this
        // line spacing.
        cursor.setBlockFormat(spacing);
    }
    QTextCharFormat base;
    base.setFont(font);
    if (color.isValid())
        base.setForeground(color);
    // The base goes in first and the ranges are merged over it, so a link in a quote keeps the
    // accent over the quote's secondary colour.
    styled.insert(cursor, base);
    connect(view, &FormattedTextView::linkActivated, this, &MarkdownText::linkActivated);
    m_textViews.append(view);
    return view;
}

QWidget *MarkdownText::listItemView(const MarkdownBlock::ListItem &item)
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(listIndentPadding(item.indent), 0, 0, 0);
    layout->setSpacing(6);
    const QFont font = textFont(m_style);
    // Tests whether there is an answer, not what it is: an open task holds `false` and still takes
    // this branch.
    if (const std::optional<bool> done = taskIsDone(item.text)) {
        auto *box = new QLabel(row);
        // As tall as a line of text, so the box matches the first line beside it.
        const int side = QFontMetrics(font).height();
        const QIcon icon = symbolIcon(*done ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square"),
                                      *done ? accentColor() : secondaryTextColor(palette()));
        // Without an icon for the symbol, a character stands in for the box.
        if (icon.isNull()) {
            box->setFont(font);
            box->setText(*done ? QStringLiteral("☑") : QStringLiteral("☐"));
        } else {
            box->setPixmap(icon.pixmap(side, side));
        }
        box->setAccessibleName(*done ? QStringLiteral("Done") : QStringLiteral("Not done"));
        layout->addWidget(box, 0, Qt::AlignTop);
        // Drops the four units `taskIsDone` matched: "[x] Buy milk" shows "Buy milk". The item's
        // marker is not shown for a task.
        layout->addWidget(textView(item.text.mid(4), font, *done ? secondaryTextColor(palette()) : QColor()), 1);
        return row;
    }
    QLabel *marker = plainLabel(item.marker, row);
    marker->setFont(font);
    makeSecondary(marker);
    // Aligned to the top, the marker stays beside the first line when the text wraps.
    layout->addWidget(marker, 0, Qt::AlignTop);
    layout->addWidget(textView(item.text, font), 1);
    return row;
}

QWidget *MarkdownText::tableView(const MarkdownBlock::Table &table)
{
    auto *scroll = new MarkdownTableScroll(this);
    auto *grid = new QWidget(scroll);
    grid->setAutoFillBackground(false);
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setHorizontalSpacing(14);
    layout->setVerticalSpacing(6);
    // Rows may be longer than the header: with 2 header cells and a row of 3, the grid has 3
    // columns. Shorter rows leave their last places empty.
    qsizetype columns = table.header.size();
    for (const QStringList &row : table.rows)
        columns = std::max(columns, row.size());
    const auto addCell = [&](const QString &text, int row, int column, bool header) {
        QFont font = textFont(m_style);
        if (header)
            font.setWeight(QFont::DemiBold);
        FormattedTextView *cell = textView(text, font);
        // Unwrapped cells ask for the width of their longest line, which is what makes a wide
        // table scroll.
        cell->setWraps(false);
        layout->addWidget(cell, row, column, Qt::AlignLeft | Qt::AlignTop);
    };
    for (int column = 0; column < table.header.size(); ++column)
        addCell(table.header[column], 0, column, true);
    // Spans all columns in row 1; the lower bound of 1 keeps the span valid for a table without
    // cells.
    layout->addWidget(new DividerLine(grid), 1, 0, 1, int(std::max<qsizetype>(columns, 1)));
    for (int row = 0; row < table.rows.size(); ++row) {
        for (int column = 0; column < table.rows[row].size(); ++column)
            addCell(table.rows[row][column], row + 2, column, false);
    }
    // The index is one past the last cell: with 3 columns, the empty column 3 takes up spare width
    // and the cells stay packed to the left.
    layout->setColumnStretch(int(columns), 1);
    // The scroll area takes ownership of the grid, whose layout has to be in place before this
    // call.
    scroll->setWidget(grid);
    return scroll;
}

} // namespace quorvel
