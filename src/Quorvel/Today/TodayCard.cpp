/*
 * Draws one project's card on Today and keeps it current. New entries, store and state signals and
 * a shared minute tick all ask a coalesced update for a rebuild; rebuild() computes the card's
 * content afresh and touches the widgets only when that content differs from what is shown. Each
 * line of the content is painted by a small widget that is kept and reused by its kind, so a
 * changed card rarely needs new ones. Opening selects the project, and starting also hands it to
 * the coding agent. The minute ticker holds plain card pointers, so a card has to leave it when it
 * is hidden and when it is destroyed.
 */
#include "Quorvel/Today/TodayCard.h"

#include "Quorvel/Analysis/InsightsStore.h"
#include "Quorvel/App/AppState.h"
#include "Quorvel/Main/CoalescedUpdate.h"
#include "Quorvel/Main/StatusBadge.h"
#include "Quorvel/Style/Style.h"
#include "Quorvel/Style/WrappedLines.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelShared/Foundation/LocalTime.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include <array>
#include <chrono>

namespace quorvel {

using TodayCardColorRole = TodayCardLines::ColorRole;
using TodayCardLineKind = TodayCardLines::LineKind;

namespace {

constexpr int todayCardPadding = 12;
constexpr int todayCardLineSpacing = 8;
constexpr int todayCardFactSpacing = 4;
constexpr int todayCardMinimumHeight = 150;
constexpr int todayCardSymbolGap = 5;
constexpr qreal todayCardRadius = 10;
// Sizes the arrays indexed by line kind, which holds only while missingFile is the last kind: one
// added after it would index past their end.
constexpr std::size_t todayCardLineKinds = std::size_t(TodayCardLineKind::missingFile) + 1;

QColor todayCardColor(TodayCardColorRole role, const QPalette &palette)
{
    switch (role) {
    case TodayCardColorRole::primary:
        return palette.color(QPalette::WindowText);
    case TodayCardColorRole::secondary:
        return secondaryTextColor(palette);
    case TodayCardColorRole::tertiary:
        return tertiaryColor(palette);
    case TodayCardColorRole::orange:
        return namedColor(NamedColor::orange, palette);
    case TodayCardColorRole::accent:
        return palette.color(QPalette::Highlight);
    }
    return palette.color(QPalette::WindowText);
}

// One minute timer for every card on screen: cards join while shown and leave when
// hidden or gone, and the timer runs only while one is there.
class TodayCardMinuteTicker : public QObject {
public:
    explicit TodayCardMinuteTicker(QObject *parent)
        : QObject(parent)
    {
        m_timer.setInterval(std::chrono::minutes(1));
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // The loop runs over a copy because a card may join or leave while another handles the
            // tick, which would upset iteration over m_cards. The contains check then skips a card
            // that left, and may be gone, since the copy was taken.
            for (TodayCard *card : QSet<TodayCard *>(m_cards))
                if (m_cards.contains(card))
                    card->minutePassed();
        });
    }

    // The application's ticker, made on first use and gone with the application.
    static TodayCardMinuteTicker *shared()
    {
        if (!instance())
            instance() = new TodayCardMinuteTicker(QCoreApplication::instance());
        return instance();
    }
    // Without making one: a card that goes after the application has none to leave.
    static TodayCardMinuteTicker *existing() { return instance(); }

    void join(TodayCard *card)
    {
        m_cards.insert(card);
        // Starting an active QTimer begins its interval again. Without this check, a card shown 50
        // seconds into the minute would put off the tick of the others to 1:50.
        if (!m_timer.isActive())
            m_timer.start();
    }
    void leave(TodayCard *card)
    {
        // Removing a card that is not in the set does nothing, so a card may leave on hiding and
        // again on destruction.
        m_cards.remove(card);
        if (m_cards.isEmpty())
            m_timer.stop();
    }

private:
    static QPointer<TodayCardMinuteTicker> &instance()
    {
        // A QPointer turns null when the application deletes the ticker as its child, so later
        // callers of existing() get null instead of a dangling pointer.
        static QPointer<TodayCardMinuteTicker> ticker;
        return ticker;
    }

    QTimer m_timer;
    // Not owned. A set, so a card that joins twice still gets one tick and needs one leave.
    QSet<TodayCard *> m_cards;
};

struct TodayCardLineLook {
    FontRole font;
    int maxLines;
};

// The font and line limit are fixed when a line's widget is made, which works because widgets are
// only reused within their kind. Kinds not named here get a single caption line.
TodayCardLineLook todayCardLineLook(TodayCardLineKind kind)
{
    switch (kind) {
    case TodayCardLineKind::description:
        return {FontRole::callout, 2};
    case TodayCardLineKind::nextStep:
        return {FontRole::body, 2};
    case TodayCardLineKind::attention:
    case TodayCardLineKind::reminder:
        return {FontRole::callout, 1};
    default:
        return {FontRole::caption, 1};
    }
}

} // namespace

// Not in the anonymous namespace: the card's parts hold it.
// A line of plain text after an optional symbol, painted by itself: at most `maxLines`
// lines wrapped at word boundaries, the last ending in "…" when the text is longer. One
// widget per line keeps a page of hundreds of cards light. Colours come from the palette
// at each paint.
class TodayCardLineView : public QWidget {
public:
    TodayCardLineView(FontRole role, int maxLines, QWidget *parent)
        : QWidget(parent)
        , m_maxLines(maxLines)
    {
        applyFont(this, role);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    void setLine(
        const QString &text, const QString &symbol, TodayCardColorRole symbolColor, TodayCardColorRole textColor)
    {
        if (text == m_text && symbol == m_symbol && symbolColor == m_symbolColor && textColor == m_textColor)
            return;
        // Only the text and the presence of a symbol affect wrapping. Swapping one symbol for
        // another, or changing a colour, keeps the broken lines and just repaints.
        const bool reflows = text != m_text || symbol.isEmpty() != m_symbol.isEmpty();
        m_text = text;
        m_symbol = symbol;
        m_symbolColor = symbolColor;
        m_textColor = textColor;
        setAccessibleName(text);
        if (reflows) {
            m_laidOutWidth = -1;
            updateGeometry();
        }
        update();
    }

    bool hasHeightForWidth() const override { return true; }
    // Layout and painting both count lines through linesFor(), so the height given for a width
    // matches the lines drawn at it.
    int heightForWidth(int width) const override { return int(linesFor(width).size()) * fontMetrics().height(); }
    QSize sizeHint() const override
    {
        // The width that fits the whole text on one line; a layout may give less, and the text
        // then wraps or is cut.
        const int width = symbolRoom() + fontMetrics().horizontalAdvance(m_text);
        return {width, heightForWidth(width)};
    }
    // Leaves the text out of the minimum width, so a long title cannot force the card wider.
    QSize minimumSizeHint() const override { return {symbolRoom(), fontMetrics().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QFontMetrics metrics = fontMetrics();
        const int lineHeight = metrics.height();
        if (!m_symbol.isEmpty()) {
            const int size = symbolSize();
            const QIcon icon = symbolIcon(m_symbol, todayCardColor(m_symbolColor, palette()));
            icon.paint(&painter, QRect(0, (lineHeight - size) / 2, size, size));
        }
        painter.setPen(todayCardColor(m_textColor, palette()));
        const QStringList &lines = linesFor(width());
        // drawText takes the baseline, hence the ascent: with a line height of 20 and an ascent of
        // 15, the first two lines sit at y 15 and 35.
        for (qsizetype index = 0; index < lines.size(); ++index)
            painter.drawText(QPoint(symbolRoom(), int(index) * lineHeight + metrics.ascent()), lines[index]);
    }
    void changeEvent(QEvent *event) override
    {
        QWidget::changeEvent(event);
        // The kept lines are checked by width alone, so a new font at the same width would
        // otherwise go on using the old breaks.
        if (event->type() == QEvent::FontChange) {
            m_laidOutWidth = -1;
            updateGeometry();
        }
    }

private:
    int symbolSize() const { return fontMetrics().height(); }
    // Room taken on the left of all lines, not just the first, so wrapped text stays aligned. With
    // a font height of 16 it is 16 + 5 = 21, or 0 without a symbol.
    int symbolRoom() const { return m_symbol.isEmpty() ? 0 : symbolSize() + todayCardSymbolGap; }

    // The text broken into the lines shown at this width, kept for the last width asked.
    const QStringList &linesFor(int width) const
    {
        // The returned reference points at the kept list, so a call with another width changes
        // what an earlier caller sees.
        if (width == m_laidOutWidth)
            return m_lines;
        m_laidOutWidth = width;
        // A width smaller than the symbol's room would go negative, such as 10 - 21 = -11; the
        // floor of 1 keeps the wrapping width positive.
        m_lines = wrappedLines(m_text, font(), std::max(1, width - symbolRoom()), m_maxLines);
        return m_lines;
    }

    int m_maxLines;
    QString m_text;
    QString m_symbol;
    TodayCardColorRole m_symbolColor = TodayCardColorRole::secondary;
    TodayCardColorRole m_textColor = TodayCardColorRole::primary;
    // -1 means nothing is laid out yet. Mutable, as the const size queries fill the cache.
    mutable int m_laidOutWidth = -1;
    mutable QStringList m_lines;
};

// Plain pointers to widgets and layouts that Qt's parent ownership deletes with the card; deleting
// Parts frees only this struct.
struct TodayCard::Parts {
    TodayCardLineView *title = nullptr;
    StatusBadge *badge = nullptr;
    QVBoxLayout *body = nullptr;
    QVBoxLayout *facts = nullptr;
    QPushButton *open = nullptr;
    QPushButton *start = nullptr;
    // The line widgets made so far, by kind (two for the attention reasons).
    std::array<QList<TodayCardLineView *>, todayCardLineKinds> lines;
};

// Sets up the fixed frame of title, badge, body, facts and buttons, with no project data in it.
// The line widgets and the start button's text come with the first rebuild().
TodayCard::TodayCard(AppState &state, QWidget *parent)
    : QFrame(parent)
    , m_state(state)
    , m_update(new CoalescedUpdate(this, [this] { rebuild(); }))
    , m_parts(new Parts)
{
    setObjectName(QStringLiteral("todayCard"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMinimumHeight(todayCardMinimumHeight);

    Parts &parts = *m_parts;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(todayCardPadding, todayCardPadding, todayCardPadding, todayCardPadding);
    column->setSpacing(todayCardLineSpacing);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    parts.title = new TodayCardLineView(FontRole::headline, 1, this);
    parts.title->setObjectName(QStringLiteral("title"));
    parts.badge = new StatusBadge(ProjectStatus::active, this);
    titleRow->addWidget(parts.title, 1);
    titleRow->addWidget(parts.badge, 0, Qt::AlignVCenter);
    column->addLayout(titleRow);

    parts.body = new QVBoxLayout;
    parts.body->setSpacing(todayCardLineSpacing);
    column->addLayout(parts.body);
    parts.facts = new QVBoxLayout;
    parts.facts->setSpacing(todayCardFactSpacing);
    column->addLayout(parts.facts);
    // Takes up spare height, so the buttons stay at the bottom of a card taller than its lines.
    column->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    parts.open = new QPushButton(QStringLiteral("Open"), this);
    parts.open->setObjectName(QStringLiteral("open"));
    parts.start = new QPushButton(this);
    parts.start->setObjectName(QStringLiteral("start"));
    for (QPushButton *button : {parts.open, parts.start}) {
        applyFont(button, FontRole::callout);
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    connect(parts.open, &QPushButton::clicked, this, [this] { open(); });
    connect(parts.start, &QPushButton::clicked, this, [this] { start(); });

    // The signals are not filtered by project: each one asks for an update, and the comparison in
    // rebuild() lets a card whose content is unaffected keep its widgets as they are.
    const auto request = [this] { m_update->request(); };
    ProjectLibrary &library = state.library();
    connect(&library, &ProjectLibrary::folderAvailabilityChanged, this, request);
    connect(&library, &ProjectLibrary::projectsChanged, this, request);
    connect(&state.insights(), &InsightsStore::byPathChanged, this, request);
    connect(&state, &AppState::pageLayoutChanged, this, request);
    connect(&state, &AppState::codingAgentChanged, this, request);
}

TodayCard::~TodayCard()
{
    // Needed besides hideEvent(): once this destructor has run, a hide from the base destructors
    // no longer reaches the override, and the ticker would keep a dangling pointer.
    if (TodayCardMinuteTicker *ticker = TodayCardMinuteTicker::existing())
        ticker->leave(this);
    delete m_parts;
}

void TodayCard::setEntry(const TodayEntry &entry, const std::optional<TodayPulse> &pulse)
{
    if (entry == m_entry && pulse == m_pulse)
        return;
    m_entry = entry;
    m_pulse = pulse;
    m_update->request();
}

const TodayEntry &TodayCard::entry() const
{
    return m_entry;
}

const std::optional<TodayPulse> &TodayCard::pulse() const
{
    return m_pulse;
}

void TodayCard::flush()
{
    // The first build is done directly, so it does not depend on an update having been requested.
    if (!m_built)
        rebuild();
    else
        m_update->flush();
}

void TodayCard::open()
{
    m_state.setSelection(SidebarItem::project(m_entry.project.id));
}

void TodayCard::start()
{
    // The selection moves first, also when the folder has gone since the card was drawn:
    // the agent's start then alerts and types nothing.
    m_state.setSelection(SidebarItem::project(m_entry.project.id));
    m_state.startAgent(m_state.codingAgent(), m_entry.project);
}

void TodayCard::minutePassed()
{
    // Cards without time-dependent content skip the tick, so they do no work each minute.
    if (m_content.changesWithTime)
        m_update->request();
}

void TodayCard::rebuild()
{
    const TodayPulse *pulse = m_pulse ? &*m_pulse : nullptr;
    // Looked up in place: a copy of the scan for each card would cost more than the lines.
    const QHash<QString, ProjectInsights> &scans = m_state.insights().byPath();
    // constFind adds no entry for a path without a scan. The pointer taken from it goes into the
    // hash itself, so it is used only within this call.
    const auto scan = scans.constFind(m_entry.project.folderPath);
    const ProjectInsights *insights = scan == scans.constEnd() ? nullptr : &*scan;
    TodayCardLines::Content content
        = TodayCardLines::content(m_entry, pulse, insights, m_state.library().availability(m_entry.project.id),
            m_state.pageLayout(), m_state.codingAgent(), m_state.now(), userTimeZone());
    // m_built matters on the first pass: content that happened to equal the default m_content
    // would otherwise leave the card unfilled.
    if (m_built && content == m_content)
        return;
    m_built = true;
    m_content = std::move(content);

    Parts &parts = *m_parts;
    parts.title->setLine(m_content.title, QString(), TodayCardColorRole::primary, TodayCardColorRole::primary);
    parts.badge->setStatus(m_content.status);
    setAccessibleName(m_content.title);

    // How many lines of each kind this pass has placed so far; it also serves as the index of the
    // next widget to reuse.
    std::array<qsizetype, todayCardLineKinds> shown {};
    for (const TodayCardLines::Line &line : m_content.lines) {
        const std::size_t kind = std::size_t(line.kind);
        QList<TodayCardLineView *> &views = parts.lines[kind];
        if (shown[kind] == views.size()) {
            // Made the first time the line shows, in its place among the lines made so far.
            const TodayCardLineLook look = todayCardLineLook(line.kind);
            auto *view = new TodayCardLineView(look.font, look.maxLines, this);
            view->setObjectName(QStringLiteral("line"));
            const bool fact = TodayCardLines::isFact(line.kind);
            int index = 0;
            // Counts the widgets in the same layout up to and including this kind, hidden ones
            // too, as they keep their places. If kinds 0 and 2 go to the body with 1 and 2 widgets
            // and kind 1 is a fact, a third widget of kind 2 goes in at 1 + 2 = 3. Lines of
            // different kinds thus stand in the order of the enum, not of the content's list.
            for (std::size_t before = 0; before <= kind; ++before)
                if (TodayCardLines::isFact(TodayCardLineKind(before)) == fact)
                    index += int(parts.lines[before].size());
            (fact ? parts.facts : parts.body)->insertWidget(index, view);
            views.append(view);
        }
        TodayCardLineView *view = views[shown[kind]++];
        view->setLine(line.text, line.symbol, line.symbolColor, line.textColor);
        // A reused widget may have been hidden by an earlier rebuild.
        view->setVisible(true);
    }
    // Surplus widgets are hidden, not deleted, ready for a later rebuild. If 1 of 2 made for a
    // kind was used, the one at index 1 is hidden.
    for (std::size_t kind = 0; kind < todayCardLineKinds; ++kind)
        for (qsizetype index = shown[kind]; index < parts.lines[kind].size(); ++index)
            parts.lines[kind][index]->setVisible(false);

    parts.start->setVisible(m_content.startTitle.has_value());
    if (m_content.startTitle)
        parts.start->setText(*m_content.startTitle);
    // Zero lifts the floor set in the constructor, so the card can shrink to its lines.
    setMinimumHeight(m_content.hasMinimumHeight ? todayCardMinimumHeight : 0);
}

void TodayCard::paintEvent(QPaintEvent *)
{
    paintCardBackground(this, quaternaryColor(palette()), todayCardRadius);
}

void TodayCard::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The rounded card is the hit area, not its corners.
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), todayCardRadius, todayCardRadius);
    // Other buttons and clicks outside the rounded shape go to the base class, and the card does
    // not open.
    if (event->button() != Qt::LeftButton || !card.contains(event->position())) {
        QFrame::mouseDoubleClickEvent(event);
        return;
    }
    event->accept();
    open();
}

void TodayCard::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // Show events also come when a minimised window is restored; joining again is harmless because
    // the ticker keeps a set.
    TodayCardMinuteTicker::shared()->join(this);
    // Time may have moved on while the card was hidden.
    if (!m_built || m_content.changesWithTime)
        rebuild();
    else
        m_update->flush();
}

void TodayCard::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    // The last card to leave stops the shared timer, so no tick runs while all cards are hidden.
    if (TodayCardMinuteTicker *ticker = TodayCardMinuteTicker::existing())
        ticker->leave(this);
}

} // namespace quorvel
