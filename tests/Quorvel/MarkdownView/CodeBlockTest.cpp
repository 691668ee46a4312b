/*
 * Turns source code and token ranges into coloured text and checks both the colours and the moment
 * they appear. The colour checks insert the styled text into a real document and read back one
 * colour per character, so they cover what a reader would see. The timing checks build JSON of an
 * exact length around the limit of 2,000 units and watch a block's coloringStored signal. That
 * signal needs a running event loop, so whatever is read before the first wait is the state the
 * block had right after its code was set.
 */
#include "Quorvel/Code/SyntaxColors.h"
#include "Quorvel/MarkdownView/CodeBlock.h"

#include "support/QStringPrinter.h"

#include <QPalette>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace quorvel;
using Kind = SyntaxToken::Kind;

namespace {

// The foreground colour of each character as the styled text lands in a document (invalid
// where none is set); block breaks are left out.
QList<QColor> codeColors(const StyledText &styled)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    // The empty base format carries no foreground, so a colour found below can only come from the
    // styled text's own ranges.
    styled.insert(cursor, QTextCharFormat());
    QList<QColor> colors;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            const QColor color = format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color() : QColor();
            // A fragment is a run of characters in one format. Repeating its colour for each
            // UTF-16 unit makes list positions match offsets in the code, up to the first block
            // break.
            for (qsizetype i = 0; i < it.fragment().length(); ++i)
                colors.append(color);
        }
    }
    return colors;
}

// Builds a JSON object of exactly `length` units; below 11 the opening itself would be cut. For
// 2001 the loop stops at 1999 units on a comma, which becomes a 1, and the two closing brackets
// make 2001. For 2000 the cut to 1998 already ends on a 1.
QString codeBlockJson(qsizetype length)
{
    QString text = QStringLiteral("{\"key\": [");
    while (text.size() < length - 2)
        text += QStringLiteral("1,");
    text.truncate(length - 2);
    if (text.endsWith(QLatin1Char(',')))
        text.chop(1), text += QLatin1Char('1');
    text += QStringLiteral("]}");
    return text;
}

} // namespace

TEST(CodeBlock, ColouredSetsEachTokensColourInListOrder)
{
    // This constructor takes the button colour first and the window colour second, so it is the
    // white window that makes this palette the light one.
    QPalette light(Qt::black, Qt::white);
    const QColor keyword = SyntaxColors::color(Kind::keyword, false);
    const QColor string = SyntaxColors::color(Kind::string, false);
    const QColor comment = SyntaxColors::color(Kind::comment, false);
    const QColor none;
    // Tokens hold a start and an end that is not included: in `if "a"` the string token 3 to 6
    // covers the last three characters and the space at 2 stays uncoloured. A token reaching past
    // the end is dropped whole, not shortened, so "b" has no colour.
    const struct {
        const char *name;
        QString code;
        QList<SyntaxToken> tokens;
        QList<QColor> colors;
    } cases[] = {
        {"one per range", QStringLiteral("if \"a\""), {{Kind::keyword, 0, 2}, {Kind::string, 3, 6}},
         {keyword, keyword, none, string, string, string}},
        {"a token past the end is skipped", QStringLiteral("ab"), {{Kind::keyword, 0, 1}, {Kind::string, 1, 3}},
         {keyword, none}},
        {"a later token wins where they overlap", QStringLiteral("abcd"),
         {{Kind::keyword, 0, 3}, {Kind::comment, 2, 4}}, {keyword, keyword, comment, comment}},
        // The document keeps CRLF as one break; the token after it still lands on "x".
        {"after a CRLF", QStringLiteral("a\r\nx"), {{Kind::string, 3, 4}}, {none, string}},
    };
    for (const auto &c : cases) {
        const StyledText styled = CodeBlock::colored(c.code, c.tokens, light);
        EXPECT_EQ(styled.text, c.code) << c.name;
        EXPECT_EQ(codeColors(styled), c.colors) << c.name;
    }
    // The dark palette takes the dark colours.
    const QPalette dark(Qt::white, QColor(0x20, 0x20, 0x20));
    EXPECT_EQ(codeColors(CodeBlock::colored(QStringLiteral("if"), {{Kind::keyword, 0, 2}}, dark)).value(0),
              SyntaxColors::color(Kind::keyword, true));
}

// Up to 2,000 UTF-16 units the code is coloured on the spot; longer code shows plain until
// the background colouring is stored; plain code is never coloured.
TEST(CodeBlock, LongCodeIsColouredInTheBackground)
{
    const struct {
        qsizetype length;
        CodeLanguage language;
        bool inBackground;
    } cases[] = {
        {2000, CodeLanguage::json, false},
        {2001, CodeLanguage::json, true},
        {2001, CodeLanguage::plain, false},
    };
    for (const auto &c : cases) {
        const QString code = codeBlockJson(c.length);
        ASSERT_EQ(code.size(), c.length);
        CodeBlock block(code, c.language);
        QSignalSpy stored(&block, &CodeBlock::coloringStored);
        // The expected text is made with the block's own palette, as the colours depend on whether
        // that is light or dark.
        const StyledText colored = c.language == CodeLanguage::plain
                                       ? StyledText{code, {}}
                                       : CodeBlock::colored(code, SyntaxHighlighter(c.language).tokens(code), block.palette());
        // Without any formats the coloured and the plain text would be equal, and the checks below
        // could not tell them apart.
        if (c.language != CodeLanguage::plain) {
            ASSERT_FALSE(colored.formats.isEmpty()) << c.length;
        }
        if (c.inBackground) {
            // No event loop has run since the block was made, so the colouring cannot have been
            // stored yet.
            EXPECT_EQ(block.text(), (StyledText{code, {}})) << c.length;
            ASSERT_TRUE(stored.wait(10000)) << c.length;
        } else {
            EXPECT_FALSE(stored.wait(300)) << c.length;
        }
        EXPECT_EQ(block.text(), colored) << c.length;
    }
}

TEST(CodeBlock, AColouringForCodeShownNoLongerIsDropped)
{
    const QString first = codeBlockJson(3000);
    const QString second = codeBlockJson(2500);
    CodeBlock block(first, CodeLanguage::json);
    QSignalSpy stored(&block, &CodeBlock::coloringStored);
    // The code is replaced before the event loop turns, while the colouring of the first text is
    // still outstanding. Both texts are over the limit, so each would be coloured in the
    // background.
    block.setCode(second, CodeLanguage::json);
    ASSERT_TRUE(stored.wait(10000));
    // The extra wait gives a late result for the first text time to show up as a second signal.
    EXPECT_FALSE(stored.wait(300));
    EXPECT_EQ(stored.size(), 1);
    EXPECT_EQ(block.text().text, second);
    // Short code after long: coloured on the spot, no background colouring.
    block.setCode(QStringLiteral("[1]"), CodeLanguage::json);
    EXPECT_FALSE(stored.wait(300));
    EXPECT_EQ(block.text().text, QStringLiteral("[1]"));
}
