/*
 * Keeps the whole text and shows a shortened copy of it, cut again whenever the text, the width or
 * the font changes.
 */
#include "Quorvel/Style/ElidedLabel.h"

#include "QuorvelShared/Foundation/TextRules.h"

#include <QEvent>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace quorvel {

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, QWidget *parent)
    : QLabel(parent), m_mode(mode)
{
    setTextFormat(Qt::PlainText);
    // The layout may give any width, since elide() fits the text to it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString &text)
{
    m_full = text;
    m_line = lineBreaksAsSpaces(text);
    elide();
    updateGeometry();
}

// Measured on the whole line, not on the text shown; otherwise each cut would shrink the next
// hint.
QSize ElidedLabel::sizeHint() const
{
    // Rounded up: a label given exactly this width must show the whole line.
    return {int(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_line))), fontMetrics().height()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {0, fontMetrics().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        elide();
}

void ElidedLabel::elide()
{
    setText(fontMetrics().elidedText(m_line, m_mode, std::max(0, width())));
}

} // namespace quorvel
