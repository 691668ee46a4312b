#pragma once

#include <QPlainTextEdit>

#include <functional>

namespace quorvel {

// The text widget inside CodeTextView: a plain-text editor with auto-indent on Return, whose
// layout queries the ruler and the colouring need. GUI thread only.
class CodeEditor final : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CodeEditor(QWidget *parent = nullptr);

    // Called before each paint, so that blocks coming into view get their colours first.
    void setBeforePaint(std::function<void()> beforePaint) { m_beforePaint = std::move(beforePaint); }
    // Called before a key, an input method, a context menu or inserted data acts on the text,
    // so that it acts on the whole text.
    void setBeforeInput(std::function<void()> beforeInput) { m_beforeInput = std::move(beforeInput); }

    // The blocks that intersect the viewport, in order, with their top edges in viewport
    // coordinates; stops when `visit` returns false.
    void forEachVisibleBlock(const std::function<bool(const QTextBlock &block, qreal top)> &visit) const;
    // The block's bounding rectangle in viewport coordinates.
    QRectF blockRect(const QTextBlock &block) const;

    // Room at the left of the text for the line numbers.
    void setLeftMargin(int width) { setViewportMargins(width, 0, 0, 0); }

    // Inserts a line break followed by the spaces and tabs that begin the caret's line before
    // the caret, replacing the selection, as one undoable edit that keeps the block's format.
    void insertIndentedLineBreak();

signals:
    void resized();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void beforeInput();

    std::function<void()> m_beforePaint;
    std::function<void()> m_beforeInput;
};

} // namespace quorvel
