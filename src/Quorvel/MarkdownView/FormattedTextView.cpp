#include "Quorvel/MarkdownView/FormattedTextView.h"

#include <QEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextDocument>
#include <QtMath>

namespace quorvel {

FormattedTextView::FormattedTextView(QWidget *parent) : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setContextMenuPolicy(Qt::NoContextMenu);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    document()->setDocumentMargin(0);
    document()->setUndoRedoEnabled(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setSelectable(true);
    connect(document(), &QTextDocument::contentsChanged, this, &FormattedTextView::forgetHeights);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        emit linkActivated(url.toString(QUrl::FullyEncoded));
    });
}

void FormattedTextView::setSelectable(bool selectable)
{
    setTextInteractionFlags(selectable ? Qt::TextBrowserInteraction
                                       : Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    setFocusPolicy(selectable ? Qt::ClickFocus : Qt::NoFocus);
}

void FormattedTextView::setWraps(bool wraps)
{
    m_wraps = wraps;
    forgetHeights();
    setLineWrapMode(wraps ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    setSizePolicy(wraps ? QSizePolicy::Preferred : QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateGeometry();
}

int FormattedTextView::heightForWidth(int width) const
{
    const int wrapWidth = m_wraps ? qMax(1, width) : -1;
    for (const MeasuredHeight &measured : m_heights) {
        if (measured.width == wrapWidth)
            return measured.height;
    }
    // A view in place gets its document back at its own width; one not yet given a place
    // keeps it at the width asked for, which is mostly the width it gets next, so that its
    // own layout then finds the work done.
    QTextDocument *text = document();
    const qreal before = text->textWidth();
    text->setTextWidth(wrapWidth);
    const int height = qCeil(text->size().height());
    if (before != qreal(wrapWidth) && testAttribute(Qt::WA_Resized) && before == qreal(viewport()->width()))
        text->setTextWidth(before);
    m_heights[m_nextHeight] = {wrapWidth, height};
    m_nextHeight = (m_nextHeight + 1) % m_heights.size();
    return height;
}

void FormattedTextView::forgetHeights()
{
    m_heights.fill({});
}

QSize FormattedTextView::sizeHint() const
{
    const int width = qCeil(document()->idealWidth());
    if (!m_wraps)
        return {width, heightForWidth(width)};
    // As tall as at the width the document is laid out for now: any other width would lay
    // it out again.
    const qreal laidOut = document()->textWidth();
    return {width, heightForWidth(laidOut > 0 ? qCeil(laidOut) : qMax(width, this->width()))};
}

QSize FormattedTextView::minimumSizeHint() const
{
    if (!m_wraps)
        return sizeHint();
    return {0, 0};
}

QVariant FormattedTextView::loadResource(int, const QUrl &)
{
    return {};
}

void FormattedTextView::changeEvent(QEvent *event)
{
    QTextBrowser::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        forgetHeights();
}

void FormattedTextView::resizeEvent(QResizeEvent *event)
{
    // Measured at this width before it was placed, the document is laid out for it already:
    // the text edit hears of a height change only, which lays nothing out again.
    if (m_wraps && event->oldSize().width() != event->size().width()
        && document()->textWidth() == qreal(viewport()->width())) {
        QResizeEvent heightOnly(event->size(), QSize(event->size().width(), event->oldSize().height()));
        QTextBrowser::resizeEvent(&heightOnly);
    } else {
        QTextBrowser::resizeEvent(event);
    }
    if (heightForWidth(width()) != height())
        updateGeometry();
}

} // namespace quorvel
