/*
 * Runs sample Markdown through the block parser and compares the full list of blocks it returns
 * with a hand-written list. One table drives the main test, and describe turns both lists into
 * text when a row fails. The fence helper is tested on single lines, first for what opens a fence
 * and then for what closes one. The last test parses README files found on the machine, whose
 * exact blocks are not known here, so it checks bounds on the block count instead.
 */
#include "QuorvelShared/Markdown/MarkdownBlock.h"
#include "QuorvelShared/Markdown/MarkdownFence.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using quorvel::MarkdownBlock;
using quorvel::MarkdownFence;
using Blocks = QList<MarkdownBlock>;
using Paragraph = MarkdownBlock::Paragraph;
using Heading = MarkdownBlock::Heading;
using ListItem = MarkdownBlock::ListItem;
using Code = MarkdownBlock::Code;
using Table = MarkdownBlock::Table;
using Quote = MarkdownBlock::Quote;
using Rule = MarkdownBlock::Rule;

namespace {

// Visits the variant inside each block and appends a short form, so Heading{2, "Sub"} becomes
// "H2(Sub) ". The result serves the failure message alone; the comparison itself works on the
// blocks.
std::string describe(const Blocks &blocks)
{
    QString out;
    for (const MarkdownBlock &block : blocks) {
        std::visit(
            [&](const auto &b) {
                using T = std::decay_t<decltype(b)>;
                // The branch is picked at compile time for each alternative, so a branch may name
                // fields that its own type has and the others lack. The last else takes whatever
                // is left, so a new alternative would print as R until it gets a branch.
                if constexpr (std::is_same_v<T, Paragraph>)
                    out += QStringLiteral("P(") + b.text + QStringLiteral(")");
                else if constexpr (std::is_same_v<T, Heading>)
                    out += QStringLiteral("H") + QString::number(b.level) + QStringLiteral("(") + b.text + QStringLiteral(")");
                else if constexpr (std::is_same_v<T, ListItem>)
                    out += QStringLiteral("L(") + b.marker + QStringLiteral("|") + b.text + QStringLiteral("|") + QString::number(b.indent) + QStringLiteral(")");
                else if constexpr (std::is_same_v<T, Code>)
                    out += QStringLiteral("C(") + b.text + QStringLiteral(")");
                else if constexpr (std::is_same_v<T, Table>) {
                    // Cells are joined by commas and rows set off by semicolons: header a, b with
                    // one row 1, 2 prints as T(a,b;1,2). Commas inside cells are not escaped.
                    out += QStringLiteral("T(") + b.header.join(QLatin1Char(','));
                    for (const QStringList &row : b.rows)
                        out += QStringLiteral(";") + row.join(QLatin1Char(','));
                    out += QStringLiteral(")");
                } else if constexpr (std::is_same_v<T, Quote>)
                    out += QStringLiteral("Q(") + b.text + QStringLiteral(")");
                else
                    out += QStringLiteral("R");
            },
            block.value);
        out += QLatin1Char(' ');
    }
    return out.toStdString();
}

} // namespace

// Plain lines in a row form one paragraph joined by a newline, and a blank line ends it. A "\r\n"
// ending is read as "\n", while a lone "\r" stays in the text. A heading needs one to six marks
// and then a space: seven marks, a tab or no space leave a paragraph. Marks at the end of a
// heading are kept, as in "Title ##".
TEST(MarkdownBlock, ParsesLineByLine)
{
    // A fence closes on the same character in a run at least as long as the opening one, so "~~~"
    // inside "~~~~" is code and "````" ends a block opened by three. Without a closing line the
    // code runs to the end of the text. Code lines keep their indentation but lose the carriage
    // return.
    const struct {
        // A table needs a separator line under its header; two lines with pipes alone stay a
        // paragraph. Rows keep the width they were typed with: under the three-cell header of
        // "|a||b|" come rows of zero, two and one cells. A backslash does not protect a pipe, so
        // "a \| b" splits and the backslash stays in the first cell.
        QString text;
        // List markers are normalised, bullets to "•" and "1)" to "1.". The indent is the number
        // of leading spaces halved and rounded down: four give 2, three give 1. Numbers of up to
        // three digits count, so "1234." is text. A line indented by two spaces joins the item
        // with one space, even after a blank line; one indented by a tab starts a paragraph.
        Blocks blocks;
    } cases[] = {
        {u""_qs, {}},
        {u"\n  \n\t\n"_qs, {}},
        {u"a\r\nb"_qs, {Paragraph{u"a\nb"_qs}}},
        {u"a\rb"_qs, {Paragraph{u"a\rb"_qs}}},
        {u"Line one\nLine two\n\nNext"_qs, {Paragraph{u"Line one\nLine two"_qs}, Paragraph{u"Next"_qs}}},
        // Headings
        {u"#Title"_qs, {Paragraph{u"#Title"_qs}}},
        {u"####### x"_qs, {Paragraph{u"####### x"_qs}}},
        {u"# "_qs, {Paragraph{u"#"_qs}}},
        {u"   ## Sub  "_qs, {Heading{2, u"Sub"_qs}}},
        {u"## Title ##"_qs, {Heading{2, u"Title ##"_qs}}},
        {u"#\tx"_qs, {Paragraph{u"#\tx"_qs}}},
        {u"Text\n---"_qs, {Paragraph{u"Text"_qs}, Rule{}}},
        // Rules
        {u"***\n___\n- - -\n-- -"_qs, {Rule{}, Rule{}, Rule{}, Rule{}}},
        {u"--"_qs, {Paragraph{u"--"_qs}}},
        {u"-*-"_qs, {Paragraph{u"-*-"_qs}}},
        // Fences
        {u"~~~sh\necho hi\n~~~"_qs, {Code{u"echo hi"_qs}}},
        {u"```sh\necho hi\n```"_qs, {Code{u"echo hi"_qs}}},
        {u"~~~~\n~~~\n~~~~"_qs, {Code{u"~~~"_qs}}},
        {u"~~~\ncode"_qs, {Code{u"code"_qs}}},
        {u"~~~\n~~~"_qs, {Code{u""_qs}}},
        {u"~~~\n```\n~~~"_qs, {Code{u"```"_qs}}},
        {u"```\n~~~\n```"_qs, {Code{u"~~~"_qs}}},
        {u"```\n  x\r\n\n```` \nafter"_qs, {Code{u"  x\n"_qs}, Paragraph{u"after"_qs}}},
        {u"``` a`b\ntext"_qs, {Paragraph{u"``` a`b\ntext"_qs}}},
        {u"    ~~~\n    code\n    ~~~"_qs, {Code{u"    code"_qs}}},
        {u"para\n```\nx\n```\n"_qs, {Paragraph{u"para"_qs}, Code{u"x"_qs}}},
        // Tables
        {u"| a | b |\n|---|:-:|\n| 1 | 2 |\ntext"_qs,
         {Table{{u"a"_qs, u"b"_qs}, {{u"1"_qs, u"2"_qs}}}, Paragraph{u"text"_qs}}},
        {u"| a |\n|---|"_qs, {Table{{u"a"_qs}, {}}}},
        {u"| a |\nnot a separator"_qs, {Paragraph{u"| a |\nnot a separator"_qs}}},
        {u"|a||b|\n- | :\n|\n| a \\| b\n| x"_qs,
         {Table{{u"a"_qs, u""_qs, u"b"_qs}, {{}, {u"a \\"_qs, u"b"_qs}, {u"x"_qs}}}}},
        {u"| a\n| b"_qs, {Paragraph{u"| a\n| b"_qs}}},
        // List items
        {u"1) first"_qs, {ListItem{u"1."_qs, u"first"_qs, 0}}},
        {u"    * deep"_qs, {ListItem{u"•"_qs, u"deep"_qs, 2}}},
        {u"   - odd"_qs, {ListItem{u"•"_qs, u"odd"_qs, 1}}},
        {u"123. x\n+ y"_qs, {ListItem{u"123."_qs, u"x"_qs, 0}, ListItem{u"•"_qs, u"y"_qs, 0}}},
        {u"1234. x"_qs, {Paragraph{u"1234. x"_qs}}},
        {u"1.x"_qs, {Paragraph{u"1.x"_qs}}},
        {u"- "_qs, {ListItem{u"•"_qs, u""_qs, 0}}},
        {u"-"_qs, {Paragraph{u"-"_qs}}},
        {u"\t- item"_qs, {Paragraph{u"- item"_qs}}},
        {u"- [ ] task"_qs, {ListItem{u"•"_qs, u"[ ] task"_qs, 0}}},
        {u"- item\n\n  more"_qs, {ListItem{u"•"_qs, u"item more"_qs, 0}}},
        {u"- item\n\tmore"_qs, {ListItem{u"•"_qs, u"item"_qs, 0}, Paragraph{u"more"_qs}}},
        {u"Para\n  more"_qs, {Paragraph{u"Para\nmore"_qs}}},
        // Quotes
        {u"> a\n\n> b"_qs, {Quote{u"a\nb"_qs}}},
        {u"text\n> q"_qs, {Paragraph{u"text"_qs}, Quote{u"q"_qs}}},
        {u"> a\npara\n> b"_qs, {Quote{u"a"_qs}, Paragraph{u"para"_qs}, Quote{u"b"_qs}}},
        {u"> > x\n>"_qs, {Quote{u"> x\n"_qs}}},
        // A mark joined to a marker makes it another character.
        {u"- \u0301x"_qs, {Paragraph{u"- \u0301x"_qs}}},
        {u"# \u0301x"_qs, {Paragraph{u"# \u0301x"_qs}}},
        {u"``\u0300`\nx"_qs, {Paragraph{u"``\u0300`\nx"_qs}}},
    };
    for (const auto &c : cases) {
        const Blocks parsed = MarkdownBlock::parse(c.text);
        // EXPECT_EQ lets the loop go on after a failure, so one run reports each broken row. The
        // input is printed because the rows have no names.
        EXPECT_EQ(parsed, c.blocks) << "input: " << c.text.toStdString() << "\n got: " << describe(parsed)
                                    << "\nwant: " << describe(c.blocks);
    }
}

TEST(MarkdownFence, OpensAndCloses)
{
    // The info text ends at the first space, so "c" is dropped. A backtick is allowed in it
    // because this fence is made of tildes.
    EXPECT_EQ(MarkdownFence::opening(u"~~~ a`b c"), (MarkdownFence{u'~', 3, u"a`b"_qs}));
    EXPECT_EQ(MarkdownFence::opening(u"````"), (MarkdownFence{u'`', 4, std::nullopt}));
    // A tab does not end the info text the way a space does.
    EXPECT_EQ(MarkdownFence::opening(u"~~~a\tb"), (MarkdownFence{u'~', 3, u"a\tb"_qs}));
    // Two marks are too few; the run must have at least three.
    EXPECT_EQ(MarkdownFence::opening(u"``"), std::nullopt);
    EXPECT_EQ(MarkdownFence::opening(u""), std::nullopt);
    // After backticks, a further backtick in the info text means the line is no fence, which
    // leaves it free to hold inline code.
    EXPECT_EQ(MarkdownFence::opening(u"``` a`"), std::nullopt);

    const MarkdownFence fence{u'`', 4, std::nullopt};
    EXPECT_TRUE(fence.closes(u"````"));
    // A longer run closes too; a shorter one or another character does not.
    EXPECT_TRUE(fence.closes(u"``````"));
    EXPECT_FALSE(fence.closes(u"```"));
    EXPECT_FALSE(fence.closes(u"~~~~"));
    // Text after the run rules out a closing line, although an opening line may carry it.
    EXPECT_FALSE(fence.closes(u"```` x"));
    EXPECT_FALSE(fence.closes(u""));
}

// README files that packages of scripts/packages.txt install parse without trouble, into at
// most one block per line.
TEST(MarkdownBlock, ParsesRealReadmeFiles)
{
    for (const QString &path : {u"/usr/share/doc/git/README.md"_qs, u"/usr/share/doc/ccache/README.md"_qs,
                                u"/usr/share/doc/fonts-dejavu-core/README.md"_qs}) {
        QFile file(path);
        // ASSERT ends the whole test at the first file that cannot be opened, so the paths after
        // it are not tried.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString() << " comes with a listed package";
        // The limit counts bytes, so a long file may be cut inside a character. fromUtf8 copes
        // with such an incomplete end, and the parser still gets a valid string.
        const QString text = QString::fromUtf8(file.read(1'000'000));
        const Blocks blocks = MarkdownBlock::parse(text);
        EXPECT_GE(blocks.size(), 3) << path.toStdString();
        // A text with 10 newlines has at most 11 lines, and so at most 11 blocks. More would mean
        // that one line was turned into several blocks.
        EXPECT_LE(blocks.size(), text.count(u'\n') + 1);
    }
}
