#pragma once

#include "Quorvel/Today/TodayPulse.h"
#include "QuorvelCore/Library/FolderAvailability.h"
#include "QuorvelCore/Today/NextSteps.h"
#include "QuorvelShared/Agents/CodingAgent.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class QTimeZone;

namespace quorvel {

struct GitSnapshot;
struct PageLayout;
struct ProjectInsights;

// What a Today card shows, worked out from the ranked entry, its pulse, the project's last
// scan, its main folder's availability, the page layout, the chosen coding agent and the
// clock. Nothing here reads the disk or runs anything. Pure; any thread.
namespace TodayCardLines {

// How a text or symbol is coloured; the view takes the shade from its palette when it
// paints, so the card follows light and dark without being worked out again.
enum class ColorRole { primary, secondary, tertiary, orange, accent };

// The lines under the title row, in the card's order. The first five form the card's
// body; the rest form the facts block.
enum class LineKind {
    description,
    attention,
    nextStep,
    reminder,
    folderNotFound,
    git,
    progress,
    version,
    claude,
    missingFile,
};
bool isFact(LineKind kind);

// One line: its text, the symbol before it (empty for none) and their colours.
struct Line {
    LineKind kind = LineKind::description;
    QString text;
    QString symbol;
    ColorRole symbolColor = ColorRole::secondary;
    ColorRole textColor = ColorRole::primary;

    friend bool operator==(const Line &, const Line &) = default;
};

struct Content {
    // The project's name, or "Untitled Project".
    QString title;
    ProjectStatus status = ProjectStatus::active;
    // The lines that show, top to bottom.
    QList<Line> lines;
    // At least 150 pixels high, buttons at the bottom: only while no detail is hidden.
    bool hasMinimumHeight = true;
    // "Start Claude" or "Start Codex"; none while the main folder can't be used.
    std::optional<QString> startTitle;
    // Whether the card reads differently as time passes (a reminder, the last session), so
    // it is worked out again each minute while shown.
    bool changesWithTime = false;

    friend bool operator==(const Content &, const Content &) = default;
};

// The branch (or "detached"), " · ", and the number of changed files: "main · 3 changed
// files", "main · 1 changed file", "detached · no changes".
QString gitSummary(const GitSnapshot &snapshot);

// "3 of 7 done" over the checkbox tasks of the scanned QUORVEL.md; none without a scan, a
// file or any checkbox task.
std::optional<QString> progress(const ProjectInsights *insights);

// The first suggestion that is not a Blocked task, made from the scanned file, the pulse's
// repository snapshot and last session, without GitHub activity; none when every
// suggestion is Blocked or there is none. `zone` and `locale` (the user's when null) word a
// session's age.
std::optional<NextStep> nextStep(const TodayPulse *pulse, const ProjectInsights *insights, const QDateTime &now,
    const QTimeZone &zone, const char *locale = nullptr);

// The whole card. `pulse` and `insights` are null before the first load and the first scan.
Content content(const TodayEntry &entry, const TodayPulse *pulse, const ProjectInsights *insights,
    const FolderAvailability &availability, const PageLayout &layout, CodingAgent agent, const QDateTime &now,
    const QTimeZone &zone, const char *locale = nullptr);

} // namespace TodayCardLines

} // namespace quorvel
