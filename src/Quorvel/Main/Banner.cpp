/*
 * Lays out the notice strip and keeps its colours in step with the palette. The symbol is a pixmap
 * drawn in one colour, so a palette change has to draw it again, while the background looks its
 * colour up on each paint.
 */
#include "Quorvel/Main/Banner.h"

#include "Quorvel/Style/Style.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace quorvel {

Banner::Banner(const QString &systemImage, NamedColor tint, std::function<void()> dismiss, QWidget *parent)
    : QWidget(parent), m_systemImage(systemImage), m_tint(tint), m_symbol(new QLabel(this)), m_text(new QLabel(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    // Plain text keeps characters such as < in a message from being read as markup, which QLabel
    // would otherwise detect by itself.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *button = new QPushButton(QStringLiteral("Dismiss"), this);
    button->setFlat(true);
    connect(button, &QPushButton::clicked, this, [dismiss] { dismiss(); });
    layout->addWidget(m_symbol, 0, Qt::AlignTop);
    layout->addWidget(m_text, 1, Qt::AlignTop);
    layout->addWidget(button, 0, Qt::AlignTop);
    // The casts give the braced list a single element type; a label and a button pointer side by
    // side would not deduce one.
    for (QWidget *part : {static_cast<QWidget *>(m_text), static_cast<QWidget *>(button)})
        applyFont(part, FontRole::callout);
    applyTint();
}

void Banner::setText(const QString &text)
{
    m_text->setText(text);
}

QString Banner::text() const
{
    return m_text->text();
}

void Banner::applyTint()
{
    m_symbol->setPixmap(symbolIcon(m_systemImage, namedColor(m_tint, palette())).pixmap(16, 16));
}

void Banner::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The base class has handled the event by now, so palette() already gives the new colours.
    if (event->type() == QEvent::PaletteChange)
        applyTint();
}

void Banner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor fill = namedColor(m_tint, palette());
    fill.setAlphaF(0.1f);
    painter.fillRect(rect(), fill);
}

} // namespace quorvel
