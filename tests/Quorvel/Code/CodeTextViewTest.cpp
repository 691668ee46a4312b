// The code text view keeps a file's text exact through loading, editing and undo; takes
// outside updates as the file pane and the diff views give them; indents on Return; and
// colours after a typing pause only for the text the pause was for.
#include "Quorvel/Code/CodeTextView.h"
#include "Quorvel/Code/LineNumberRuler.h"
#include "Quorvel/Code/SyntaxColors.h"
#include "QuorvelShared/Foundation/FileRead.h"

#include "support/EventLoopWait.h"
#include "support/ManualDebounceTimer.h"
#include "support/QStringPrinter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// An offscreen view whose pause runs only when the test fires it.
struct EditorFixture {
    CodeTextView view;
    test::ManualDebounceTimer *pause = nullptr;
    QStringList edits;
    QStringList pauses;

    EditorFixture()
    {
        auto timer = std::make_unique<test::ManualDebounceTimer>();
        pause = timer.get();
        view.setPauseTimer(std::move(timer));
        view.resize(600, 400);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    CodeTextView::Content content(
        const QString &text, bool editable = true, std::optional<QString> documentID = QStringLiteral("/p/a.c"))
    {
        CodeTextView::Content content;
        content.text = text;
        content.style = CodeTextView::Style::code(CodeLanguage::cFamily);
        content.documentID = documentID;
        if (editable)
            content.onEdit = [this](const QString &text) { edits.append(text); };
        content.onPause = [this](const QString &text) { pauses.append(text); };
        return content;
    }

    void load(const QString &text, bool editable = true) { view.setContent(content(text, editable)); }

    // Puts the caret at the end of the given block.
    void caretAtEndOf(int block)
    {
        QTextCursor cursor(view.textEdit()->document()->findBlockByNumber(block));
        cursor.movePosition(QTextCursor::EndOfBlock);
        view.textEdit()->setTextCursor(cursor);
    }
};

QByteArray bytesOf(const CodeTextView &view)
{
    return view.text().toUtf8();
}

QByteArray longLinesWithNul()
{
    QByteArray bytes;
    while (bytes.size() < 8'100)
        bytes += QByteArray(79, 'x') + '\n';
    return bytes + QByteArray("a\0b\n", 4);
}

// Each text comes back byte for byte unchanged; typing at the end of one block changes only
// that line's bytes; undo brings the file's bytes back.
TEST(CodeTextViewTest, TextRoundTripsThroughLoadEditAndUndo)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        int block; // the block typed into, at its end
        QByteArray edited;
    };
    const QByteArray withNul = longLinesWithNul();
    const QList<Case> cases {
        {"LF", "int a;\nint b;\n", 1, "int a;\nint b;X\n"},
        {"CRLF", "a\r\nb\r\nc", 1, "a\r\nbX\r\nc"},
        {"lone CR", "a\rb\r", 0, "aX\rb\r"},
        {"mixed, edit in a CRLF line of an LF file", "a\nb\r\nc\rd\ne", 2, "a\nb\r\ncX\rd\ne"},
        {"mixed, edit after a lone CR", "a\r\nb\nc\rd\r\n", 3, "a\r\nb\nc\rdX\r\n"},
        {"U+2028",
            "a\xE2\x80\xA8"
            "b\nc",
            0,
            "a\xE2\x80\xA8"
            "bX\nc"},
        {"U+2029",
            "a\xE2\x80\xA9"
            "b\nc",
            1,
            "a\xE2\x80\xA9"
            "bX\nc"},
        {"NBSP",
            "a\xC2\xA0"
            "b\n",
            0,
            "a\xC2\xA0"
            "bX\n"},
        {"BOM", "\xEF\xBB\xBFint a;\n", 0, "\xEF\xBB\xBFint a;X\n"},
        {"NUL after byte 8,000", withNul, 102, withNul.chopped(1) + "X\n"},
        {"no final break", "a\nb", 1, "a\nbX"},
        {"empty", "", 0, "X"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(isValidUtf8(c.bytes));
        EditorFixture fixture;
        fixture.load(decodeUtf8Repairing(c.bytes, false));
        EXPECT_EQ(bytesOf(fixture.view), c.bytes);

        fixture.caretAtEndOf(c.block);
        QTest::keyClicks(fixture.view.textEdit(), QStringLiteral("X"));
        EXPECT_EQ(bytesOf(fixture.view), c.edited);
        ASSERT_EQ(fixture.edits.size(), 1);
        EXPECT_EQ(fixture.edits.last().toUtf8(), c.edited);

        fixture.view.textEdit()->undo();
        EXPECT_EQ(bytesOf(fixture.view), c.bytes);
        fixture.view.textEdit()->redo();
        EXPECT_EQ(bytesOf(fixture.view), c.edited);
    }
}

// The update is a no-op for the text the editor holds, keeps the caret for the same
// document (clamped), and starts over for another document or a diff.
TEST(CodeTextViewTest, UpdateKeepsOrResetsThePosition)
{
    EditorFixture fixture;
    QPlainTextEdit *edit = fixture.view.textEdit();
    fixture.load(QStringLiteral("one\r\ntwo\r\nthree\r\n"));
    fixture.caretAtEndOf(1);
    QTest::keyClicks(edit, QStringLiteral("!"));
    const QString typed = fixture.view.text();
    EXPECT_EQ(typed, QStringLiteral("one\r\ntwo!\r\nthree\r\n"));
    EXPECT_EQ(fixture.view.caretOffset(), 9);

    // The file pane gives back what the edit reported: nothing changes, undo stays.
    const int edits = fixture.view.edits();
    fixture.view.setContent(fixture.content(typed));
    EXPECT_EQ(fixture.view.edits(), edits);
    EXPECT_EQ(fixture.view.caretOffset(), 9);
    EXPECT_TRUE(edit->document()->isUndoAvailable());
    EXPECT_TRUE(fixture.pause->isActive());

    // A reload of the same file keeps the caret, clamped to the new length; undo is gone and
    // the pending pause with it.
    fixture.view.setContent(fixture.content(QStringLiteral("one\r\ntwo!!\r\n")));
    EXPECT_EQ(fixture.view.caretOffset(), 9);
    EXPECT_FALSE(edit->document()->isUndoAvailable());
    EXPECT_FALSE(fixture.pause->isActive());
    fixture.view.setContent(fixture.content(QStringLiteral("one")));
    EXPECT_EQ(fixture.view.caretOffset(), 3);

    // Another file starts at the top.
    fixture.view.setContent(fixture.content(QStringLiteral("other file\n"), true, QStringLiteral("/p/b.c")));
    EXPECT_EQ(fixture.view.caretOffset(), 0);
    EXPECT_EQ(edit->verticalScrollBar()->value(), 0);

    // Without a document every update starts over.
    fixture.view.setContent(fixture.content(QStringLiteral("x\ny\n"), true, std::nullopt));
    fixture.caretAtEndOf(1);
    fixture.view.setContent(fixture.content(QStringLiteral("x\ny\nz\n"), true, std::nullopt));
    EXPECT_EQ(fixture.view.caretOffset(), 0);
    EXPECT_TRUE(fixture.edits.size() == 1);
}

// Without an edit callback the text is read-only but can be selected from the keyboard.
TEST(CodeTextViewTest, ReadOnlyWithoutEditCallback)
{
    EditorFixture fixture;
    fixture.load(QStringLiteral("fixed\n"), false);
    QPlainTextEdit *edit = fixture.view.textEdit();
    EXPECT_TRUE(edit->isReadOnly());
    QTest::keyClicks(edit, QStringLiteral("abc"));
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(fixture.view.text(), QStringLiteral("fixed\n"));
    EXPECT_EQ(edit->textCursor().selectedText(), QStringLiteral("fixed"));
    EXPECT_TRUE(fixture.edits.isEmpty());

    // Only the callbacks change: the same text becomes editable, the selection stays.
    fixture.load(QStringLiteral("fixed\n"), true);
    EXPECT_FALSE(edit->isReadOnly());
    QTest::keyClicks(edit, QStringLiteral("!"));
    EXPECT_EQ(fixture.edits, QStringList {QStringLiteral("!\n")});
}

// Return repeats the spaces and tabs before the caret as one undoable edit; the new line
// takes the break of the line it came from.
TEST(CodeTextViewTest, ReturnIndentsAsTheLineBeforeTheCaret)
{
    struct Case {
        const char *name;
        QString text;
        int block; // the caret's block
        int caret; // within the block; -1: at its end
        int selected; // units selected after the caret
        Qt::KeyboardModifiers modifiers;
        QString expected;
    };
    const QList<Case> cases {
        {"four spaces", "    foo", 0, -1, 0, {}, "    foo\n    "},
        {"caret inside the indent", "    foo", 0, 2, 0, {}, "  \n    foo"},
        {"tabs and spaces", "\t  x = 1;", 0, -1, 0, {}, "\t  x = 1;\n\t  "},
        {"no indent", "foo", 0, -1, 0, {}, "foo\n"},
        {"selection replaced", "    abXYcd", 0, 6, 2, {}, "    ab\n    cd"},
        {"Shift+Return is the same", "  a", 0, -1, 0, Qt::ShiftModifier, "  a\n  "},
        {"CRLF file", "  a\r\nb\r\n", 0, -1, 0, {}, "  a\r\n  \r\nb\r\n"},
        {"a line after a CRLF in an LF file", "x\n  a\r\nb", 2, -1, 0, {}, "x\n  a\r\nb\r\n"},
        {"a line after an LF in that file", "x\n  a\r\nb", 1, -1, 0, {}, "x\n  a\n  \r\nb"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EditorFixture fixture;
        fixture.load(c.text);
        QPlainTextEdit *edit = fixture.view.textEdit();
        QTextCursor cursor(edit->document()->findBlockByNumber(c.block));
        if (c.caret < 0)
            cursor.movePosition(QTextCursor::EndOfBlock);
        else
            cursor.setPosition(cursor.position() + c.caret);
        cursor.setPosition(cursor.position() + c.selected, QTextCursor::KeepAnchor);
        edit->setTextCursor(cursor);

        QTest::keyClick(edit, Qt::Key_Return, c.modifiers);
        EXPECT_EQ(fixture.view.text(), c.expected);
        EXPECT_EQ(fixture.edits, QStringList {c.expected});
        edit->undo();
        EXPECT_EQ(fixture.view.text(), c.text);
    }
}

// Pasted lines take the text's main break, wherever they land.
TEST(CodeTextViewTest, PastedLinesTakeTheMainBreak)
{
    EditorFixture fixture;
    fixture.load(QStringLiteral("a\nb\r\nc"));
    fixture.caretAtEndOf(2);
    QGuiApplication::clipboard()->setText(QStringLiteral("x\r\ny\rz\u2029w"));
    fixture.view.textEdit()->paste();
    EXPECT_EQ(fixture.view.text(), QStringLiteral("a\nb\r\ncx\ny\nz\nw"));
    fixture.view.textEdit()->undo();
    EXPECT_EQ(fixture.view.text(), QStringLiteral("a\nb\r\nc"));
}

// A tokenizer that marks every "int" as a keyword and every "//" to the end of the text as
// a comment (so a comment runs over line breaks), counting its runs.
struct IntTokenizer {
    std::shared_ptr<std::atomic<int>> runs = std::make_shared<std::atomic<int>>(0);

    CodeTextView::Tokenizer operator()() const
    {
        return [runs = runs](CodeLanguage, const QString &text) {
            ++*runs;
            QList<SyntaxToken> tokens;
            const qsizetype comment = text.indexOf(QStringLiteral("//"));
            const qsizetype end = comment < 0 ? text.size() : comment;
            for (qsizetype i = text.indexOf(QStringLiteral("int")); i >= 0 && i < end;
                 i = text.indexOf(QStringLiteral("int"), i + 3))
                tokens.append({SyntaxToken::Kind::keyword, i, i + 3});
            if (comment >= 0)
                tokens.append({SyntaxToken::Kind::comment, comment, text.size()});
            return tokens;
        };
    }
};

QList<QTextLayout::FormatRange> formatsOf(const CodeTextView &view, int block)
{
    return view.textEdit()->document()->findBlockByNumber(block).layout()->formats();
}

// Paints the editor now, as the event loop would.
void paint(CodeTextView &view)
{
    view.textEdit()->viewport()->repaint();
}

// Colours are set from the tokens, in the layouts of the blocks on screen; a keyword is
// coloured and semibold; token offsets count both units of a CRLF.
TEST(CodeTextViewTest, ColoursGoToTheBlocksOnScreen)
{
    EditorFixture fixture;
    IntTokenizer tokenizer;
    fixture.view.setTokenizer(tokenizer());
    QString text = QStringLiteral("int a;\r\n  int b; // note\r\nmore\r\n");
    for (int i = 0; i < 2000; ++i)
        text += QStringLiteral("x%1\r\n").arg(i);
    fixture.load(text);
    paint(fixture.view);

    const QList<QTextLayout::FormatRange> first = formatsOf(fixture.view, 0);
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first[0].start, 0);
    EXPECT_EQ(first[0].length, 3);
    EXPECT_EQ(first[0].format.fontWeight(), QFont::DemiBold);
    EXPECT_EQ(
        first[0].format.foreground().color(), SyntaxColors::color(SyntaxToken::Kind::keyword, fixture.view.palette()));
    const QList<QTextLayout::FormatRange> second = formatsOf(fixture.view, 1);
    ASSERT_EQ(second.size(), 2);
    EXPECT_EQ(second[0].start, 2);
    EXPECT_EQ(second[1].start, 9);
    EXPECT_EQ(second[1].length, 7);
    EXPECT_FALSE(second[1].format.hasProperty(QTextFormat::FontWeight));
    // The comment runs on over the following lines.
    EXPECT_EQ(formatsOf(fixture.view, 2).size(), 1);
    EXPECT_TRUE(formatsOf(fixture.view, 1500).isEmpty());

    fixture.view.textEdit()->verticalScrollBar()->setValue(1500);
    paint(fixture.view);
    EXPECT_EQ(formatsOf(fixture.view, 1500).size(), 1);

    // A dark palette gives the dark colours to the blocks on screen.
    QPalette dark = fixture.view.palette();
    dark.setColor(QPalette::Window, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::Text, Qt::white);
    fixture.view.setPalette(dark);
    paint(fixture.view);
    EXPECT_EQ(formatsOf(fixture.view, 1500)[0].format.foreground().color(),
        SyntaxColors::color(SyntaxToken::Kind::comment, true));
}

// Typing calls onEdit at once; the pause calls onPause, and its colours are applied only
// when no edit or update came in between, and never to a view that is gone.
TEST(CodeTextViewTest, PauseColoursOnlyTheTextItWasFor)
{
    EditorFixture fixture;
    IntTokenizer tokenizer;
    fixture.view.setTokenizer(tokenizer());
    QThreadPool pool;
    fixture.view.setWorkerPool(&pool);
    fixture.load(QStringLiteral("a\nb\n"));
    QPlainTextEdit *edit = fixture.view.textEdit();
    QSignalSpy recoloured(&fixture.view, &CodeTextView::recoloured);

    QTest::keyClicks(edit, QStringLiteral("in"));
    EXPECT_EQ(fixture.edits.size(), 2);
    EXPECT_TRUE(fixture.pauses.isEmpty());
    EXPECT_EQ(fixture.pause->delay(), std::chrono::milliseconds(150));
    QTest::keyClicks(edit, QStringLiteral("t"));
    fixture.pause->fire();
    EXPECT_EQ(fixture.pauses, QStringList {QStringLiteral("inta\nb\n")});
    ASSERT_TRUE(recoloured.wait(5000));
    paint(fixture.view);
    ASSERT_EQ(formatsOf(fixture.view, 0).size(), 1);
    EXPECT_EQ(formatsOf(fixture.view, 0)[0].length, 3);

    // Typing inside the keyword widens its colour until the next pause.
    QTextCursor cursor(edit->document());
    cursor.setPosition(1);
    edit->setTextCursor(cursor);
    QTest::keyClicks(edit, QStringLiteral("x"));
    EXPECT_EQ(formatsOf(fixture.view, 0)[0].length, 4);

    // An update from outside before the pause: no onPause for the typed text.
    fixture.pauses.clear();
    QTest::keyClicks(edit, QStringLiteral("y"));
    fixture.view.setContent(fixture.content(QStringLiteral("int other;\n")));
    EXPECT_FALSE(fixture.pause->isActive());
    fixture.pause->fire();
    EXPECT_TRUE(fixture.pauses.isEmpty());

    // Tokens that arrive after a further edit are dropped.
    QSemaphore hold;
    const CodeTextView::Tokenizer counting = tokenizer();
    fixture.view.setTokenizer([&hold, counting](CodeLanguage language, const QString &text) {
        hold.acquire();
        return counting(language, text);
    });
    const int runs = *tokenizer.runs;
    recoloured.clear();
    QTest::keyClicks(edit, QStringLiteral(" "));
    fixture.pause->fire();
    QTest::keyClicks(edit, QStringLiteral("z"));
    hold.release();
    pool.waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(*tokenizer.runs, runs + 1);
    EXPECT_TRUE(recoloured.isEmpty());

    // A view closed while its tokens are made gets none.
    auto closing = std::make_unique<EditorFixture>();
    closing->load(QStringLiteral("a"));
    closing->view.setTokenizer([&hold](CodeLanguage, const QString &) {
        hold.acquire();
        return QList<SyntaxToken> {{SyntaxToken::Kind::keyword, 0, 1}};
    });
    closing->view.setWorkerPool(&pool);
    QTest::keyClicks(closing->view.textEdit(), QStringLiteral("b"));
    closing->pause->fire();
    closing.reset();
    hold.release();
    pool.waitForDone();
    QCoreApplication::processEvents();
}

// A long text goes into the editor over later turns of the event loop and ends up whole, with
// each line's break: its last line can be found and edited, a key typed before the rest is in
// acts on the whole text, undo takes back only the key, and another document stops the rest.
TEST(CodeTextViewTest, LongTextLoadsInPiecesAndStaysWhole)
{
    struct Case {
        const char *name;
        QList<QString> breaks; // by line number, in turn
    };
    const QList<Case> cases {
        {"LF", {QStringLiteral("\n")}},
        {"CRLF", {QStringLiteral("\r\n")}},
        {"mixed", {QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("\r"), QStringLiteral("\r\n")}},
    };
    constexpr int lines = 6'000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString text;
        for (int i = 0; i < lines; ++i)
            text += QStringLiteral("line %1 of a long text, some forty units").arg(i) + c.breaks[i % c.breaks.size()];
        text += QStringLiteral("last line");

        EditorFixture fixture;
        QPlainTextEdit *edit = fixture.view.textEdit();
        QTextDocument *document = edit->document();
        fixture.load(text);
        EXPECT_EQ(fixture.view.text(), text);
        ASSERT_TRUE(fixture.view.isLoading());
        EXPECT_LT(document->blockCount(), lines + 1);

        // A key before the rest is in.
        QTest::keyClicks(edit, QStringLiteral("X"));
        EXPECT_FALSE(fixture.view.isLoading());
        ASSERT_EQ(fixture.edits.size(), 1);
        EXPECT_EQ(fixture.edits.last(), u'X' + text);
        edit->undo();
        EXPECT_EQ(fixture.view.text(), text);

        // Left alone, the rest comes in by itself.
        fixture.view.setContent(fixture.content(text, true, QStringLiteral("/p/long.c")));
        ASSERT_TRUE(fixture.view.isLoading());
        ASSERT_TRUE(test::waitUntil([&] { return !fixture.view.isLoading(); }));
        EXPECT_EQ(document->blockCount(), lines + 1);
        EXPECT_EQ(fixture.view.caretOffset(), 0);
        const QTextCursor found = document->find(QStringLiteral("last line"));
        ASSERT_FALSE(found.isNull());
        EXPECT_EQ(found.blockNumber(), lines);
        QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(edit, QStringLiteral("!"));
        EXPECT_EQ(fixture.edits.last(), text + u'!');
        edit->undo();
        EXPECT_EQ(fixture.view.text(), text);

        // Another document while the rest of one is on its way.
        fixture.view.setContent(fixture.content(text, false, QStringLiteral("/p/other.c")));
        ASSERT_TRUE(fixture.view.isLoading());
        fixture.view.setContent(fixture.content(QStringLiteral("short\n"), false, QStringLiteral("/p/short.c")));
        EXPECT_FALSE(fixture.view.isLoading());
        QCoreApplication::processEvents();
        EXPECT_EQ(document->toPlainText(), QStringLiteral("short\n"));
    }
}

} // namespace
