/*
 * Lays out a bullet and a wrapping text side by side and keeps both in the secondary colour, which
 * is worked out again whenever the widget's palette changes.
 */
#include "Quorvel/Today/BulletText.h"

#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace quorvel {

BulletText::BulletText(const QString &text, QWidget *parent)
    : QWidget(parent), m_bullet(new QLabel(QStringLiteral("\u2022"), this)), m_text(plainLabel(text, this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_text->setObjectName(QStringLiteral("bulletText"));
    m_text->setWordWrap(true);
    for (QLabel *label : {m_bullet, m_text})
        applyFont(label, FontRole::callout);
    row->addWidget(m_bullet, 0, Qt::AlignTop);
    row->addWidget(m_text, 1, Qt::AlignTop);
    updateColors();
}

QString BulletText::text() const
{
    return m_text->text();
}

void BulletText::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        updateColors();
}

// Only the labels' palettes are set, not the widget's own, so this does not set off
// `changeEvent()` again. `this->` is needed because the local `palette` hides the method.
void BulletText::updateColors()
{
    for (QLabel *label : {m_bullet, m_text}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, secondaryTextColor(this->palette()));
        label->setPalette(palette);
    }
}

} // namespace quorvel
