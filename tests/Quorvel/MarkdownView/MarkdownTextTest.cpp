/*
 * Lays Markdown blocks out as a column of widgets and checks what each block shows, how it is
 * spaced and how it reacts. The static functions for gaps, fonts, indents, task marks and inline
 * text are checked against tables of fixed values. The widget tests then build a MarkdownText and
 * find its text views, labels, dividers and code blocks among its children, taking some expected
 * values from those same functions. Tests that read positions or click first show the view and
 * wait until it is exposed, as the geometry is not settled before. The last test measures a single
 * text view without a column.
 */
#include "Quorvel/MarkdownView/CodeBlock.h"
#include "Quorvel/MarkdownView/DividerLine.h"
#include "Quorvel/MarkdownView/FormattedTextView.h"
#include "Quorvel/MarkdownView/MarkdownText.h"

#include "support/OneAdvance.h"
#include "support/QStringPrinter.h"

#include <QFontInfo>
#include <QtMath>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace quorvel;
using Style = MarkdownText::Style;

namespace {

MarkdownBlock markdownParagraph(const QString &text)
{
    return MarkdownBlock::Paragraph{text};
}

MarkdownBlock markdownItem(const QString &text, int indent = 0)
{
    return MarkdownBlock::ListItem{QStringLiteral("•"), text, indent};
}

// The character formats of a document, one per fragment, with the fragment's text.
QList<std::pair<QString, QTextCharFormat>> markdownFragments(const QTextDocument &document)
{
    // Neighbouring characters with the same format share one entry, so a word with a format of its
    // own can be found by comparing the whole fragment text.
    QList<std::pair<QString, QTextCharFormat>> fragments;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it)
            fragments.append({it.fragment().text(), it.fragment().charFormat()});
    }
    return fragments;
}

// The texts come in the order of the child widgets, which is not bound to be their order on
// screen.
QString markdownViewTexts(const MarkdownText &view)
{
    QStringList texts;
    for (const FormattedTextView *text : view.findChildren<FormattedTextView *>())
        texts.append(text->document()->toPlainText());
    return texts.join(QLatin1Char('|'));
}

} // namespace

TEST(MarkdownText, ReplyGapsFollowTheBlockBeforeIt)
{
    const MarkdownBlock heading = MarkdownBlock::Heading{2, QStringLiteral("Next")};
    const MarkdownBlock item = markdownItem(QStringLiteral("one"));
    const MarkdownBlock paragraph = markdownParagraph(QStringLiteral("text"));
    const MarkdownBlock rule = MarkdownBlock::Rule{};
    // A null previous block stands for the start of the column, where no gap is added whatever the
    // block is. Otherwise a heading gets 18, an item after an item 6, and the remaining pairs here
    // 12.
    const struct {
        const MarkdownBlock *previous;
        const MarkdownBlock &block;
        int padding;
    } cases[] = {
        {nullptr, heading, 0}, {nullptr, item, 0},     {&paragraph, heading, 18}, {&item, heading, 18},
        {&item, item, 6},      {&item, paragraph, 12}, {&paragraph, item, 12},    {&rule, paragraph, 12},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MarkdownText::replyTopPadding(c.previous, c.block), c.padding)
            << (c.previous ? c.previous->value.index() : -1) << " then " << c.block.value.index();
}

// The column as laid out on screen: each block as wide as the column, one under the other,
// with the reply gaps (or 10 apart in a document), and a divider only under a document's
// first two heading levels.
TEST(MarkdownText, TheColumnStacksBlocksWithTheirGaps)
{
    // The expected reply gaps come from replyTopPadding, whose numbers the test above pins, so
    // this test is about the layout applying them. The blocks include item after item (6) and
    // heading after item (18).
    const QList<MarkdownBlock> blocks{markdownParagraph(QStringLiteral("A paragraph long enough to wrap a few times in a narrow column of text.")),
                                      markdownItem(QStringLiteral("one")),
                                      markdownItem(QStringLiteral("two")),
                                      MarkdownBlock::Heading{2, QStringLiteral("Next")},
                                      MarkdownBlock::Heading{3, QStringLiteral("Then")},
                                      markdownParagraph(QStringLiteral("end"))};
    for (const Style style : {Style::reply, Style::document}) {
        MarkdownText view(blocks, style, false);
        view.resize(240, 600);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        QCoreApplication::processEvents();
        // Direct children only: a block may hold widgets of its own, and counting those would
        // break the match between child index and block index.
        const QList<QWidget *> children = view.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_EQ(children.size(), blocks.size());
        for (qsizetype i = 0; i < children.size(); ++i) {
            EXPECT_EQ(children[i]->width(), 240) << i;
            EXPECT_GE(children[i]->height(), QFontMetrics(MarkdownText::textFont(style)).height()) << i;
            if (i == 0)
                continue;
            // QRect::bottom() is the last row inside the rectangle, hence the extra 1. A block at
            // y 0 with height 20 has bottom 19, so a next block at y 32 gives 32 - 19 - 1 = 12.
            const int gap = children[i]->y() - children[i - 1]->geometry().bottom() - 1;
            EXPECT_EQ(gap, style == Style::reply ? MarkdownText::replyTopPadding(&blocks[i - 1], blocks[i]) : 10)
                << int(style) << " block " << i;
        }
        // The wrapped paragraph is as tall as its lines.
        const auto *paragraph = qobject_cast<FormattedTextView *>(children[0]);
        ASSERT_TRUE(paragraph);
        // The document's height can be fractional while a widget's is whole; rounding up keeps the
        // last line from being cut.
        EXPECT_EQ(paragraph->height(), qCeil(paragraph->document()->size().height()));
        EXPECT_GT(paragraph->height(), 2 * QFontMetrics(MarkdownText::textFont(style)).height());
        // Children 3 and 4 are the headings of level 2 and 3, one on each side of the limit for
        // dividers.
        EXPECT_EQ(children[3]->findChildren<DividerLine *>().size(), style == Style::document ? 1 : 0);
        EXPECT_EQ(children[4]->findChildren<DividerLine *>().size(), 0);
    }
}

TEST(MarkdownText, HeadingFontsAndDividersByLevelAndStyle)
{
    const struct {
        int level;
        Style style;
        int pixelSize;
        bool bold;
        bool divider;
    } cases[] = {
        {1, Style::document, 22, true, true},  {2, Style::document, 17, true, true},
        {3, Style::document, 15, true, false}, {4, Style::document, 13, false, false},
        {1, Style::reply, 15, true, false},    {2, Style::reply, 13, false, false},
        {3, Style::reply, 11, true, false},    {6, Style::reply, 11, true, false},
    };
    // QFont::pixelSize() returns -1 for a font sized in points, so the comparison also requires
    // the size to be set in pixels.
    for (const auto &c : cases) {
        const QFont font = MarkdownText::headingFont(c.level, c.style);
        EXPECT_EQ(font.pixelSize(), c.pixelSize) << c.level << int(c.style);
        EXPECT_EQ(font.weight() == QFont::Bold, c.bold) << c.level << int(c.style);
        EXPECT_EQ(MarkdownText::headingHasDivider(c.level, c.style), c.divider) << c.level << int(c.style);
    }
}

TEST(MarkdownText, TaskBoxesAndIndents)
{
    // An empty optional means the text is no task at all, which differs from a task not yet done.
    // The space after the bracket decides: "[x] " is a finished task with no text, while "[x]" is
    // ordinary text.
    const struct {
        QString text;
        std::optional<bool> done;
    } tasks[] = {
        {QStringLiteral("[ ] Write it"), false}, {QStringLiteral("[x] Ship it"), true},
        {QStringLiteral("[X] Ship it"), true},   {QStringLiteral("[x]Ship"), std::nullopt},
        {QStringLiteral("[x] "), true},          {QStringLiteral("[x]"), std::nullopt},
        {QStringLiteral("[-] Maybe"), std::nullopt},
        // The fourth character is a space with a combining accent, not a space.
        {QStringLiteral("[x] \u0301Ship"), std::nullopt},
    };
    for (const auto &c : tasks)
        EXPECT_EQ(MarkdownText::taskIsDone(c.text), c.done) << c.text.toStdString();

    // Each level adds 16, with the level held between 0 and 4: level 7 gives 4 * 16 = 64, and -2
    // gives 0.
    const std::pair<int, int> indents[] = {{0, 0}, {1, 16}, {4, 64}, {7, 64}, {-2, 0}};
    for (const auto &[indent, padding] : indents)
        EXPECT_EQ(MarkdownText::listIndentPadding(indent), padding) << indent;
}

TEST(MarkdownText, RelativeLinksStayOnlyWithFileLinks)
{
    const QFont code = MarkdownText::codeFont(Style::document);
    const QString markdown = QStringLiteral("See [guide](docs/guide.md) and [site](https://example.com).");
    for (const bool fileLinks : {false, true}) {
        const StyledText styled = MarkdownText::inlineText(markdown, fileLinks, code);
        // The link's label stays in the text in both cases; only the anchor format on it depends
        // on fileLinks.
        EXPECT_EQ(styled.text, QStringLiteral("See guide and site."));
        QStringList hrefs;
        // Ranges index into the shown text, not the Markdown source: "guide" starts at 4 with
        // length 5, after "See ".
        for (const QTextLayout::FormatRange &range : styled.formats) {
            if (range.format.isAnchor())
                hrefs.append(styled.text.mid(range.start, range.length) + QLatin1Char('=') + range.format.anchorHref());
        }
        const QStringList expected = fileLinks
                                         ? QStringList{QStringLiteral("guide=docs/guide.md"), QStringLiteral("site=https://example.com")}
                                         : QStringList{QStringLiteral("site=https://example.com")};
        EXPECT_EQ(hrefs, expected) << fileLinks;
    }
}

TEST(MarkdownText, InlineCodeUsesTheStylesMonospacedFont)
{
    for (const auto &[style, pixelSize] : {std::pair{Style::reply, 12}, std::pair{Style::document, 13}}) {
        // The code sits inside bold markers, so its one fragment must carry the monospaced font,
        // the bold weight and the background together.
        MarkdownText view({markdownParagraph(QStringLiteral("run **`make`** now"))}, style, false);
        const auto *text = view.findChild<FormattedTextView *>();
        ASSERT_TRUE(text);
        // If no fragment were exactly "make", the loop would check nothing; the flag turns that
        // into a failure.
        bool found = false;
        for (const auto &[fragment, format] : markdownFragments(*text->document())) {
            if (fragment != QLatin1String("make"))
                continue;
            found = true;
            EXPECT_EQ(format.font().pixelSize(), pixelSize);
            EXPECT_TRUE(test::glyphsShareOneAdvance(format.font()));
            EXPECT_EQ(format.fontWeight(), QFont::Bold);
            EXPECT_TRUE(format.background().style() != Qt::NoBrush);
        }
        EXPECT_TRUE(found);
    }
}

// Markup and picture syntax in the text show as written: nothing is read as HTML and no
// picture is made, so nothing can be loaded.
TEST(MarkdownText, HostileMarkupShowsLiterallyAndLoadsNothing)
{
    const QString hostile = QStringLiteral("<b>x</b> <img src=\"file:///etc/passwd\"> ![p](file:///etc/passwd)");
    // File links are allowed here, the more permissive setting, and still no fragment may become
    // an anchor. The blocks cover a paragraph, a heading, a list item and both a table's header
    // and its cell, as each could build its text in its own way.
    MarkdownText view({markdownParagraph(hostile), MarkdownBlock::Heading{1, QStringLiteral("<i>h</i>")},
                       markdownItem(QStringLiteral("<script>alert(1)</script>")),
                       MarkdownBlock::Table{{QStringLiteral("<u>t</u>")}, {{QStringLiteral("<img src=x>")}}}},
                      Style::document, true);
    const QString text = markdownViewTexts(view);
    // The picture syntax is the one part not shown in full: only its alternative text "p" is left,
    // without the target.
    EXPECT_TRUE(text.contains(QStringLiteral("<b>x</b> <img src=\"file:///etc/passwd\"> p"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<i>h</i>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<script>alert(1)</script>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<img src=x>")));
    // Inside the loop `view` is the text view, but the range expression is evaluated before that
    // name exists and so still reads the MarkdownText.
    for (const FormattedTextView *view : view.findChildren<FormattedTextView *>()) {
        for (const auto &[fragment, format] : markdownFragments(*view->document())) {
            EXPECT_FALSE(format.isImageFormat()) << fragment.toStdString();
            EXPECT_FALSE(format.isAnchor()) << fragment.toStdString();
            // Italics would mean that the heading's <i> tag had been read as markup.
            EXPECT_FALSE(format.fontItalic()) << fragment.toStdString();
        }
    }
    // A QLabel guesses the format of its text by default and would render a string that looks like
    // HTML, so plain text has to be set explicitly.
    for (const QLabel *label : view.findChildren<QLabel *>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

TEST(MarkdownText, ListItemsShowATaskBoxOrTheirMarker)
{
    MarkdownText view({markdownItem(QStringLiteral("[X] Ship it")), markdownItem(QStringLiteral("[ ] Test it")),
                       markdownItem(QStringLiteral("[x]Ship"))},
                      Style::reply, false);
    QStringList boxes;
    // A task box is known by its accessible name; a marker label has none, so its text is taken
    // instead.
    for (const QLabel *label : view.findChildren<QLabel *>())
        boxes.append(label->accessibleName().isEmpty() ? label->text() : label->accessibleName());
    // "[x]Ship" lacks the space and is no task, so it keeps its bullet and its full text, while
    // real tasks lose their brackets from the text.
    EXPECT_EQ(boxes, (QStringList{QStringLiteral("Done"), QStringLiteral("Not done"), QStringLiteral("•")}));
    EXPECT_EQ(markdownViewTexts(view), QStringLiteral("Ship it|Test it|[x]Ship"));
}

// A caller's tint colours links; selection is the caller's choice and leaves links active.
TEST(MarkdownText, TintAndSelectionFollowTheCaller)
{
    MarkdownText view({markdownParagraph(QStringLiteral("See [site](https://example.com)"))}, Style::reply, false);
    // Looks the text view up on each call, so it needs no pointer that a rebuild could leave
    // dangling. Without a link it returns an invalid colour, which matches neither expected one.
    const auto linkColor = [&] {
        for (const auto &[fragment, format] : markdownFragments(*view.findChild<FormattedTextView *>()->document())) {
            if (format.isAnchor())
                return format.foreground().color();
        }
        return QColor();
    };
    EXPECT_EQ(linkColor(), view.palette().color(QPalette::Highlight));
    view.setTint(Qt::darkGreen);
    EXPECT_EQ(linkColor(), QColor(Qt::darkGreen));

    // This pointer is used again after setSelectable, so the test relies on that call changing the
    // flags of the existing view instead of replacing it.
    const auto *text = view.findChild<FormattedTextView *>();
    EXPECT_FALSE(text->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(text->textInteractionFlags() & Qt::LinksAccessibleByMouse);
    view.setSelectable(true);
    EXPECT_TRUE(text->textInteractionFlags() & Qt::TextSelectableByMouse);
    // Rebuilt blocks keep the choice.
    view.setBlocks({markdownParagraph(QStringLiteral("other"))});
    // setBlocks may replace the widget, so the view is looked up again here rather than read
    // through `text`.
    EXPECT_TRUE(view.findChild<FormattedTextView *>()->textInteractionFlags() & Qt::TextSelectableByMouse);
}

TEST(MarkdownText, FencedCodeIsNeverColoured)
{
    // The text has a keyword, a number and a comment, so a highlighter would have something to
    // colour; the block must be plain although the code looks like a known language.
    MarkdownText view({MarkdownBlock::Code{QStringLiteral("let x = 1 // swift")}}, Style::document, false);
    const auto *block = view.findChild<CodeBlock *>();
    ASSERT_TRUE(block);
    EXPECT_EQ(block->language(), CodeLanguage::plain);
    EXPECT_TRUE(block->text().formats.isEmpty());
}

// A click on a link reaches the caller's handler only: the view itself opens nothing.
TEST(MarkdownText, AClickedLinkOnlyReachesTheHandler)
{
    MarkdownText view({markdownParagraph(QStringLiteral("Open [the guide](docs/guide.md) now"))}, Style::document, true);
    view.resize(400, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto *text = view.findChild<FormattedTextView *>();
    ASSERT_TRUE(text);
    QSignalSpy activated(&view, &MarkdownText::linkActivated);
    QTextCursor cursor(text->document());
    // Positions count in the shown text "Open the guide now", where the link covers 5 up to 14.
    // Position 7 lies inside it, clear of its edges.
    cursor.setPosition(QStringLiteral("Open th").size());
    // cursorRect() is in viewport coordinates, so the click has to be sent to the viewport and not
    // to the view itself.
    const QPoint point = text->cursorRect(cursor).center();
    QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, point);
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated[0][0].toString(), QStringLiteral("docs/guide.md"));
    // Following the link would have set the view's source and replaced its document; an empty
    // source and the same text show that neither happened.
    EXPECT_TRUE(text->source().isEmpty());
    EXPECT_EQ(text->document()->toPlainText(), QStringLiteral("Open the guide now"));
}

// An edit within blocks draws only the blocks that changed; the column stays in order with
// its gaps. A block that changes its kind builds the column again.
TEST(MarkdownText, AnEditRedrawsOnlyTheBlocksThatChanged)
{
    const QString longText = QStringLiteral("Now a paragraph long enough to wrap a few times in a narrow column of text.");
    MarkdownText view({markdownParagraph(QStringLiteral("first")), markdownItem(QStringLiteral("one")),
                          markdownParagraph(QStringLiteral("short"))},
        Style::reply, false);
    // Set before the edit, so the redrawn block has to take over a choice made when it did not
    // exist yet.
    view.setSelectable(true);
    view.resize(240, 600);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const auto children = [&] { return view.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly); };
    const QList<QWidget *> before = children();
    ASSERT_EQ(before.size(), 3);

    // The kinds stay the same and only the last text differs, which is the condition for keeping
    // the other widgets.
    view.setBlocks({markdownParagraph(QStringLiteral("first")), markdownItem(QStringLiteral("one")),
        markdownParagraph(longText)});
    QCoreApplication::processEvents();
    const QList<QWidget *> after = children();
    ASSERT_EQ(after.size(), 3);
    // Comparing pointers tells a kept widget from one drawn again with the same content, which the
    // texts alone could not show.
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1], before[1]);
    EXPECT_NE(after[2], before[2]);
    EXPECT_EQ(markdownViewTexts(view), QStringLiteral("first|one|") + longText);
    auto *edited = qobject_cast<FormattedTextView *>(after[2]);
    ASSERT_TRUE(edited);
    EXPECT_TRUE(edited->textInteractionFlags() & Qt::TextSelectableByMouse);
    // A widget created under a parent that is already visible starts hidden, so the replacement
    // has to be shown as well as placed.
    EXPECT_TRUE(edited->isVisible());
    EXPECT_EQ(edited->width(), 240);
    EXPECT_EQ(edited->height(), qCeil(edited->document()->size().height()));
    EXPECT_GT(edited->height(), 2 * QFontMetrics(MarkdownText::textFont(Style::reply)).height());
    EXPECT_EQ(edited->y() - after[1]->geometry().bottom() - 1,
        MarkdownText::replyTopPadding(&view.blocks()[1], view.blocks()[2]));

    // The item becomes a heading: other gaps, so every block is drawn anew.
    view.setBlocks({markdownParagraph(QStringLiteral("first")), MarkdownBlock::Heading{2, QStringLiteral("one")},
        markdownParagraph(longText)});
    QCoreApplication::processEvents();
    const QList<QWidget *> rebuilt = children();
    ASSERT_EQ(rebuilt.size(), 3);
    // The first block's content did not change, yet its widget must be a new one: a changed kind
    // anywhere rebuilds the whole column.
    EXPECT_FALSE(rebuilt.contains(after[0]));
    EXPECT_EQ(markdownViewTexts(view), QStringLiteral("first|one|") + longText);
}

// The height a text view gives for a width follows its text and font, and a view measured
// at other widths before it was placed draws at its own width.
TEST(FormattedTextView, HeightsFollowTheTextAndTheViewDrawsAtItsWidth)
{
    QWidget window;
    auto *view = new FormattedTextView(&window);
    view->setPlainText(QStringLiteral("short"));
    const int oneLine = view->heightForWidth(200);
    view->setPlainText(QStringLiteral("A text long enough to wrap a few times at two hundred points of width."));
    const int wrapped = view->heightForWidth(200);
    EXPECT_GT(wrapped, oneLine);
    EXPECT_GT(view->heightForWidth(100), wrapped);
    // Asking again for 200 after measuring at 100 must give the first answer, so one measurement
    // may not leak into the next.
    EXPECT_EQ(view->heightForWidth(200), wrapped);
    QFont larger = view->font();
    // pixelSize() is -1 for a font sized in points, and doubling that would be no valid size; 30
    // is used instead.
    larger.setPixelSize(larger.pixelSize() > 0 ? larger.pixelSize() * 2 : 30);
    view->setFont(larger);
    // Text and width are unchanged, so a height remembered from the old font would fail here.
    EXPECT_GT(view->heightForWidth(200), wrapped);

    // Measured at two widths, then placed at a third.
    const int placed = view->heightForWidth(300);
    // The result is dropped on purpose: the call makes 120 the last width measured, different from
    // the 300 the view is then given.
    view->heightForWidth(120);
    view->setGeometry(0, 0, 300, placed);
    window.resize(400, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(view->document()->textWidth(), qreal(view->viewport()->width()));
    // The height promised for 300 before the view was placed must equal what the document takes up
    // once drawn, or a layout relying on it would cut the text or leave a gap.
    EXPECT_EQ(placed, qCeil(view->document()->size().height()));
    // Measured at another width once in place, it keeps drawing at its own.
    view->heightForWidth(150);
    EXPECT_EQ(view->document()->textWidth(), qreal(view->viewport()->width()));
}
