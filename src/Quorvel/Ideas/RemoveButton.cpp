/*
 * Draws a remove symbol in a colour taken from the palette and passes each click to the function
 * given at construction.
 */
#include "Quorvel/Ideas/RemoveButton.h"

#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"

#include <QEvent>

namespace quorvel {

RemoveButton::RemoveButton(const QString &help, std::function<void()> action, QWidget *parent)
    : QToolButton(parent)
{
    setAutoRaise(true);
    setIconSize(QSize(16, 16));
    setToolTip(plainToolTip(help));
    setAccessibleName(help);
    setCursor(Qt::PointingHandCursor);
    setIcon(symbolIcon(QStringLiteral("xmark.circle.fill"), tertiaryColor(palette())));
    connect(this, &QToolButton::clicked, this, [action = std::move(action)] { action(); });
}

void RemoveButton::changeEvent(QEvent *event)
{
    QToolButton::changeEvent(event);
    // The icon is made for one colour, so a palette change, such as a switch to dark mode, needs a
    // new one.
    if (event->type() == QEvent::PaletteChange)
        setIcon(symbolIcon(QStringLiteral("xmark.circle.fill"), tertiaryColor(palette())));
}

} // namespace quorvel
