/*
 * A plain-text editor that lets its owner act just before the text is painted or used. Keys, input
 * methods, the context menu and inserted data each run the beforeInput hook ahead of the base
 * class, and painting runs its own hook. Return goes to insertIndentedLineBreak instead of the
 * base class when the text is editable.
 */
#include "Quorvel/Code/CodeEditor.h"

#include <QKeyEvent>
#include <QTextBlock>

namespace quorvel {

CodeEditor::CodeEditor(QWidget *parent)
    : QPlainTextEdit(parent)
{
}

void CodeEditor::forEachVisibleBlock(const std::function<bool(const QTextBlock &, qreal)> &visit) const
{
    const qreal height = viewport()->height();
    QTextBlock block = firstVisibleBlock();
    if (!block.isValid())
        return;
    // Only the first block's position is asked for; the later tops are summed from the block
    // heights.
    qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
    while (block.isValid() && top <= height) {
        if (!visit(block, top))
            return;
        top += blockBoundingRect(block).height();
        block = block.next();
    }
}

QRectF CodeEditor::blockRect(const QTextBlock &block) const
{
    return blockBoundingGeometry(block).translated(contentOffset());
}

void CodeEditor::insertIndentedLineBreak()
{
    QTextCursor cursor = textCursor();
    const QTextBlock block = document()->findBlock(cursor.selectionStart());
    const QString line = block.text();
    // Indentation is counted only up to the caret or the selection's start: with four leading
    // spaces and the caret after two, the new line gets two.
    const int caret = cursor.selectionStart() - block.position();
    int indent = 0;
    while (indent < caret && (line[indent] == u' ' || line[indent] == u'\t'))
        ++indent;
    // A line feed through insertText makes a block with the current block's format.
    cursor.beginEditBlock();
    cursor.insertText(u'\n' + line.left(indent));
    cursor.endEditBlock();
    // textCursor() returned a copy, so the moved caret has to be set back.
    setTextCursor(cursor);
    ensureCursorVisible();
}

void CodeEditor::beforeInput()
{
    if (m_beforeInput)
        m_beforeInput();
}

void CodeEditor::inputMethodEvent(QInputMethodEvent *event)
{
    beforeInput();
    QPlainTextEdit::inputMethodEvent(event);
}

void CodeEditor::contextMenuEvent(QContextMenuEvent *event)
{
    beforeInput();
    QPlainTextEdit::contextMenuEvent(event);
}

void CodeEditor::insertFromMimeData(const QMimeData *source)
{
    // A paste by key has already run the hook in keyPressEvent, so the hook must bear being called
    // twice; a drop arrives only here.
    beforeInput();
    QPlainTextEdit::insertFromMimeData(source);
}

void CodeEditor::keyPressEvent(QKeyEvent *event)
{
    // Runs for read-only text too, where keys can still select or copy everything.
    beforeInput();
    // Shift+Return would insert U+2028, which a code file must not get in place of a line
    // break; both are the one insert-newline command.
    if (!isReadOnly()
        && (event->matches(QKeySequence::InsertParagraphSeparator)
            || event->matches(QKeySequence::InsertLineSeparator))) {
        insertIndentedLineBreak();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void CodeEditor::paintEvent(QPaintEvent *event)
{
    if (m_beforePaint)
        m_beforePaint();
    QPlainTextEdit::paintEvent(event);
}

void CodeEditor::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    emit resized();
}

} // namespace quorvel
