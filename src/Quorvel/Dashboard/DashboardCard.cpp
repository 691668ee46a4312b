#include "Quorvel/Dashboard/DashboardCard.h"

#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quorvel {

DashboardCard::DashboardCard(const QString &title, const QString &systemImage, QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_systemImage(systemImage)
    , m_symbol(new QLabel(this))
    , m_title(plainLabel(title, this))
    , m_content(content)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(spacing);

    auto *heading = new QHBoxLayout;
    heading->setContentsMargins(0, 0, 0, 0);
    heading->setSpacing(5);
    QFont font = roleFont(FontRole::subheadline, m_title->font());
    font.setWeight(QFont::DemiBold);
    m_title->setFont(font);
    m_symbol->setFont(font);
    m_symbol->setAccessibleName(QString());
    heading->addWidget(m_symbol);
    heading->addWidget(m_title);
    heading->addStretch(1);
    layout->addLayout(heading);
    if (m_content) {
        m_content->setParent(this);
        layout->addWidget(m_content);
    }
    // The full width of its column; its height is the height for that width, which the
    // grid and the page's column (whose stretch takes the space left) give it. A vertical
    // policy that does not grow would cap that at the preferred height, measured at the
    // preferred width, and cut wrapped text off in any narrower column.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    restyle();
}

QString DashboardCard::title() const
{
    return m_title->text();
}

QColor DashboardCard::fill(const QPalette &palette)
{
    return quaternaryColor(palette);
}

void DashboardCard::restyle()
{
    const QColor color = secondaryTextColor(palette());
    setTextColor(m_title, color);
    setSymbolPixmap(m_symbol, m_systemImage, color);
}

void DashboardCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

void DashboardCard::paintEvent(QPaintEvent *)
{
    paintCardBackground(this, fill(palette()), cornerRadius);
}

} // namespace quorvel
