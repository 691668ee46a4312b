/*
 * Draws a card with Claude's usage limits: a header with a refresh button or spinner, one bar for
 * each usage window, and a line for the last problem. The usage store holds the numbers, and the
 * card copies them into its widgets in rebuild. Store signals and a one-minute timer reach rebuild
 * through one coalescing object, while construction and being shown call it directly. Colours take
 * a separate path: a palette change recolours the labels and icons without reading the store.
 */
#include "Quorvel/Advice/ClaudeUsageCard.h"

#include "Quorvel/Advice/ClaudeUsageStore.h"
#include "Quorvel/Advice/UsageText.h"
#include "Quorvel/App/AppState.h"
#include "Quorvel/Main/CoalescedUpdate.h"
#include "Quorvel/Main/Spinner.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/Text/Formatting.h"
#include "QuorvelShared/Foundation/LocalTime.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace quorvel {

namespace {

constexpr int usageBarHeight = 6;

// The added sentence makes sense only while earlier numbers are still on the card, so with no
// usage the message stands alone.
QString problemWording(const ClaudeCLIError &problem, bool showsNumbers)
{
    if (!showsNumbers)
        return problem.message();
    // Claude's own text may end without a stop; ours then starts a sentence of its own.
    return endedSentence(problem.message()) + QStringLiteral(" Showing the last numbers.");
}

} // namespace

// A window's bar: the quaternary track, and over it from the leading side the share used
// in the limit's colour.
class UsageLimitBar final : public QWidget {
public:
    explicit UsageLimitBar(QWidget *parent) : QWidget(parent)
    {
        setFixedHeight(usageBarHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // Rebuilds repeat at least every minute while the card is on screen, mostly with the same
    // number, so an unchanged percent schedules no repaint.
    void setPercent(qint64 percent)
    {
        if (percent == m_percent)
            return;
        m_percent = percent;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // QPainter's default pen would outline both shapes.
        painter.setPen(Qt::NoPen);
        const QRectF track(rect());
        const qreal radius = usageBarHeight / 2.0;
        painter.setBrush(quaternaryColor(palette()));
        painter.drawRoundedRect(track, radius, radius);
        // The share is a fraction of the current width, so resizing needs no new percent: 42 on a
        // 200-pixel bar fills 84 pixels. A zero or negative share leaves the bare track.
        const qreal width = track.width() * qreal(m_percent) / 100;
        if (width <= 0)
            return;
        QColor fill = namedColor(UsageText::limitColor(m_percent), palette());
        // The track lies under the whole length, so the partly transparent fill blends with it.
        fill.setAlphaF(0.75f);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(track.left(), track.top(), width, track.height()), radius, radius);
    }

private:
    qint64 m_percent = 0;
};

// One window on the card: its name and "42% used", the bar, and when it resets.
class LimitView final : public QWidget {
public:
    using Resets = std::function<QString(const QDateTime &)>;

    // Builds the fixed layout with empty texts; setLimit fills them in. The name is kept as well
    // as shown because the bar's accessible name repeats it.
    LimitView(const QString &name, QWidget *parent) : QWidget(parent), m_name(name)
    {
        setObjectName(QStringLiteral("limit"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        auto *heading = new QHBoxLayout;
        auto *nameLabel = plainLabel(name, this);
        applyFont(nameLabel, FontRole::callout);
        m_used = plainLabel(QString(), this);
        m_used->setObjectName(QStringLiteral("used"));
        applyFont(m_used, FontRole::callout);
        makeSecondary(m_used);
        heading->addWidget(nameLabel, 0, Qt::AlignBaseline);
        heading->addStretch();
        heading->addWidget(m_used, 0, Qt::AlignBaseline);
        column->addLayout(heading);
        m_bar = new UsageLimitBar(this);
        m_bar->setObjectName(QStringLiteral("bar"));
        column->addWidget(m_bar);
        m_resets = plainLabel(QString(), this);
        m_resets->setObjectName(QStringLiteral("resets"));
        applyFont(m_resets, FontRole::caption);
        makeSecondary(m_resets);
        column->addWidget(m_resets);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

    // The caller passes the wording for the reset time, since the two windows phrase it
    // differently. The bar paints no text, so its accessible name carries the same facts, such as
    // "Weekly limit: 42% used". Without a reset time the last line is hidden and its old text is
    // left alone, to be replaced when a time is next given.
    void setLimit(const ClaudeUsage::Limit &limit, const Resets &resets)
    {
        const QString used = QString::number(limit.percentUsed) + QStringLiteral("% used");
        m_used->setText(used);
        m_bar->setPercent(limit.percentUsed);
        m_bar->setAccessibleName(m_name + QStringLiteral(": ") + used);
        m_resets->setVisible(limit.resetsAt.has_value());
        if (limit.resetsAt)
            m_resets->setText(resets(*limit.resetsAt));
    }

protected:
    // Its labels take their grey from this view's palette, which is new only from here on.
    void changeEvent(QEvent *event) override
    {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::PaletteChange) {
            UsageText::makeSecondaryAfresh(m_used);
            UsageText::makeSecondaryAfresh(m_resets);
        }
    }

private:
    QString m_name;
    QLabel *m_used;
    UsageLimitBar *m_bar;
    QLabel *m_resets;
};

// Members are initialised in the order the class declares them, so m_limits has to be declared
// ahead of m_session and m_week, which take it as their parent.
ClaudeUsageCard::ClaudeUsageCard(AppState &state, QWidget *parent)
    : QWidget(parent), m_state(state), m_symbol(new QLabel(this)), m_title(plainLabel(QString(), this)),
      m_spinner(new Spinner(this)), m_refresh(new QToolButton(this)), m_limits(new QWidget(this)),
      m_session(new LimitView(QStringLiteral("5-hour limit"), m_limits)),
      m_week(new LimitView(QStringLiteral("Weekly limit"), m_limits)), m_problem(plainLabel(QString(), this)),
      m_update(new CoalescedUpdate(this, [this] { rebuild(); }))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    m_title->setObjectName(QStringLiteral("title"));
    QFont titleFont = roleFont(FontRole::subheadline, font());
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    const int symbolSize = QFontMetrics(titleFont).height();
    // This has to come before updateSecondaryColors, which reads the label's width to size the
    // pixmap.
    m_symbol->setFixedSize(symbolSize, symbolSize);
    header->addWidget(m_symbol);
    header->addWidget(m_title);
    header->addStretch();
    m_spinner->setObjectName(QStringLiteral("spinner"));
    m_spinner->setDiameter(16);
    header->addWidget(m_spinner);
    m_refresh->setObjectName(QStringLiteral("refresh"));
    m_refresh->setAutoRaise(true);
    m_refresh->setFocusPolicy(Qt::TabFocus);
    m_refresh->setAccessibleName(QStringLiteral("Refresh"));
    header->addWidget(m_refresh);
    column->addLayout(header);
    // The spinner takes the button's place without moving the row.
    updateSecondaryColors();
    m_spinner->setFixedSize(m_refresh->sizeHint());

    auto *limits = new QHBoxLayout(m_limits);
    limits->setContentsMargins(0, 0, 0, 0);
    limits->setSpacing(24);
    // Equal stretch splits the row in half, and a window left alone takes all of it. Top alignment
    // keeps the names and bars level when just one window has a reset line.
    limits->addWidget(m_session, 1, Qt::AlignTop);
    limits->addWidget(m_week, 1, Qt::AlignTop);
    column->addWidget(m_limits);

    m_problem->setObjectName(QStringLiteral("problem"));
    m_problem->setWordWrap(true);
    applyFont(m_problem, FontRole::caption);
    column->addWidget(m_problem);

    // A click changes nothing on the card itself; the spinner and new numbers arrive through the
    // store signals connected below.
    connect(m_refresh, &QToolButton::clicked, this,
            [this] { m_state.claudeUsage().refresh(true, m_state.now()); });
    ClaudeUsageStore &store = state.claudeUsage();
    // A check's end changes all three at once: one rebuild follows.
    const auto request = [this] { m_update->request(); };
    connect(&store, &ClaudeUsageStore::usageChanged, this, request);
    connect(&store, &ClaudeUsageStore::problemChanged, this, request);
    connect(&store, &ClaudeUsageStore::isCheckingChanged, this, request);
    // Relative times grow stale without any store change. The timer is only set up here; showEvent
    // starts it and hideEvent stops it.
    m_rewording.setInterval(std::chrono::minutes(1));
    connect(&m_rewording, &QTimer::timeout, this, request);
    // Called directly rather than requested, so that visibility and texts are already right when
    // the constructor returns.
    rebuild();
}

ClaudeUsageCard::~ClaudeUsageCard() = default;

// A missing or empty plan gives the bare heading; "pro" gives "Claude limits · Pro plan". The rest
// of the name is cut by the length of the first character before upper-casing, since that can span
// several code units and upper-casing can change its length.
QString ClaudeUsageCard::title(const std::optional<ClaudeUsage> &usage)
{
    if (!usage || !usage->plan || usage->plan->isEmpty())
        return QStringLiteral("Claude limits");
    const QString &plan = *usage->plan;
    const QString first = graphemePrefix(plan, 1);
    return QStringLiteral("Claude limits · ") + first.toUpper() + plan.mid(first.size()) + QStringLiteral(" plan");
}

// Sets every changing part from the store's present state, so it can run at any time and
// repeatedly.
void ClaudeUsageCard::rebuild()
{
    const ClaudeUsageStore &store = m_state.claudeUsage();
    // Showing the card can send showEvent at once, which calls rebuild again. That inner call
    // finds the card already visible, so it goes no deeper, and the outer one then sets the same
    // values once more.
    setVisible(store.isShown());
    if (!store.isShown())
        return;
    const std::optional<ClaudeUsage> &usage = store.usage();
    // The time and zone are read once, so all the phrases of one rebuild agree.
    const QDateTime now = m_state.now();
    const QTimeZone zone = userTimeZone();

    m_title->setText(title(usage));
    m_spinner->setVisible(store.isChecking());
    m_refresh->setVisible(!store.isChecking());
    m_refresh->setToolTip(usage ? QStringLiteral("Checked ") + relativeDate(usage->checkedAt, now, zone)
                                      + QStringLiteral(". Check again.")
                                : QStringLiteral("Check again"));

    m_limits->setVisible(usage.has_value());
    m_session->setVisible(usage && usage->session);
    m_week->setVisible(usage && usage->week);
    // The lambda captures locals by reference, which holds because setLimit calls it before
    // returning and does not keep it.
    if (usage && usage->session)
        m_session->setLimit(*usage->session,
                        [&](const QDateTime &at) { return UsageText::sessionReset(at, now, zone); });
    if (usage && usage->week)
        m_week->setLimit(*usage->week, [&](const QDateTime &at) { return UsageText::weekReset(at, now, zone); });

    const std::optional<ClaudeCLIError> &problem = store.problem();
    // Independent of the usage: after a failed check, old numbers and the problem can show
    // together.
    m_problem->setVisible(problem.has_value());
    if (problem)
        m_problem->setText(problemWording(*problem, usage.has_value()));
}

// The pixmap and icon are made in a given colour, so they have to be made again whenever the
// palette changes.
void ClaudeUsageCard::updateSecondaryColors()
{
    UsageText::makeSecondaryAfresh(m_title);
    UsageText::makeSecondaryAfresh(m_problem);
    const QColor secondary = secondaryTextColor(palette());
    const int symbolSize = m_symbol->width();
    // The size is in logical pixels: an 18-pixel symbol at a ratio of 2 asks for 36 by 36 device
    // pixels, which keeps it sharp.
    m_symbol->setPixmap(symbolIcon(QStringLiteral("gauge.with.dots.needle.33percent"), secondary)
                            .pixmap(QSize(symbolSize, symbolSize), devicePixelRatioF()));
    m_refresh->setIcon(symbolIcon(QStringLiteral("arrow.clockwise"), secondary));
}

void ClaudeUsageCard::paintEvent(QPaintEvent *)
{
    QColor fill = quaternaryColor(palette());
    // Halves whatever opacity the colour already has, for example 0.1 to 0.05, so the card stays
    // fainter than the bar tracks on it.
    fill.setAlphaF(fill.alphaF() / 2);
    paintCardBackground(this, fill);
}

void ClaudeUsageCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_rewording.start();
    // The timer was stopped while the card was hidden, so its relative times may be out of date.
    rebuild();
}

void ClaudeUsageCard::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Only the timer stops. The store's signals stay connected, so a change there can still bring
    // the card back through rebuild.
    m_rewording.stop();
}

void ClaudeUsageCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        updateSecondaryColors();
}

} // namespace quorvel
