#pragma once

#include "QuorvelCore/Process/ProcessRunning.h"

#include <QString>

#include <variant>

namespace quorvel {

// Why a history or diff operation gave no value.
struct GitHistoryError {
    enum class Kind { failed, invalidCommit };

    Kind kind = Kind::failed;
    // With `failed`: the start of Git's own message.
    QString detail;

    static GitHistoryError failed(const QString &detail) { return {Kind::failed, detail}; }
    static GitHistoryError invalidCommit() { return {Kind::invalidCommit, {}}; }

    QString message() const;
    // There is none.
    QString recoverySuggestion() const { return {}; }

    friend bool operator==(const GitHistoryError &, const GitHistoryError &) = default;
};

// What the history and diff operations give instead of a value: their own error, or the
// runner's error (Git could not start, or it ran out of time) unchanged.
using GitHistoryFailure = std::variant<GitHistoryError, ProcessRunError>;

template<typename T>
using GitHistoryResult = Expected<T, GitHistoryFailure>;

} // namespace quorvel
