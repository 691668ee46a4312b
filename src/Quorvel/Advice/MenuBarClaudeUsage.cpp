/*
 * Fills two lasting rows, each with a dot, a usage text and a reset time, from the store's latest
 * reading. The store's change signal, the timer and each showing of the widget request a coalesced
 * update, which ends in refresh(); the constructor calls refresh() directly. refresh() hides the
 * whole widget without a reading, and otherwise hands each limit to line() together with the
 * function that words its reset time.
 */
#include "Quorvel/Advice/MenuBarClaudeUsage.h"

#include "Quorvel/Advice/ClaudeUsageStore.h"
#include "Quorvel/Advice/UsageText.h"
#include "Quorvel/App/AppState.h"
#include "Quorvel/Main/CoalescedUpdate.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "Quorvel/Tray/MenuBarToday.h"
#include "QuorvelCore/Text/Formatting.h"
#include "QuorvelShared/Foundation/LocalTime.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quorvel {

namespace {

constexpr int usageDotDiameter = 7;

} // namespace

// The limit's colour as a filled circle, for the eye only.
class MenuBarUsageDot final : public QWidget {
public:
    explicit MenuBarUsageDot(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(usageDotDiameter, usageDotDiameter);
    }

    void setColor(NamedColor color)
    {
        // The rows are refilled every minute while shown, so an unchanged colour asks for no
        // repaint.
        if (color == m_color)
            return;
        m_color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The named colour is resolved against the palette at each paint, so the dot needs no
        // handling of palette changes, unlike the reset label.
        painter.setBrush(namedColor(m_color, palette()));
        painter.drawEllipse(QRectF(rect()));
    }

private:
    NamedColor m_color = NamedColor::green;
};

// One line of the tray's limits: the dot, the usage, a stretch and the reset time.
class MenuBarUsageLine final : public QWidget {
public:
    explicit MenuBarUsageLine(QWidget *parent)
        : QWidget(parent), dot(new MenuBarUsageDot(this)), text(plainLabel(QString(), this)),
          reset(plainLabel(QString(), this))
    {
        setObjectName(QStringLiteral("usageLine"));
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        layout->addWidget(dot, 0, Qt::AlignVCenter);
        text->setObjectName(QStringLiteral("usageText"));
        applyFont(text, FontRole::callout);
        layout->addWidget(text, 0, Qt::AlignVCenter);
        // The stretch takes the spare width, which keeps the reset time at the far edge whatever
        // the length of the usage text.
        layout->addStretch();
        reset->setObjectName(QStringLiteral("usageReset"));
        applyFont(reset, FontRole::caption);
        makeSecondary(reset);
        layout->addWidget(reset, 0, Qt::AlignVCenter);
    }

    MenuBarUsageDot *const dot;
    QLabel *const text;
    QLabel *const reset;

protected:
    void changeEvent(QEvent *event) override
    {
        QWidget::changeEvent(event);
        // The new palette is set on the child label, not on this row, so it does not bring the row
        // another PaletteChange and the handler cannot loop.
        if (event->type() == QEvent::PaletteChange)
            UsageText::makeSecondaryAfresh(reset);
    }
};

// Both rows take m_lines as their parent, so it has to be declared before them: members are
// initialised in the order of their declaration.
MenuBarClaudeUsage::MenuBarClaudeUsage(AppState &state, QWidget *parent)
    : QWidget(parent), m_state(state), m_lines(new QWidget(this)), m_session(new MenuBarUsageLine(m_lines)),
      m_week(new MenuBarUsageLine(m_lines)), m_update(new CoalescedUpdate(this, [this] { refresh(); }))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *lineLayout = new QVBoxLayout(m_lines);
    lineLayout->setContentsMargins(14, 8, 14, 8);
    lineLayout->setSpacing(4);
    lineLayout->addWidget(m_session);
    lineLayout->addWidget(m_week);
    column->addWidget(m_lines);
    // The divider goes into the outer column, not into m_lines, so the rows' margins of 14 do not
    // shorten it.
    column->addWidget(menuBarDivider(this));

    const auto request = [this] { m_update->request(); };
    connect(&state.claudeUsage(), &ClaudeUsageStore::usageChanged, this, request);
    m_rewording.setInterval(std::chrono::minutes(1));
    connect(&m_rewording, &QTimer::timeout, this, request);
    // Called directly instead of requested, so that visibility and texts are settled before the
    // constructor returns.
    refresh();
}

void MenuBarClaudeUsage::refresh()
{
    const std::optional<ClaudeUsage> &usage = m_state.claudeUsage().usage();
    // When this makes the widget appear, showEvent() requests one more update. That one finds the
    // widget visible already, so it does not set off another.
    setVisible(usage.has_value());
    if (!usage)
        return;
    // One moment and one zone serve the tooltip and both rows, so their times agree with each
    // other.
    const QDateTime now = m_state.now();
    const QTimeZone zone = userTimeZone();
    m_lines->setToolTip(plainToolTip(QStringLiteral("Your Claude plan’s limits, checked ")
                                     + relativeDate(usage->checkedAt, now, zone)));
    // The lambdas hold now and zone by reference, which is enough because line() calls them before
    // it returns and does not keep them.
    line(m_session, QStringLiteral("5-hour"), usage->session,
         [&](const QDateTime &at) { return UsageText::sessionReset(at, now, zone); });
    line(m_week, QStringLiteral("Week"), usage->week,
         [&](const QDateTime &at) { return UsageText::weekReset(at, now, zone); });
}

void MenuBarClaudeUsage::line(MenuBarUsageLine *row, const QString &name,
                              const std::optional<ClaudeUsage::Limit> &limit, const Resets &resets)
{
    row->setVisible(limit.has_value());
    if (!limit)
        return;
    // A session limit at 42 percent gives a green dot and "Claude 5-hour: 42% used".
    row->dot->setColor(UsageText::limitColor(limit->percentUsed));
    row->text->setText(QStringLiteral("Claude ") + name + QStringLiteral(": ")
                         + QString::number(limit->percentUsed) + QStringLiteral("% used"));
    // A limit can come without a reset time. The label is hidden then, as it may still hold the
    // text of an earlier reading.
    row->reset->setVisible(limit->resetsAt.has_value());
    if (limit->resetsAt)
        row->reset->setText(resets(*limit->resetsAt));
}

void MenuBarClaudeUsage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_rewording.start();
    // The timer stands still while the widget is hidden, so the relative times may be out of date
    // when it is shown again.
    m_update->request();
}

void MenuBarClaudeUsage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_rewording.stop();
}

} // namespace quorvel
