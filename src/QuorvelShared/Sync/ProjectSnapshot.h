#pragma once

#include "QuorvelShared/Agents/CodingAgent.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace quorvel {

class JsonReader;

// The record that carries one project's summary to the phone. Shared with the phone.
struct ProjectSnapshot {
    // One recent agent session of the project (the snapshot keeps at most ten). A plain
    // value, identified by `id`; a decoded record keeps its values as found.
    struct RecentSession {
        static constexpr qsizetype maxTitleLength = 200;

        // The session's UUID, canonical form in lower case.
        QString id;
        // Trimmed, at most 200 characters and "…".
        QString title;
        QDateTime lastActivityAt;
        // Absent means Claude.
        std::optional<CodingAgent> agent;

        // Nothing when `id` is not a UUID (either case); otherwise the id in lower case and
        // the title trimmed of white space and line breaks and cut to 200 characters.
        static std::optional<RecentSession> make(const QString &id, const QString &title, QDateTime lastActivityAt,
                                                 std::optional<CodingAgent> agent);

        CodingAgent codingAgent() const { return agent.value_or(CodingAgent::claude); }

        // The nested object's fields (see SyncSchema); reading keeps the values as found.
        QJsonObject payload() const;
        static RecentSession fromPayload(JsonReader &reader);

        friend bool operator==(const RecentSession &, const RecentSession &) = default;
    };
};

} // namespace quorvel
