#pragma once

#include <QString>

#include <optional>

namespace quorvel {

struct Reminder;

// A reminder meant for the coding agent, made its first prompt.
class ReminderDelivery {
public:
    ReminderDelivery() = delete;

    // The reminder's text (trimmed) as one single-quoted shell argument; nothing when it
    // is empty, starts with "-" (it would read as an option), is longer than 200
    // characters or is not plain text.
    static std::optional<QString> shellArgument(const Reminder &reminder);
};

} // namespace quorvel
