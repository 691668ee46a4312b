/*
 * Fills a widget one pixel high with the separator colour, which it reads from the palette at each
 * paint.
 */
#include "Quorvel/MarkdownView/DividerLine.h"

#include "Quorvel/Style/Style.h"

#include <QPainter>

namespace quorvel {

DividerLine::DividerLine(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DividerLine::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), separatorColor(palette()));
}

} // namespace quorvel
