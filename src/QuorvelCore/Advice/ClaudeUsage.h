#pragma once

#include "QuorvelShared/Foundation/Expected.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace quorvel {

struct ClaudeCLIError;

// The limits of the user's Claude plan as Claude Code reported them; never saved.
struct ClaudeUsage {
    // One window: how much of it is used, in percent (0 to 100), and when it starts afresh.
    struct Limit {
        qint64 percentUsed = 0;
        std::optional<QDateTime> resetsAt;

        friend bool operator==(const Limit &, const Limit &) = default;
    };

    // The five-hour window.
    std::optional<Limit> session;
    // The seven-day window.
    std::optional<Limit> week;
    // The plan as Claude Code names it, cut to 40 characters.
    std::optional<QString> plan;
    // When the check started.
    QDateTime checkedAt;

    friend bool operator==(const ClaudeUsage &, const ClaudeUsage &) = default;

    // The one line written to Claude Code's standard input, line feed included.
    static const QByteArray &request();
    // Reads Claude Code's whole standard output.
    static Expected<ClaudeUsage, ClaudeCLIError> parse(const QByteArray &output, const QDateTime &checkedAt);
    // A reset time: ISO 8601 with a zone, fractional seconds dropped; nothing when unreadable.
    static std::optional<QDateTime> date(const QString &text);
};

} // namespace quorvel
