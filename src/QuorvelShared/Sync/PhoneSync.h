#pragma once

#include "QuorvelShared/Sync/ClaudeSnapshot.h"
#include "QuorvelShared/Sync/PhoneCommand.h"
#include "QuorvelShared/Sync/SyncedRecord.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <chrono>
#include <cstddef>
#include <optional>

// The phone's rules for what the desktop sends: how far a command it wrote has come, when its
// widget must be drawn again, and its links. The desktop uses none of them; they fix how the
// shared records are meant to be read. Everything here is pure and may be called from any
// thread.
namespace quorvel {

// What became of a command the phone wrote into the zone.
class PhoneCommandProgress {
public:
    enum Case : unsigned char {
        // Still in the zone and young enough that the desktop may yet fetch it.
        waiting,
        // Gone from the zone: the desktop fetched it and deleted the record.
        received,
        // Still in the zone, past the short limit, of an action that waits for the desktop.
        queued,
        // Still in the zone, past the limit of an action that does not wait: it will be refused.
        notReceived,
    };

    // Allowed beyond PhoneCommand::kMaxAge for the two clocks' difference.
    static constexpr std::chrono::seconds clockAllowance {30};

    constexpr PhoneCommandProgress(Case value) // NOLINT: implicit, so that a case reads as a progress
        : m_case(value)
    {
    }
    constexpr operator Case() const { return m_case; }

    // Where `command` stands at `now`, given whether its record is still in the zone. Has no
    // upper bound: a command that waits for the desktop stays queued however old it gets.
    static PhoneCommandProgress check(const PhoneCommand &command, bool stillInICloud, const QDateTime &now);

private:
    Case m_case;
};

inline size_t qHash(PhoneCommandProgress progress, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(PhoneCommandProgress::Case(progress)), seed);
}

// When the phone's widget must be drawn again.
namespace WidgetReload {

// The agents' state as the widget shows it: "working <n>" with the number of working agents,
// then one line "<id> <state> <updatedAt> <question>" for each ready or waiting agent, the
// lines sorted; updatedAt as seconds since 2001-01-01 UTC, the question empty when there is
// none. Titles, last replies, projects and agents do not enter, so two lists compare equal
// exactly when the widget would show the same.
QStringList claudesShown(const QList<ClaudeSnapshot> &claudes);

// Whether going from `from` (nothing before the first read) to `to` changes what the widget
// shows at `now`: a project snapshot changed, an overview came or went, Today's statuses
// changed, the new overview is more than three hours newer, or the old one has gone stale.
bool isNeeded(const std::optional<SyncedProjects> &from, const SyncedProjects &to, const QDateTime &now);

} // namespace WidgetReload

// A place in the phone application that a link opens: a project, the board, or the agents
// that need the user. Links read "quorvel://project/<UUID>", "quorvel://board" and
// "quorvel://needs-you".
class AppLink {
public:
    enum class Kind { project, board, needsYou };

    static AppLink project(const QUuid &projectID);
    static AppLink board();
    static AppLink needsYou();

    // "quorvel".
    static QString scheme();

    // The link a URL names, read from its text as written: the scheme exactly "quorvel", the
    // host (percent-encoding kept) "board", "needs-you" or "project"; for a project the last
    // path component a UUID in either case. A query or fragment is ignored. Anything else,
    // an unparsable URL included, gives nothing.
    static std::optional<AppLink> fromUrl(const QString &url);

    Kind kind() const { return m_kind; }
    // The project's id for a project link; null otherwise.
    QUuid projectID() const { return m_projectID; }

    // "quorvel://project/" and the UUID in upper case, "quorvel://board" or "quorvel://needs-you".
    QUrl url() const;

    friend bool operator==(const AppLink &, const AppLink &) = default;

private:
    AppLink(Kind kind, const QUuid &projectID)
        : m_kind(kind)
        , m_projectID(projectID)
    {
    }

    Kind m_kind;
    QUuid m_projectID;
};

} // namespace quorvel
