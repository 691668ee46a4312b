// The code text view keeps a file's text exact through loading, editing and undo; takes
// outside updates as the file pane and the diff views give them; indents on Return; and
// colours after a typing pause only for the text the pause was for.
#include "Quorvel/Code/CodeTextView.h"
#include "Quorvel/Code/LineNumberRuler.h"
#include "QuorvelShared/Foundation/FileRead.h"

#include "support/EventLoopWait.h"
#include "support/ManualDebounceTimer.h"
#include "support/QStringPrinter.h"

#include <QPlainTextEdit>
#include <QScrollBar>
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

} // namespace
