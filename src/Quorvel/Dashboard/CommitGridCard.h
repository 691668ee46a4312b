#pragma once

#include "QuorvelShared/Analysis/ContributionCalendar.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QWidget>

#include <optional>

namespace quorvel {

class ContributionGraph;
class Spinner;
struct ClaudeSession;
struct DashboardState;

// The content of the Dashboard's "Commits in the last year" card: a small spinner while a
// repository's year of commits is loading, else the commit grid of whatever dates there
// are (an empty year before the first Git inspection, without a repository, or when Git
// failed). The grid's calendar is built from the dates only when the dates, the day or the
// user's calendar changed since the last build, so that redrawing the page or moving the
// pointer rebuilds nothing. GUI thread.
class CommitGridCard : public QWidget {
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("Commits in the last year");
    static inline const QString systemImage = QStringLiteral("square.grid.3x3.fill");

    explicit CommitGridCard(QWidget *parent = nullptr);

    // The page's state as it stands at `now`: the spinner while `yearOfCommits` is not
    // loaded and `git` is a repository, else the grid of `yearOfCommits` (none: an empty
    // year) with the sessions last active from the grid's first day on.
    void setData(const DashboardState &state, const QDateTime &now, const ContributionCalendar::Calendar &calendar);
    // The grid of these commit dates as of `now` in the calendar, and the number of the
    // sessions last active at or after its first day.
    void setData(const QList<QDateTime> &commitDates, const QDateTime &now,
        const ContributionCalendar::Calendar &calendar, const QList<ClaudeSession> &sessions);
    // The spinner in place of the grid.
    void setLoading();
    bool isLoading() const;

    // The ICU locale of the grid's texts; empty (the default) for the user's.
    void setLocaleName(const QByteArray &locale);

    ContributionGraph *graph() const { return m_graph; }
    // How many times a calendar was built from dates.
    int calendarBuilds() const { return m_builds; }

private:
    const ContributionCalendar &calendarFor(
        const QList<QDateTime> &commitDates, const QDateTime &now, const ContributionCalendar::Calendar &calendar);

    Spinner *m_spinner;
    ContributionGraph *m_graph;
    QByteArray m_locale;

    // What the kept calendar was built from.
    QList<QDateTime> m_dates;
    QDate m_day;
    ContributionCalendar::Calendar m_calendar;
    std::optional<ContributionCalendar> m_grid;
    int m_builds = 0;
};

} // namespace quorvel
