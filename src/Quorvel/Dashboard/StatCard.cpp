/*
 * Lays out one tile of title, large value and detail line, and keeps the value readable at
 * whatever width the tile is given. setTile stores the raw value and passes one-line texts to the
 * labels; fitValue works from that stored value, so it can run again after each resize or font
 * change. restyle does the same for the text colours and the tinted symbol when the palette
 * changes. Both start from the widget's own font and palette, not from what the labels held
 * before.
 */
#include "Quorvel/Dashboard/StatCard.h"

#include "Quorvel/Dashboard/DashboardCard.h"
#include "Quorvel/Style/ElidedLabel.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace {

QFont statCardValueFont(const QFont &base)
{
    return roleFont(FontRole::title2, base);
}

} // namespace

StatCard::StatCard(QWidget *parent)
    : QWidget(parent)
    , m_symbol(new QLabel(this))
    , m_title(plainLabel(QString(), this))
    , m_valueLabel(plainLabel(QString(), this))
    , m_detailLabel(new ElidedLabel(Qt::ElideRight, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(lineSpacing);

    auto *heading = new QHBoxLayout;
    heading->setContentsMargins(0, 0, 0, 0);
    heading->setSpacing(4);
    const QFont caption = roleFont(FontRole::caption, font());
    m_symbol->setFont(caption);
    m_title->setFont(caption);
    // An ignored width keeps a long title from widening the tile; the stretch of 1 below then
    // gives it the room left beside the symbol.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    heading->addWidget(m_symbol);
    heading->addWidget(m_title, 1);
    layout->addLayout(heading);

    // The value's line keeps the height of its full size, however far it shrinks, and asks
    // for no width: the tile's width decides how large it is drawn.
    const QFont valueFont = statCardValueFont(font());
    m_valueLabel->setFont(valueFont);
    m_valueLabel->setWordWrap(false);
    m_valueLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_valueLabel->setFixedHeight(QFontMetrics(valueFont).height());
    m_valueLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(m_valueLabel);

    m_detailLabel->setFont(caption);
    layout->addWidget(m_detailLabel);

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
    restyle();
}

void StatCard::setTile(
    const QString &title, const QString &value, const std::optional<QString> &detail, const QString &systemImage)
{
    m_value = value;
    m_detail = detail;
    // The symbol is a pixmap drawn in the current colour, so it is redrawn just when its name
    // changes.
    if (systemImage != m_systemImage) {
        m_systemImage = systemImage;
        restyle();
    }
    m_title->setText(lineBreaksAsSpaces(title));
    // A single space keeps the detail's line when there is none.
    m_detailLabel->setFullText(detail ? lineBreaksAsSpaces(*detail) : QStringLiteral(" "));
    QString spoken = title + QStringLiteral(", ") + value;
    // A missing detail and an empty one are both left out here, so the spoken name does not end in
    // a stray comma.
    if (detail && !detail->isEmpty())
        spoken += QStringLiteral(", ") + *detail;
    setAccessibleName(spoken);
    fitValue();
}

QString StatCard::title() const
{
    return m_title->text();
}

QString StatCard::shownValue() const
{
    return m_valueLabel->text();
}

int StatCard::valuePixelSize() const
{
    return m_valueLabel->font().pixelSize();
}

// Tries whole pixel sizes downwards and returns the first that fits. With a full size of 22, the
// smallest is 15.4 rounded up to 16: sizes 22 to 17 are measured, and 16 is returned unmeasured,
// so the caller must still be ready to cut the text. A font set in points reports no pixel size,
// hence the lookup through QFontInfo.
int StatCard::fittedPixelSize(const QString &text, const QFont &font, int width)
{
    const int full = font.pixelSize() > 0 ? font.pixelSize() : int(std::lround(QFontInfo(font).pixelSize()));
    const int smallest = std::max(1, int(std::ceil(full * minimumValueScale)));
    QFont trial = font;
    for (int size = full; size > smallest; --size) {
        trial.setPixelSize(size);
        if (QFontMetricsF(trial).horizontalAdvance(text) <= width)
            return size;
    }
    return smallest;
}

void StatCard::fitValue()
{
    const QString line = lineBreaksAsSpaces(m_value);
    const int width = std::max(0, m_valueLabel->width());
    // Starting again from the full-size font lets a shrunken value grow back when the tile widens.
    QFont font = statCardValueFont(this->font());
    font.setPixelSize(fittedPixelSize(line, font, width));
    m_valueLabel->setFont(font);
    // Measured with the fitted font, so a line that fits comes back whole.
    m_valueLabel->setText(QFontMetricsF(font).elidedText(line, Qt::ElideRight, width));
}

void StatCard::restyle()
{
    const QColor secondary = secondaryTextColor(palette());
    setTextColor(m_title, secondary);
    setTextColor(m_detailLabel, secondary);
    setSymbolPixmap(m_symbol, m_systemImage, secondary);
}

void StatCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyle();
    else if (event->type() == QEvent::FontChange)
        fitValue();
}

void StatCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitValue();
}

void StatCard::paintEvent(QPaintEvent *)
{
    paintCardBackground(this, DashboardCard::fill(palette()), cornerRadius);
}

} // namespace quorvel
