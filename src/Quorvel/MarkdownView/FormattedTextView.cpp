#include "Quorvel/MarkdownView/FormattedTextView.h"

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
    setLineWrapMode(wraps ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    setSizePolicy(wraps ? QSizePolicy::Preferred : QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateGeometry();
}

int FormattedTextView::heightForWidth(int width) const
{
    QTextDocument *text = document();
    const qreal before = text->textWidth();
    text->setTextWidth(m_wraps ? qMax(1, width) : -1);
    const qreal height = text->size().height();
    text->setTextWidth(before);
    return qCeil(height);
}

QSize FormattedTextView::sizeHint() const
{
    const int width = qCeil(document()->idealWidth());
    return {width, heightForWidth(m_wraps ? qMax(width, this->width()) : width)};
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

void FormattedTextView::resizeEvent(QResizeEvent *event)
{
    QTextBrowser::resizeEvent(event);
    if (heightForWidth(width()) != height())
        updateGeometry();
}

} // namespace quorvel
