#pragma once

#include <QString>

namespace quorvel {

// Why Git did not report on a folder.
struct GitInspectionError {
    enum class Kind { failed, gitUnavailable, unsafeRepository, timedOut };

    Kind kind = Kind::failed;
    // With `failed`: Git's own message, or "Exit code n.".
    QString detail;

    static GitInspectionError failed(const QString &detail) { return {Kind::failed, detail}; }
    static GitInspectionError gitUnavailable() { return {Kind::gitUnavailable, {}}; }
    static GitInspectionError unsafeRepository() { return {Kind::unsafeRepository, {}}; }
    static GitInspectionError timedOut() { return {Kind::timedOut, {}}; }

    QString message() const;
    QString recoverySuggestion() const;

    friend bool operator==(const GitInspectionError &, const GitInspectionError &) = default;
};

} // namespace quorvel
