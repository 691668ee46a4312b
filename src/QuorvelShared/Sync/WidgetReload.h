#pragma once

#include "QuorvelShared/Sync/ClaudeSnapshot.h"
#include "QuorvelShared/Sync/SyncedProjects.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

#include <optional>

// When the phone's widget must be drawn again: only when what it shows changed, so a stream
// of agent events that change nothing on it costs no reload. The desktop never asks; the rule
// fixes what of the records the widget shows. Pure; any thread.
namespace quorvel::WidgetReload {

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

} // namespace quorvel::WidgetReload
