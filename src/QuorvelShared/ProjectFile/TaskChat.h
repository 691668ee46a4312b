#pragma once

#include "QuorvelShared/ProjectFile/QuorvelFile.h"

#include <QString>

#include <optional>

namespace quorvel {

// The first prompt of a coding-agent chat about one task of QUORVEL.md, worded by the
// section the task stands in, and its form as one single-quoted shell argument.
class TaskChat {
public:
    TaskChat() = delete;

    // Nothing when the trimmed task text is empty, longer than 200 characters or not
    // plain text.
    static std::optional<QString> prompt(const QString &task, QuorvelFile::Section section);
    static std::optional<QString> shellArgument(const QString &task, QuorvelFile::Section section);
};

} // namespace quorvel
