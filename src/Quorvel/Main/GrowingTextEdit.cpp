/*
 * Keeps a plain text field as tall as its laid-out lines, between a lower bound and an optional
 * upper one. Edits, resizes and font or style changes all end in `fit`, which counts the lines and
 * sets the scroll bar policy and the fixed height together.
 */
#include "Quorvel/Main/GrowingTextEdit.h"

#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>

namespace quorvel {

GrowingTextEdit::GrowingTextEdit(int minimumLines, int maximumLines, QWidget *parent)
    : QPlainTextEdit(parent), m_minimumLines(std::max(minimumLines, 1)), m_maximumLines(maximumLines)
{
    setTabChangesFocus(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(this, &QPlainTextEdit::textChanged, this, &GrowingTextEdit::fit);
    fit();
}

int GrowingTextEdit::lineCount() const
{
    int lines = 0;
    // A block with no layout, or one reporting no lines yet, still counts as one, so an empty text
    // is one line high.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += std::max(block.layout() ? block.layout()->lineCount() : 1, 1);
    return lines;
}

void GrowingTextEdit::fit()
{
    const int lines = lineCount();
    const bool capped = m_maximumLines > 0 && lines > m_maximumLines;
    setVerticalScrollBarPolicy(capped ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // With bounds 2 and 6, one line shows as 2 and nine lines as 6 with scrolling. The minimum
    // wins over a smaller maximum.
    const int shown = std::max(capped ? m_maximumLines : lines, m_minimumLines);
    // The frame and the document's own margin above and below the text.
    const int margins = int(document()->documentMargin() * 2) + contentsMargins().top() + contentsMargins().bottom();
    setFixedHeight(shown * fontMetrics().lineSpacing() + margins);
}

void GrowingTextEdit::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    // A new width wraps the text differently. The height set here may resize the field again; that
    // ends once the height comes out unchanged.
    fit();
}

void GrowingTextEdit::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fit();
}

} // namespace quorvel
