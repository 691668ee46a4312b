// What the code editor colours: tokens cut into the document's blocks, the kinds of a real
// unified diff's lines, and colours moving with the characters of an edit.
#include "Quorvel/Code/CodeTextSpans.h"
#include "Quorvel/Code/CodeTextView.h"
#include "Quorvel/Code/LineNumberRuler.h"
#include "Quorvel/Style/Style.h"

#include "support/QStringPrinter.h"
#include "support/TempGitRepository.h"

#include <QPlainTextEdit>
#include <QSet>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

using Kind = SyntaxToken::Kind;

QList<QList<CodeSpan>> spansByBlock(const CodeTextSpans &spans)
{
    QList<QList<CodeSpan>> blocks;
    for (int block = 0; block < spans.blockCount(); ++block)
        blocks.append(QList<CodeSpan>(spans.of(block).begin(), spans.of(block).end()));
    return blocks;
}

// Token offsets count both units of a CRLF; a token over a break goes on in the next block;
// one that ends beyond the text is skipped.
TEST(CodeTextSpansTest, TokensAreCutIntoBlocks)
{
    // Blocks "ab", "cd", "ef", "gh" after a CRLF, a lone CR and U+2029.
    const QString text = QStringLiteral("ab\r\ncd\ref\u2029gh");
    const auto key = CodeSpanKind::keyword;
    const auto comment = CodeSpanKind::comment;
    struct Case {
        const char *name;
        QList<SyntaxToken> tokens;
        QList<QList<CodeSpan>> expected;
    };
    const QList<Case> cases {
        {"one per block", {{Kind::keyword, 1, 2}, {Kind::keyword, 4, 6}, {Kind::comment, 10, 12}},
            {{{1, 1, key}}, {{0, 2, key}}, {}, {{0, 2, comment}}}},
        {"over three blocks", {{Kind::comment, 1, 8}}, {{{1, 1, comment}}, {{0, 2, comment}}, {{0, 1, comment}}, {}}},
        {"ending inside a break", {{Kind::keyword, 5, 7}}, {{}, {{1, 1, key}}, {}, {}}},
        {"beyond the text", {{Kind::keyword, 0, 1}, {Kind::keyword, 10, 13}}, {{{0, 1, key}}, {}, {}, {}}},
        {"none", {}, {{}, {}, {}, {}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(spansByBlock(CodeTextSpans::fromTokens(text, c.tokens)), c.expected);
    }
    EXPECT_EQ(CodeTextSpans::fromTokens(QString(), {}).blockCount(), 1);
}

// Two commits whose patch holds every kind of line the diff colouring meets.
QByteArray realPatch(bool show)
{
    test::TempGitRepository repository;
    repository.write("schema.sql", "-- comment\nselect 1;\n");
    repository.write("post.md", "---\ntitle: Post\n---\nBody\n");
    repository.write("crlf.txt", "one\r\ntwo\r\n");
    repository.write("data.bin", QByteArray("\0\1\2", 3));
    repository.write("tail.txt", "last line");
    repository.write("notes.txt", "a\n");
    repository.write("old-name.txt", "alpha\nbeta\ngamma\ndelta\nepsilon\n");
    repository.commitAll("First");
    repository.write("schema.sql", "select 1;\n");
    repository.write("post.md", "title: Post\n---\nBody\n");
    repository.write("crlf.txt", "one\r\nTWO\r\n");
    repository.write("data.bin", QByteArray("\0\1\3", 3));
    repository.write("tail.txt", "last line changed");
    repository.write("notes.txt", "a\n++x\n");
    repository.git({"mv", "old-name.txt", "new-name.txt"});
    repository.write("new-name.txt", "alpha\nbeta\ngamma\ndelta\nepsilon!\n");
    repository.commitAll("Second");
    return show ? repository.git({"show", "--format=", "--patch", "HEAD"}) : repository.git({"diff", "HEAD~1", "HEAD"});
}

// File headers are bold only between "diff --git" and the first "@@": a removed SQL comment,
// a removed front-matter line and an added "++x" keep the colours of removed and added
// lines.
TEST(CodeTextSpansTest, RealDiffLinesHaveTheirKinds)
{
    const QHash<QString, DiffLineKind> expected {
        {"diff --git a/schema.sql b/schema.sql", DiffLineKind::header},
        {"--- a/schema.sql", DiffLineKind::header},
        {"+++ b/schema.sql", DiffLineKind::header},
        {"--- comment", DiffLineKind::removed},
        {"----", DiffLineKind::removed},
        {"+++x", DiffLineKind::added},
        {"-two\r", DiffLineKind::removed},
        {"+TWO\r", DiffLineKind::added},
        {" one\r", DiffLineKind::plain},
        {" select 1;", DiffLineKind::plain},
        {"-epsilon", DiffLineKind::removed},
        {"+epsilon!", DiffLineKind::added},
        {"rename from old-name.txt", DiffLineKind::plain},
        {"\\ No newline at end of file", DiffLineKind::plain},
        {"Binary files a/data.bin and b/data.bin differ", DiffLineKind::plain},
    };
    for (const bool show : {false, true}) {
        SCOPED_TRACE(show ? "git show" : "git diff");
        const QString patch = QString::fromUtf8(realPatch(show));
        const QStringList lines = patch.split(u'\n');
        const QList<DiffLineKind> kinds = diffLineKinds(patch);
        ASSERT_EQ(kinds.size(), lines.size());
        QSet<QString> seen;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE(lines[i].toStdString());
            if (lines[i].startsWith(u"@@")) {
                EXPECT_EQ(kinds[i], DiffLineKind::hunk);
            }
            if (lines[i].startsWith(u"index ")) {
                EXPECT_EQ(kinds[i], DiffLineKind::plain);
            }
            if (const auto it = expected.find(lines[i]); it != expected.end()) {
                EXPECT_EQ(kinds[i], *it);
                seen.insert(lines[i]);
            }
        }
        EXPECT_EQ(seen.size(), expected.size()) << patch.toStdString();
    }
}

// In the view the same rules colour whole lines; a diff has no line numbers.
TEST(CodeTextSpansTest, DiffStyleColoursLinesWithoutRuler)
{
    CodeTextView view;
    view.resize(600, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    CodeTextView::Content content;
    content.text = QStringLiteral("diff --git a/x b/x\n--- a/x\n+++ b/x\n@@ -1,2 +1,2 @@\n--- note\n+new\n same\n");
    content.style = CodeTextView::Style::diff();
    view.setContent(content);
    view.textEdit()->viewport()->repaint();
    EXPECT_FALSE(view.ruler()->isVisible());

    auto formats = [&](int block) { return view.textEdit()->document()->findBlockByNumber(block).layout()->formats(); };
    ASSERT_EQ(formats(1).size(), 1);
    EXPECT_EQ(formats(1)[0].format.fontWeight(), QFont::DemiBold);
    EXPECT_FALSE(formats(1)[0].format.hasProperty(QTextFormat::ForegroundBrush));
    ASSERT_EQ(formats(4).size(), 1);
    EXPECT_EQ(formats(4)[0].length, 8);
    EXPECT_EQ(formats(4)[0].format.foreground().color(), namedColor(NamedColor::red, view.palette()));
    EXPECT_FALSE(formats(4)[0].format.hasProperty(QTextFormat::FontWeight));
    EXPECT_EQ(formats(3)[0].format.foreground().color(), namedColor(NamedColor::blue, view.palette()));
    EXPECT_TRUE(formats(6).isEmpty());

    // Code again: the ruler comes back.
    content.style = CodeTextView::Style::code(CodeLanguage::plain);
    view.setContent(content);
    EXPECT_TRUE(view.ruler()->isVisible());
}

// Colours move with an edit inside a block until the pause colours it again: units typed
// inside or at the end of a range join it, removed units leave it.
TEST(CodeTextSpansTest, FormatRangesMoveWithAnEdit)
{
    struct Case {
        const char *name;
        int at, removed, added, blockLength;
        QList<std::pair<int, int>> expected; // start, end
    };
    // Ranges [2, 5) and [7, 9) in a block of 10 units.
    const QList<Case> cases {
        {"typed before both", 0, 0, 1, 11, {{3, 6}, {8, 10}}},
        {"typed inside the first", 3, 0, 1, 11, {{2, 6}, {8, 10}}},
        {"typed at the first's end", 5, 0, 1, 11, {{2, 6}, {8, 10}}},
        {"typed at the first's start", 2, 0, 1, 11, {{3, 6}, {8, 10}}},
        {"removed inside the first", 3, 2, 0, 8, {{2, 3}, {5, 7}}},
        {"removed over the first's end", 4, 3, 0, 7, {{2, 4}, {4, 6}}},
        {"the whole second replaced", 7, 2, 3, 11, {{2, 5}}},
        {"one unit of the second replaced by two", 8, 1, 2, 11, {{2, 5}, {7, 10}}},
        {"cut at the block's end", 6, 100, 0, 6, {{2, 5}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<QTextLayout::FormatRange> ranges {{2, 3, {}}, {7, 2, {}}};
        shiftFormatRanges(ranges, c.at, c.removed, c.added, c.blockLength);
        QList<std::pair<int, int>> got;
        for (const auto &range : ranges)
            got.append({range.start, range.start + range.length});
        EXPECT_EQ(got, c.expected);
    }
}

} // namespace
