/*
 * Builds a page whose icon, heading and wrapped text stand between two stretches, which share the
 * spare height and so keep the group in the middle. Buttons come later, into the same group.
 */
#include "Quorvel/Main/Pages.h"

#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

UnavailablePage::UnavailablePage(const QString &symbol, const QString &title, const QString &description,
                                 QWidget *parent)
    : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    QVBoxLayout *layout = m_layout;
    layout->addStretch();
    auto *icon = new QLabel(this);
    icon->setPixmap(symbolIcon(symbol, secondaryTextColor(palette())).pixmap(48, 48));
    icon->setAlignment(Qt::AlignCenter);
    QLabel *heading = plainLabel(title, this);
    applyFont(heading, FontRole::title2);
    heading->setAlignment(Qt::AlignCenter);
    QLabel *text = plainLabel(description, this);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    makeSecondary(text);
    layout->addWidget(icon);
    layout->addWidget(heading);
    layout->addWidget(text);
    layout->addStretch();
}

QPushButton *UnavailablePage::addButton(const QString &text)
{
    return addButton(new QPushButton(text, this));
}

QPushButton *UnavailablePage::addButton(QPushButton *button)
{
    // The last layout item is the lower stretch, so the button goes in just before it: with five
    // items (stretch, icon, heading, text, stretch) at index 4. A further button would land under
    // the first.
    m_layout->insertWidget(m_layout->count() - 1, button, 0, Qt::AlignHCenter);
    return button;
}

} // namespace quorvel
