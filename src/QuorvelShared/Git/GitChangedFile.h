#pragma once

#include <QChar>
#include <QHashFunctions>
#include <QString>

#include <variant>

namespace quorvel {

// One path of a working copy's status, with how it changed.
struct GitChangedFile {
    // An ordinary change: the status letters of the index and of the work tree ("." when unchanged).
    struct Tracked {
        QChar index = u'.';
        QChar workTree = u'.';
        friend bool operator==(const Tracked &, const Tracked &) = default;
    };
    // A rename or copy, with the former path.
    struct Renamed {
        QChar index = u'.';
        QChar workTree = u'.';
        QString from;
        friend bool operator==(const Renamed &, const Renamed &) = default;
    };
    // An unmerged entry.
    struct Conflicted {
        friend bool operator==(const Conflicted &, const Conflicted &) = default;
    };
    // A path Git does not track.
    struct Untracked {
        friend bool operator==(const Untracked &, const Untracked &) = default;
    };
    using Kind = std::variant<Tracked, Renamed, Conflicted, Untracked>;

    // The path exactly as Git prints it in the status.
    QString path;
    Kind kind = Untracked{};

    // "Added", "Deleted", "Type changed", "Modified", "Renamed", "Conflict" or "Untracked".
    QString label() const;

    friend bool operator==(const GitChangedFile &, const GitChangedFile &) = default;
};

size_t qHash(const GitChangedFile &file, size_t seed = 0) noexcept;

} // namespace quorvel
