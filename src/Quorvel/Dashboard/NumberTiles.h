#pragma once

#include "QuorvelShared/Projects/ProjectVersion.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class QTimeZone;

namespace quorvel {

class GitInspection;
struct ClaudeSession;
struct DashboardState;
struct GitCommit;
struct GitSnapshot;
struct ProjectInsights;

// The six tiles at the top of a project's Dashboard (progress, version, branch, last
// commit, commits of the week, Claude sessions of the week), worked out from what the page
// has loaded and the project's last scan. Counts the tiles write as plain digits stay
// plain; percentages, grouped numbers and relative dates come from ICU in the given locale
// (an ICU locale name, or the user's locale when null), measured from `now` in `zone`.
// Nothing is kept between calls. Pure; any thread.
namespace NumberTiles {

// One tile: its title with the symbol before it, the big value and the line under it.
struct Tile {
    QString title;
    QString value;
    std::optional<QString> detail;
    QString systemImage;

    friend bool operator==(const Tile &, const Tile &) = default;
};

// A week and thirty days, the windows of the Commits and Claude tiles.
inline constexpr qint64 weekSeconds = 604'800;
inline constexpr qint64 monthSeconds = 2'592'000;

// "Progress": the share of the project file's checkbox tasks that are done.
Tile progress(const ProjectInsights *insights, const char *locale);

// Where a version was found: "Tag v1.2, 3 days ago", "Tag v1.2", "From package.json",
// "From QUORVEL.md".
QString versionSource(
    const ProjectVersion::Source &source, const QDateTime &now, const QTimeZone &zone, const char *locale);
// "Version": the project file's version, else the newest tag, else the project files'.
Tile version(const ProjectInsights *insights, const std::optional<ProjectVersion> &tag, const QDateTime &now,
    const QTimeZone &zone, const char *locale);

// "No changes" or "3 changed files", then "2 to push" and "1 to pull" when there are
// such commits, joined by " · ".
QString changesSummary(const GitSnapshot &snapshot);
// "Branch" (or "Git" when there is no repository or Git could not read it).
Tile branch(const std::optional<GitInspection> &git);

// "Last commit": how long ago the newest commit was, with its subject.
Tile lastCommit(const QList<GitCommit> &commits, const QDateTime &now, const QTimeZone &zone, const char *locale);

// "Commits, 7 days": the commits at or after the week's cut-off, and those at or after
// the month's. Counted from the year's commit dates when they are loaded (the list of
// commits stops at `listLimit`); otherwise from the list, where a count the list's end
// cuts short is written "500+".
Tile commits(const QList<GitCommit> &commits, const std::optional<QList<QDateTime>> &yearOfCommits, int listLimit,
    const QDateTime &weekCutOff, const QDateTime &monthCutOff, const char *locale);

// The sessions last active at or after the moment.
qint64 sessionsActiveSince(const QList<ClaudeSession> &sessions, const QDateTime &since);
// "Claude, 7 days": the sessions active in the week, and when the newest was last active.
Tile claude(qint64 sessionsThisWeek, const QList<ClaudeSession> &sessions, const QDateTime &now, const QTimeZone &zone,
    const char *locale);

// All six tiles in their order, for the page's state and the project's scan at `now`.
QList<Tile> tiles(const DashboardState &state, const ProjectInsights *insights, const QDateTime &now,
    const QTimeZone &zone, const char *locale);

} // namespace NumberTiles

} // namespace quorvel
