/*
 * Puts the canvas above a footer with a read-out and a colour legend. setData() hands the canvas a
 * grid only when something it draws has changed, and the canvas reports hover changes back by
 * signal. Both paths end in updateReadOut(), which combines the canvas's grid and hovered day with
 * the session count, zone and locale kept here. Canvas and legend both take their colours from
 * color(), so the two match.
 */
#include "Quorvel/Dashboard/CommitGridGraph.h"

#include "Quorvel/Dashboard/CommitGridCanvas.h"
#include "Quorvel/Dashboard/CommitGridLayout.h"
#include "Quorvel/Main/AccessibleActions.h"
#include "Quorvel/Style/ElidedLabel.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// The legend's five squares, level 0 to 4 from left to right.
class CommitGridLegend final : public QWidget {
public:
    explicit CommitGridLegend(QWidget *parent)
        : QWidget(parent)
    {
        // The gaps lie only between squares, one fewer than there are levels, so the last square
        // painted ends exactly at the right edge.
        const int width = ContributionGraph::levelCount * ContributionGraph::legendSquare
            + (ContributionGraph::levelCount - 1) * ContributionGraph::footerSpacing;
        setFixedSize(width, ContributionGraph::legendSquare);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        for (int level = 0; level < ContributionGraph::levelCount; ++level) {
            painter.setBrush(ContributionGraph::color(level, palette()));
            const qreal x = level * (ContributionGraph::legendSquare + ContributionGraph::footerSpacing);
            painter.drawRoundedRect(QRectF(x, 0, ContributionGraph::legendSquare, ContributionGraph::legendSquare),
                ContributionGraph::legendCornerRadius, ContributionGraph::legendCornerRadius);
        }
    }
};

} // namespace

ContributionGraph::ContributionGraph(QWidget *parent)
    : QWidget(parent)
    , m_canvas(new CommitGridCanvas(this))
    , m_footer(new QWidget(this))
    , m_readOut(new ElidedLabel(Qt::ElideRight, m_footer))
    , m_less(plainLabel(QStringLiteral("Less"), m_footer))
    , m_more(plainLabel(QStringLiteral("More"), m_footer))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->addWidget(m_canvas);

    auto *footer = new QHBoxLayout(m_footer);
    footer->setContentsMargins(0, 0, 0, 0);
    footer->setSpacing(footerSpacing);
    applyFont(m_readOut, FontRole::caption);
    applyFont(m_less, FontRole::caption2);
    applyFont(m_more, FontRole::caption2);
    // The read-out gives way to the legend in a narrow card.
    footer->addWidget(m_readOut, 1, Qt::AlignVCenter);
    footer->addWidget(m_less, 0, Qt::AlignVCenter);
    footer->addWidget(new CommitGridLegend(m_footer), 0, Qt::AlignVCenter);
    footer->addWidget(m_more, 0, Qt::AlignVCenter);
    layout->addWidget(m_footer);
    // The footer reads as one element: the read-out, then the legend's two words.
    AccessibleActions::Element element;
    element.role = QAccessible::StaticText;
    element.childrenIgnored = true;
    AccessibleActions::set(m_footer, std::move(element));

    connect(m_canvas, &CommitGridCanvas::hoveredChanged, this, &ContributionGraph::updateReadOut);
    restyle();
    updateReadOut();
}

void ContributionGraph::setData(const ContributionCalendar &grid, const ContributionCalendar::Calendar &calendar,
    qint64 sessionCount, const QByteArray &locale)
{
    // Compared with the values of the previous call, so it has to come before the assignments
    // below. The session count is left out because it affects the read-out and not the canvas.
    const bool sameGrid = m_canvas->grid() && *m_canvas->grid() == grid && m_calendar.zone == calendar.zone
        && m_calendar.firstDayOfWeek == calendar.firstDayOfWeek && m_locale == locale;
    m_calendar = calendar;
    m_locale = locale;
    m_sessionCount = sessionCount;
    // setGrid() emits hoveredChanged, which runs updateReadOut() at once; the calendar, locale and
    // session count must therefore be stored by now.
    if (!sameGrid)
        m_canvas->setGrid(grid, calendar.zone, locale);
    // Needed when the grid stayed the same but the session count changed; otherwise it finds the
    // text already set and returns.
    updateReadOut();
}

// Level 0 is a faint tint of the secondary text colour, and levels 1 to 3 are green at 35, 55 and
// 78 percent opacity. Level 4, like a value outside the range, keeps the green as the palette
// gives it, in line with the canvas's own fallback.
QColor ContributionGraph::color(qint64 level, const QPalette &palette)
{
    QColor fill = level == 0 ? secondaryTextColor(palette) : namedColor(NamedColor::green, palette);
    switch (level) {
    case 0:
        fill.setAlphaF(0.15f);
        break;
    case 1:
        fill.setAlphaF(0.35f);
        break;
    case 2:
        fill.setAlphaF(0.55f);
        break;
    case 3:
        fill.setAlphaF(0.78f);
        break;
    default:
        break;
    }
    return fill;
}

const ContributionCalendar *ContributionGraph::grid() const
{
    return m_canvas->grid();
}

std::optional<ContributionCalendar::Day> ContributionGraph::hovered() const
{
    return m_canvas->hovered();
}

QString ContributionGraph::readOut() const
{
    // The whole text, even where the label shows it shortened.
    return m_readOut->fullText();
}

void ContributionGraph::updateReadOut()
{
    const ContributionCalendar *grid = m_canvas->grid();
    const QString text = grid ? CommitGridLayout::readOut(*grid, m_sessionCount, m_canvas->hovered(), m_calendar.zone,
                             m_locale.isEmpty() ? nullptr : m_locale.constData())
                              : QString();
    // The label and the footer's accessible name change together below, so comparing one of them
    // is enough to leave both alone.
    if (text == m_readOut->fullText())
        return;
    m_readOut->setFullText(text);
    // The footer hides its children from assistive tools, so the legend's two words have to be
    // part of its own name. Without a text the name is empty, not a lone "Less, More".
    m_footer->setAccessibleName(text.isEmpty() ? QString() : text + QStringLiteral(", Less, More"));
}

// The labels are given a colour worked out from the palette, which would go stale when the palette
// changes. The canvas and the legend look theirs up at each paint and need no such step.
void ContributionGraph::restyle()
{
    for (QLabel *label : std::initializer_list<QLabel *> {m_readOut, m_less, m_more})
        setTextColor(label, secondaryTextColor(palette()));
}

void ContributionGraph::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

} // namespace quorvel
