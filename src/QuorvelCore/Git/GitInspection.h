#pragma once

#include "QuorvelCore/Git/GitInspectionError.h"
#include "QuorvelShared/Git/GitSnapshot.h"

#include <variant>

namespace quorvel {

// The answer of one inspection of a folder: a working copy with its snapshot, a failure of
// Git, or no repository at all.
class GitInspection {
public:
    struct NotARepository {
        friend bool operator==(const NotARepository &, const NotARepository &) = default;
    };

    static GitInspection repository(GitSnapshot snapshot) { return GitInspection(std::move(snapshot)); }
    static GitInspection failed(GitInspectionError error) { return GitInspection(std::move(error)); }
    static GitInspection notARepository() { return GitInspection(NotARepository{}); }

    bool isRepository() const { return std::holds_alternative<GitSnapshot>(m_value); }
    bool isFailed() const { return std::holds_alternative<GitInspectionError>(m_value); }
    bool isNotARepository() const { return std::holds_alternative<NotARepository>(m_value); }

    // The snapshot of a repository, or null.
    const GitSnapshot *snapshot() const { return std::get_if<GitSnapshot>(&m_value); }
    GitSnapshot *snapshot() { return std::get_if<GitSnapshot>(&m_value); }
    // The error of a failure, or null.
    const GitInspectionError *error() const { return std::get_if<GitInspectionError>(&m_value); }

    friend bool operator==(const GitInspection &, const GitInspection &) = default;

private:
    using Value = std::variant<GitSnapshot, GitInspectionError, NotARepository>;
    explicit GitInspection(Value value) : m_value(std::move(value)) {}

    Value m_value;
};

} // namespace quorvel
