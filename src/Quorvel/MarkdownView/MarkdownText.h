#pragma once

#include "Quorvel/MarkdownView/StyledText.h"
#include "QuorvelShared/Markdown/MarkdownBlock.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace quorvel {

class FormattedTextView;

// Parsed Markdown blocks drawn as native text, one view per block in a column: compact in
// the `reply` style (chat answers), roomier in the `document` style (a Markdown file's
// preview). Text goes in through text cursors and formats, never as HTML, so markup in the
// text shows as written and nothing is ever loaded. Links are active only where the
// Markdown rules keep them (relative ones only with `allowsFileLinks`), and a click on one
// only raises `linkActivated`: the surrounding page decides what opens. GUI thread.
class MarkdownText : public QWidget {
    Q_OBJECT
public:
    enum class Style { reply, document };

    MarkdownText(QList<MarkdownBlock> blocks, Style style, bool allowsFileLinks, QWidget *parent = nullptr);

    const QList<MarkdownBlock> &blocks() const { return m_blocks; }
    Style style() const { return m_style; }
    bool allowsFileLinks() const { return m_allowsFileLinks; }

    // Draws other blocks in place of the present ones.
    void setBlocks(QList<MarkdownBlock> blocks);
    // Whether text can be selected and copied (off unless the caller turns it on).
    void setSelectable(bool selectable);
    // The accent of links and done tasks; an invalid colour gives back the palette's.
    void setTint(const QColor &tint);

    // Inline Markdown as styled text: links where the Markdown rules keep them, emphasis,
    // strong emphasis and strikethrough as font styles, code spans in `codeFont` on a faint
    // secondary-coloured background.
    static StyledText inlineText(const QString &markdown, bool allowsFileLinks, const QFont &codeFont);

    // The rules the column is laid out by.
    // The text font of a style and the font of its inline code.
    static QFont textFont(Style style);
    static QFont codeFont(Style style);
    static QFont headingFont(int level, Style style);
    static bool headingHasDivider(int level, Style style);
    // The gap above a block in the `reply` style; `previous` is absent for the first block.
    static int replyTopPadding(const MarkdownBlock *previous, const MarkdownBlock &block);
    // For a task item ("[ ] " or "[x] "), whether it is done; nothing for any other item.
    static std::optional<bool> taskIsDone(const QString &itemText);
    // How far a list item stands in from the leading edge.
    static int listIndentPadding(int indent);

signals:
    void linkActivated(const QString &href);

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    // Draws the blocks that changed, where each keeps its kind and place; false when the
    // column has to be built again.
    bool replaceChangedBlocks(const QList<MarkdownBlock> &blocks);
    QWidget *viewFor(const MarkdownBlock &block);
    FormattedTextView *textView(const QString &markdown, const QFont &font, const QColor &color = QColor());
    QWidget *listItemView(const MarkdownBlock::ListItem &item);
    QWidget *tableView(const MarkdownBlock::Table &table);
    QColor accentColor() const;

    QList<MarkdownBlock> m_blocks;
    Style m_style;
    bool m_allowsFileLinks;
    bool m_selectable = false;
    QColor m_tint;
    QVBoxLayout *m_column;
    QList<FormattedTextView *> m_textViews;
    // The view of each block, in order.
    QList<QWidget *> m_blockViews;
    bool m_rebuilding = false;
};

} // namespace quorvel
