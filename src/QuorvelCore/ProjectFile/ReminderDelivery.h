#pragma once

#include "QuorvelShared/Foundation/ShellQuoting.h"

#include <QString>

#include <optional>

namespace quorvel {

struct Reminder;

// A reminder meant for the coding agent, made its first prompt.
class ReminderDelivery {
public:
    ReminderDelivery() = delete;

    // The reminder's text (trimmed) as one shell argument, quoted for the family of the
    // shell it is typed into (fish reads backslashes inside single quotes); nothing when
    // it is empty, starts with "-" (it would read as an option), is longer than 200
    // characters or is not plain text.
    static std::optional<QString> shellArgument(const Reminder &reminder, ShellFamily family);
};

} // namespace quorvel
