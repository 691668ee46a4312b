#pragma once

#include "QuorvelShared/Agents/CodingAgent.h"
#include "QuorvelShared/Projects/ProjectStatus.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <array>
#include <chrono>
#include <optional>

namespace quorvel {

class JsonReader;

// The overview record sent to the phone with every send: when the desktop sent, which
// statuses its Today page shows, how many projects the send covers and which commands the
// phone may send back. The phone judges from `sentAt` whether the desktop's data is stale.
// A plain value; everything here is pure and may be called from any thread.
struct SyncOverview {
    // The statuses Today lists until the user chooses others, in this order. The desktop's
    // page settings and the phone start from this one list.
    static constexpr std::array<ProjectStatus, 4> defaultTodayStatuses {
        ProjectStatus::active, ProjectStatus::planning, ProjectStatus::paused, ProjectStatus::idea};

    static constexpr int currentFormatVersion = 1;
    // After this long without a new overview the phone counts the desktop's data as old.
    static constexpr std::chrono::seconds staleAfter {21600};

    int formatVersion = currentFormatVersion;
    QDateTime sentAt;
    // The statuses whose projects the desktop's Today page shows, in its order.
    QList<ProjectStatus> todayStatuses;
    // The number of project snapshots in the send.
    qint64 projectCount = 0;
    // What the desktop accepts from the phone; absent in an overview that says nothing of it.
    std::optional<bool> allowsCommands;
    std::optional<bool> acceptsTasks;
    std::optional<bool> acceptsReminders;
    // The agent a start command launches; absent means Claude.
    std::optional<CodingAgent> startsAgent;

    SyncOverview() = default;
    // Sets formatVersion 1 and the rest from the arguments.
    SyncOverview(QDateTime sentAt, QList<ProjectStatus> todayStatuses, qint64 projectCount,
        std::optional<bool> allowsCommands, std::optional<bool> acceptsTasks, std::optional<bool> acceptsReminders,
        std::optional<CodingAgent> startsAgent);

    // The agent a start command launches: startsAgent, or claude when absent.
    CodingAgent startedAgent() const { return startsAgent.value_or(CodingAgent::claude); }

    // Whether at `now` the overview is more than staleAfter old (exactly staleAfter is not).
    // An overview without a valid sentAt is of unknown age, and so stale.
    bool isStale(const QDateTime &now) const;

    // "overview": there is only one.
    QString recordName() const;
    // The payload's fields (see SyncSchema); an unknown status fails the whole record.
    QJsonObject payload() const;
    static SyncOverview fromPayload(JsonReader &reader);

    friend bool operator==(const SyncOverview &, const SyncOverview &) = default;
};

} // namespace quorvel
