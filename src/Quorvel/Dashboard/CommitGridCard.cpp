/*
 * Switches one card between a spinner and the commit grid. The setData() that takes the page's
 * state chooses between them; the other gets a calendar from calendarFor(), counts the sessions
 * from its first day on and passes both to the graph. The calendar is kept together with the
 * dates, day and user calendar it was built from, and these must be replaced as one.
 */
#include "Quorvel/Dashboard/CommitGridCard.h"

#include "Quorvel/Dashboard/CommitGridGraph.h"
#include "Quorvel/Dashboard/CommitGridLayout.h"
#include "Quorvel/Dashboard/DashboardState.h"
#include "Quorvel/Main/Spinner.h"
#include "QuorvelShared/Foundation/LocalTime.h"

#include <QVBoxLayout>

namespace quorvel {

CommitGridCard::CommitGridCard(QWidget *parent)
    : QWidget(parent)
    , m_spinner(new Spinner(this))
    , m_graph(new ContributionGraph(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_spinner->setDiameter(16);
    layout->addWidget(m_spinner, 0, Qt::AlignHCenter);
    layout->addWidget(m_graph);
    m_spinner->hide();
}

void CommitGridCard::setData(
    const DashboardState &state, const QDateTime &now, const ContributionCalendar::Calendar &calendar)
{
    if (CommitGridLayout::showsSpinner(state))
        setLoading();
    else
        setData(state.yearOfCommits.value_or(QList<QDateTime>()), now, calendar, state.sessions);
}

void CommitGridCard::setData(const QList<QDateTime> &commitDates, const QDateTime &now,
    const ContributionCalendar::Calendar &calendar, const QList<ClaudeSession> &sessions)
{
    const ContributionCalendar &grid = calendarFor(commitDates, now, calendar);
    const qint64 sessionCount = CommitGridLayout::sessionCount(sessions, CommitGridLayout::firstDay(grid, now));
    m_graph->setData(grid, calendar, sessionCount, m_locale);
    m_spinner->hide();
    m_graph->show();
}

void CommitGridCard::setLoading()
{
    m_graph->hide();
    m_spinner->show();
}

bool CommitGridCard::isLoading() const
{
    return !m_spinner->isHidden();
}

void CommitGridCard::setLocaleName(const QByteArray &locale)
{
    // Only stored; the texts change at the next setData().
    m_locale = locale;
}

const ContributionCalendar &CommitGridCard::calendarFor(
    const QList<QDateTime> &commitDates, const QDateTime &now, const ContributionCalendar::Calendar &calendar)
{
    // The day is taken in the calendar's zone: 23:30 UTC on 1 May is already 2 May at UTC+2, and
    // the grid has to be rebuilt from that local midnight on.
    const QDate day = zonedTime(now, calendar.zone).date();
    // The page hands over the same shared list on every redraw, so comparing where the
    // dates lie mostly spares comparing them one by one.
    const bool sameDates = (m_dates.constData() == commitDates.constData() && m_dates.size() == commitDates.size())
        || m_dates == commitDates;
    if (m_grid && sameDates && day == m_day && calendar.zone == m_calendar.zone
        && calendar.firstDayOfWeek == m_calendar.firstDayOfWeek)
        return *m_grid;
    m_grid.emplace(commitDates, now, calendar);
    ++m_builds;
    // This copy shares the caller's buffer, which lets the address check succeed next time.
    // Holding it also keeps the buffer alive, so the same address cannot come to hold other dates.
    m_dates = commitDates;
    m_day = day;
    m_calendar = calendar;
    return *m_grid;
}

} // namespace quorvel
