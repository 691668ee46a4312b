/*
 * Merges a project's commits and Claude sessions into one list by date and shows it in a pool of
 * rows that is built once and reused. setData() runs the lists through events(), stores the result
 * in m_events and fills the rows by position, so row n stands for event n and surplus rows are
 * hidden. A click passes only the row's position to open(), which looks up the event there and
 * asks AppState to switch tabs. Whether a row is clickable depends on the tab layout, so
 * updateClickable() works it out after each setData() and again when the layout changes.
 */
#include "Quorvel/Dashboard/RecentCard.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Style/ElidedLabel.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/Pages/WorkspaceTabs.h"
#include "QuorvelCore/Text/Formatting.h"
#include "QuorvelShared/Foundation/LocalTime.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QTimeZone>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvel {

namespace {

// A row of the timeline: a button that looks like the static row it holds. Its whole
// rectangle takes the click; the labels inside let the mouse through to it.
class RecentCardRow : public QAbstractButton {
public:
    explicit RecentCardRow(QWidget *parent)
        : QAbstractButton(parent)
        , m_symbol(new QLabel(this))
        , m_text(new ElidedLabel(Qt::ElideRight, this))
        , m_date(plainLabel(QString(), this))
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 1, 0, 1);
        layout->setSpacing(8);
        applyFont(m_date, FontRole::caption);
        m_symbol->setAccessibleName(QString());
        layout->addWidget(m_symbol, 0, Qt::AlignVCenter);
        // The only stretch in the layout: the text takes the width left over and is elided there,
        // while the symbol and the date keep their own size.
        layout->addWidget(m_text, 1, Qt::AlignVCenter);
        layout->addSpacing(8);
        layout->addWidget(m_date, 0, Qt::AlignVCenter);
        for (QWidget *child :
            {static_cast<QWidget *>(m_symbol), static_cast<QWidget *>(m_text), static_cast<QWidget *>(m_date)})
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    void setRow(const RecentCard::Row &row)
    {
        // Stored before restyle() runs, which reads the symbol and the accent flag from it.
        m_row = row;
        m_text->setFullText(isolatedText(lineBreaksAsSpaces(row.text)));
        // The tooltip gets the text with its line breaks, unlike the single-line label and the
        // accessible name.
        setToolTip(plainToolTip(isolatedText(row.text)));
        m_date->setText(row.date);
        setAccessibleName(lineBreaksAsSpaces(row.text) + QStringLiteral(", ") + row.date);
        restyle();
    }

    // Changes the flag and the keyboard focus only. The button stays enabled and still emits
    // clicked(), so open() makes its own check of the tab.
    void setClickable(bool clickable)
    {
        m_clickable = clickable;
        setFocusPolicy(clickable ? Qt::StrongFocus : Qt::NoFocus);
    }
    bool isClickable() const { return m_clickable; }

    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

protected:
    // The symbol's pixmap and the date's colour are computed from the palette, so a theme change
    // has to produce them again.
    void changeEvent(QEvent *event) override
    {
        QAbstractButton::changeEvent(event);
        if (event->type() == QEvent::PaletteChange)
            restyle();
    }

    // Draws only the focus frame; the child labels paint themselves on top of an otherwise empty
    // button.
    void paintEvent(QPaintEvent *) override
    {
        if (!hasFocus())
            return;
        QStylePainter painter(this);
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.backgroundColor = palette().color(QPalette::Window);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
    }

private:
    void restyle()
    {
        const QColor secondary = secondaryTextColor(palette());
        setSymbolPixmap(m_symbol, m_row.symbol, m_row.isAccent ? palette().color(QPalette::Highlight) : secondary);
        setTextColor(m_date, secondary);
    }

    RecentCard::Row m_row;
    bool m_clickable = false;
    QLabel *m_symbol;
    ElidedLabel *m_text;
    QLabel *m_date;
};

} // namespace

// The prefix keeps the two kinds apart even if a hash and a session id read the same: hash "ab12"
// gives "cab12", session "ab12" gives "sab12".
QString RecentCard::Event::id() const
{
    if (const auto *commit = std::get_if<GitCommit>(&item))
        return QStringLiteral("c") + commit->hash;
    return QStringLiteral("s") + std::get<ClaudeSession>(item).id;
}

QDateTime RecentCard::Event::date() const
{
    if (const auto *commit = std::get_if<GitCommit>(&item))
        return commit->date;
    return std::get<ClaudeSession>(item).lastActivityAt;
}

// Cutting each list at ten loses nothing when both come newest first, since the seven newest
// overall hold at most seven of one kind. With 12 commits and 3 sessions, 13 events are sorted and
// 7 returned.
QList<RecentCard::Event> RecentCard::events(const QList<GitCommit> &commits, const QList<ClaudeSession> &sessions)
{
    QList<Event> events;
    events.reserve(2 * takenPerKind);
    for (const GitCommit &commit : commits.mid(0, takenPerKind))
        events.append({commit});
    for (const ClaudeSession &session : sessions.mid(0, takenPerKind))
        events.append({session});
    // Stable: on equal dates the commits, which come first, stay ahead of the sessions.
    std::stable_sort(
        events.begin(), events.end(), [](const Event &one, const Event &other) { return one.date() > other.date(); });
    return events.mid(0, maximumEvents);
}

// The one rule for where an event leads, shared by updateClickable() and open() so that a row's
// look and its click agree.
bool RecentCard::opensTab(const Event &event, const WorkspaceTabLayout &tabs)
{
    return tabs.shows(event.isCommit() ? WorkspaceTab::gitHub : WorkspaceTab::claude);
}

RecentCard::Row RecentCard::recentRow(
    const Event &event, const QDateTime &now, const QTimeZone &zone, const char *locale)
{
    const QString date = relativeDate(event.date(), now, zone, locale);
    if (const auto *commit = std::get_if<GitCommit>(&event.item))
        return {QStringLiteral("smallcircle.filled.circle"), false, commit->subject, date};
    return {QStringLiteral("sparkles"), true, std::get<ClaudeSession>(event.item).title, date};
}

RecentCard::RecentCard(AppState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_empty(new QLabel(QStringLiteral("No commits or Claude sessions yet."), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_empty->setTextFormat(Qt::PlainText);
    makeSecondary(m_empty);
    layout->addWidget(m_empty);
    for (qsizetype index = 0; index < maximumEvents; ++index) {
        auto *row = new RecentCardRow(this);
        // Captures the position, not the event, so the connection stays right when setData() puts
        // another event in the row.
        connect(row, &QAbstractButton::clicked, this, [this, index] { open(index); });
        layout->addWidget(row);
        // Only RecentCardRow objects go into this list, which is what makes the static_casts from
        // QWidget elsewhere valid.
        m_rows << row;
    }
    connect(&m_state, &AppState::tabLayoutChanged, this, &RecentCard::updateClickable);
    // Starts the card in its empty state, with the text shown and the rows hidden; it needs m_rows
    // filled first.
    setData({}, {}, QDateTime::currentDateTimeUtc());
}

void RecentCard::setData(const QList<GitCommit> &commits, const QList<ClaudeSession> &sessions, const QDateTime &now)
{
    m_events = events(commits, sessions);
    m_empty->setVisible(m_events.isEmpty());
    // Zone and `now` are the same for the whole pass, so the rows' ages are measured from one
    // instant.
    const QTimeZone zone = userTimeZone();
    for (qsizetype index = 0; index < m_rows.size(); ++index) {
        auto *row = static_cast<RecentCardRow *>(m_rows[index]);
        if (index < m_events.size())
            row->setRow(recentRow(m_events[index], now, zone, nullptr));
        row->setVisible(index < m_events.size());
    }
    updateClickable();
}

bool RecentCard::showsEmptyText() const
{
    // Asks for the label's own hidden flag, because isVisible() would also be false while the card
    // or a parent is not on screen.
    return !m_empty->isHidden();
}

QList<QWidget *> RecentCard::rowWidgets() const
{
    return m_rows.mid(0, m_events.size());
}

bool RecentCard::isRowClickable(qsizetype index) const
{
    return index >= 0 && index < m_events.size() && static_cast<RecentCardRow *>(m_rows[index])->isClickable();
}

void RecentCard::updateClickable()
{
    for (qsizetype index = 0; index < m_events.size() && index < m_rows.size(); ++index)
        static_cast<RecentCardRow *>(m_rows[index])->setClickable(opensTab(m_events[index], m_state.tabLayout()));
}

void RecentCard::open(qsizetype index)
{
    if (index >= m_events.size() || !opensTab(m_events[index], m_state.tabLayout()))
        return;
    // The click leads to the tab, not to the commit or the session in it.
    if (m_events[index].isCommit()) {
        m_state.setGitSection(GitSection::commits);
        m_state.showTab(WorkspaceTab::gitHub);
    } else {
        m_state.showTab(WorkspaceTab::claude);
    }
}

} // namespace quorvel
