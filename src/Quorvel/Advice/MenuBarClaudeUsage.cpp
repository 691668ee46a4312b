#include "Quorvel/Advice/MenuBarClaudeUsage.h"

#include "Quorvel/Advice/ClaudeUsageStore.h"
#include "Quorvel/Advice/UsageText.h"
#include "Quorvel/App/AppState.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "Quorvel/Tray/MenuBarToday.h"
#include "QuorvelCore/Text/Formatting.h"
#include "QuorvelShared/Foundation/LocalTime.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quorvel {

namespace {

constexpr int usageDotDiameter = 7;

// The limit's colour as a filled circle, for the eye only.
class UsageDot final : public QWidget {
public:
    UsageDot(NamedColor color, QWidget *parent) : QWidget(parent), m_color(color)
    {
        setFixedSize(usageDotDiameter, usageDotDiameter);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(namedColor(m_color, palette()));
        painter.drawEllipse(QRectF(rect()));
    }

private:
    NamedColor m_color;
};

} // namespace

MenuBarClaudeUsage::MenuBarClaudeUsage(AppState &state, QWidget *parent)
    : QWidget(parent), m_state(state), m_lines(new QWidget(this)), m_lineLayout(new QVBoxLayout(m_lines))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_lineLayout->setContentsMargins(14, 8, 14, 8);
    m_lineLayout->setSpacing(4);
    column->addWidget(m_lines);
    column->addWidget(menuBarDivider(this));

    connect(&state.claudeUsage(), &ClaudeUsageStore::usageChanged, this, &MenuBarClaudeUsage::refresh);
    m_rewording.setInterval(std::chrono::minutes(1));
    connect(&m_rewording, &QTimer::timeout, this, &MenuBarClaudeUsage::refresh);
    refresh();
}

void MenuBarClaudeUsage::refresh()
{
    const std::optional<ClaudeUsage> &usage = m_state.claudeUsage().usage();
    setVisible(usage.has_value());
    while (QLayoutItem *item = m_lineLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!usage)
        return;
    const QDateTime now = m_state.now();
    const QTimeZone zone = userTimeZone();
    m_lines->setToolTip(plainToolTip(QStringLiteral("Your Claude plan’s limits, checked ")
                                     + relativeDate(usage->checkedAt, now, zone)));
    if (usage->session)
        m_lineLayout->addWidget(line(QStringLiteral("5-hour"), *usage->session, [&](const QDateTime &at) {
            return UsageText::sessionReset(at, now, zone);
        }));
    if (usage->week)
        m_lineLayout->addWidget(line(QStringLiteral("Week"), *usage->week, [&](const QDateTime &at) {
            return UsageText::weekReset(at, now, zone);
        }));
}

QWidget *MenuBarClaudeUsage::line(const QString &name, const ClaudeUsage::Limit &limit, const Resets &resets)
{
    auto *row = new QWidget(m_lines);
    row->setObjectName(QStringLiteral("usageLine"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new UsageDot(UsageText::limitColor(limit.percentUsed), row), 0, Qt::AlignVCenter);
    auto *text = plainLabel(QStringLiteral("Claude ") + name + QStringLiteral(": ")
                                + QString::number(limit.percentUsed) + QStringLiteral("% used"),
                            row);
    text->setObjectName(QStringLiteral("usageText"));
    applyFont(text, FontRole::callout);
    layout->addWidget(text, 0, Qt::AlignVCenter);
    layout->addStretch();
    if (limit.resetsAt) {
        auto *reset = plainLabel(resets(*limit.resetsAt), row);
        reset->setObjectName(QStringLiteral("usageReset"));
        applyFont(reset, FontRole::caption);
        makeSecondary(reset);
        layout->addWidget(reset, 0, Qt::AlignVCenter);
    }
    return row;
}

void MenuBarClaudeUsage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_rewording.start();
}

void MenuBarClaudeUsage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_rewording.stop();
}

} // namespace quorvel
