/*
 * Works out the Dashboard's headline figures as plain text, one function for each tile, from the
 * project's scan and the page's loaded Git and Claude data. tiles() derives both cut-offs from a
 * single `now`, hands each function its share of the state and returns the results in display
 * order. Data that is absent becomes a placeholder value or an explaining detail, so each function
 * returns a complete tile. The commit and session lists are read as newest first, which the "last"
 * tiles and the cut-short test rely on.
 */
#include "Quorvel/Dashboard/NumberTiles.h"

#include "Quorvel/Dashboard/DashboardState.h"
#include "QuorvelCore/Agents/ClaudeSession.h"
#include "QuorvelCore/Analysis/ProjectInsights.h"
#include "QuorvelCore/Git/GitCommit.h"
#include "QuorvelCore/Git/GitInspection.h"
#include "QuorvelCore/Text/Formatting.h"
#include "QuorvelShared/ProjectFile/QuorvelFile.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QStringList>
#include <QTimeZone>

#include <algorithm>

namespace quorvel::NumberTiles {

namespace {

// Null stands both for no scan yet and for a scan that found no file. The pointer reaches into the
// caller's insights, so it is valid only as long as they are.
const QuorvelFile *numberTilesFile(const ProjectInsights *insights)
{
    return insights && insights->file ? &*insights->file : nullptr;
}

// Only exactly one takes the singular: 1 gives "1 session", while 0 gives "0 sessions".
QString numberTilesCounted(qint64 count, const char *one, const char *many)
{
    return QString::number(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? one : many);
}

} // namespace

Tile progress(const ProjectInsights *insights, const char *locale)
{
    Tile tile {QStringLiteral("Progress"), QStringLiteral("—"), std::nullopt, QStringLiteral("checklist")};
    const QuorvelFile *file = numberTilesFile(insights);
    if (!file) {
        tile.detail = QStringLiteral("No ") + QuorvelFile::fileName;
        return tile;
    }
    const TaskProgress done = file->progress();
    // Leaving here for a total of zero also keeps the division below from having a zero divisor.
    if (done.total <= 0) {
        tile.detail = QStringLiteral("No tasks yet");
        return tile;
    }
    // With 3 of 4 tasks done the share is 0.75, which is formatted as a percentage, and the detail
    // reads "3 of 4 done".
    tile.value = formattedPercent(double(done.completed) / double(done.total), locale);
    tile.detail = QString::number(done.completed) + QStringLiteral(" of ") + QString::number(done.total)
        + QStringLiteral(" done");
    return tile;
}

// Tests the variant's alternatives in turn. A tag without a date gives just its name; whatever is
// neither a tag nor a project file is named as the status file, so a new alternative would end up
// there unless it gets its own test.
QString versionSource(
    const ProjectVersion::Source &source, const QDateTime &now, const QTimeZone &zone, const char *locale)
{
    if (const auto *tag = std::get_if<ProjectVersion::GitTag>(&source)) {
        QString text = QStringLiteral("Tag ") + tag->name;
        if (tag->date)
            text += QStringLiteral(", ") + relativeDate(*tag->date, now, zone, locale);
        return text;
    }
    if (const auto *file = std::get_if<ProjectVersion::ProjectFile>(&source))
        return QStringLiteral("From ") + file->path;
    return QStringLiteral("From ") + QuorvelFile::fileName;
}

Tile version(const ProjectInsights *insights, const std::optional<ProjectVersion> &tag, const QDateTime &now,
    const QTimeZone &zone, const char *locale)
{
    const QuorvelFile *file = numberTilesFile(insights);
    const std::optional<ProjectVersion> best
        = ProjectVersion::best(file, tag, insights ? insights->projectFileVersion : std::nullopt);
    Tile tile {QStringLiteral("Version"), best ? best->number : QStringLiteral("None"), std::nullopt,
        QStringLiteral("shippingbox")};
    // A planned next version takes the detail line ahead of the source, even when no current
    // version was found: the tile then reads "None" above "Next: 1.0".
    if (file && file->nextVersion)
        tile.detail = QStringLiteral("Next: ") + isolatedText(*file->nextVersion);
    else if (best)
        tile.detail = versionSource(best->source, now, zone, locale);
    else
        tile.detail = QStringLiteral("No tag or version found");
    return tile;
}

// The first phrase is always present, the other two only for counts above zero. Four changed files
// with two commits ahead and none behind give "4 changed files · 2 to push"; a clean tree that is
// one behind gives "No changes · 1 to pull".
QString changesSummary(const GitSnapshot &snapshot)
{
    QStringList phrases;
    phrases << (snapshot.changedFiles.isEmpty()
            ? QStringLiteral("No changes")
            : numberTilesCounted(snapshot.changedFiles.size(), "changed file", "changed files"));
    if (snapshot.ahead > 0)
        phrases << QString::number(snapshot.ahead) + QStringLiteral(" to push");
    if (snapshot.behind > 0)
        phrases << QString::number(snapshot.behind) + QStringLiteral(" to pull");
    return phrases.join(QStringLiteral(" · "));
}

// The order of the tests separates four states: not loaded yet, read, no repository, and a
// repository that could not be read. The last is what remains when the first three do not hold,
// and it alone changes the symbol to a warning.
Tile branch(const std::optional<GitInspection> &git)
{
    const QString symbol = QStringLiteral("arrow.triangle.branch");
    if (!git)
        return {QStringLiteral("Branch"), QStringLiteral("…"), std::nullopt, symbol};
    if (const GitSnapshot *snapshot = git->snapshot())
        return {QStringLiteral("Branch"), snapshot->branch.value_or(QStringLiteral("Detached")),
            changesSummary(*snapshot), symbol};
    if (git->isNotARepository())
        return {QStringLiteral("Git"), QStringLiteral("Not set up"), QStringLiteral("No Git repository"), symbol};
    return {QStringLiteral("Git"), QStringLiteral("Unreadable"), QStringLiteral("See Details › Git"),
        QStringLiteral("exclamationmark.triangle")};
}

// The first entry is taken as the newest commit, so a list in another order would show the wrong
// date and subject.
Tile lastCommit(const QList<GitCommit> &commits, const QDateTime &now, const QTimeZone &zone, const char *locale)
{
    Tile tile {QStringLiteral("Last commit"), QStringLiteral("None"), std::nullopt, QStringLiteral("clock")};
    if (!commits.isEmpty()) {
        tile.value = relativeDate(commits.first().date, now, zone, locale);
        tile.detail = isolatedText(commits.first().subject);
    }
    return tile;
}

// Counts each window from the list first, then prefers the year's dates when they know of at least
// as many commits. A commit exactly at the cut-off is counted.
Tile commits(const QList<GitCommit> &commits, const std::optional<QList<QDateTime>> &yearOfCommits, int listLimit,
    const QDateTime &weekCutOff, const QDateTime &monthCutOff, const char *locale)
{
    struct Count {
        qint64 number = 0;
        bool atLeast = false;
    };
    const auto since = [&](const QDateTime &cutOff) {
        Count count;
        count.number = std::count_if(
            commits.begin(), commits.end(), [&cutOff](const GitCommit &commit) { return commit.date >= cutOff; });
        // A full list whose oldest commit is still inside the window may have stopped short.
        count.atLeast = commits.size() >= listLimit && !commits.isEmpty() && commits.last().date >= cutOff;
        // With a limit of 500 and a full list whose last commit is inside the window, the list
        // alone gives "500+". If the dates hold 620 in that window the result is a plain 620; if
        // they hold only 480 they are behind the list, and "500+" stands.
        if (yearOfCommits) {
            const qint64 dated = std::count_if(yearOfCommits->begin(), yearOfCommits->end(),
                [&cutOff](const QDateTime &date) { return date >= cutOff; });
            // The dates reach every commit of the year; a list newer than they are may
            // still hold more.
            if (dated >= count.number)
                count = {dated, false};
        }
        return count;
    };
    const Count week = since(weekCutOff);
    const Count month = since(monthCutOff);
    const QString plus = QStringLiteral("+");
    // The week's number goes through the locale's formatter, the month's is written in plain
    // digits. Each has its own plus sign, so "40" can stand above "500+ in 30 days".
    return {QStringLiteral("Commits, 7 days"),
        formattedNumber(double(week.number), locale) + (week.atLeast ? plus : QString()),
        QString::number(month.number) + (month.atLeast ? plus : QString()) + QStringLiteral(" in 30 days"),
        QStringLiteral("chart.bar")};
}

qint64 sessionsActiveSince(const QList<ClaudeSession> &sessions, const QDateTime &since)
{
    return std::count_if(sessions.begin(), sessions.end(),
        [&since](const ClaudeSession &session) { return session.lastActivityAt >= since; });
}

// The count and the detail are independent: when the newest session is older than a week, the tile
// reads "0 sessions" and still says when the last one was.
Tile claude(qint64 sessionsThisWeek, const QList<ClaudeSession> &sessions, const QDateTime &now, const QTimeZone &zone,
    const char *locale)
{
    Tile tile {QStringLiteral("Claude, 7 days"), numberTilesCounted(sessionsThisWeek, "session", "sessions"),
        std::nullopt, QStringLiteral("sparkles")};
    if (!sessions.isEmpty())
        // Named relative dates begin with their own "last" ("last week"), so the date is
        // given after a colon instead of run on to "Last".
        tile.detail
            = QStringLiteral("Last session: ") + relativeDate(sessions.first().lastActivityAt, now, zone, locale);
    return tile;
}

QList<Tile> tiles(const DashboardState &state, const ProjectInsights *insights, const QDateTime &now,
    const QTimeZone &zone, const char *locale)
{
    // The windows are spans of seconds back from `now`, not calendar days, so they do not start at
    // midnight and do not depend on the zone.
    const QDateTime weekCutOff = now.addSecs(-weekSeconds);
    const QDateTime monthCutOff = now.addSecs(-monthSeconds);
    // NumbersCard matches this list to its cards by index, so the order here is the order on
    // screen, and adding a tile means raising the card count there.
    return {
        progress(insights, locale),
        version(insights, state.versionTag, now, zone, locale),
        branch(state.git),
        lastCommit(state.commits, now, zone, locale),
        commits(state.commits, state.yearOfCommits, DashboardState::commitsLimit, weekCutOff, monthCutOff, locale),
        claude(sessionsActiveSince(state.sessions, weekCutOff), state.sessions, now, zone, locale),
    };
}

} // namespace quorvel::NumberTiles
