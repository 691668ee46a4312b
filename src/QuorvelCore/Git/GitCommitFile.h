#pragma once

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace quorvel {

// One file changed by a commit.
struct GitCommitFile {
    enum class Change { added, modified, deleted, renamed };

    // The path as Git printed it; for a rename or copy, the new path.
    QString path;
    Change change = Change::modified;

    // "Added", "Modified", "Deleted" or "Renamed".
    static QString rawValue(Change change);
    // The change with that raw value, or absent.
    static std::optional<Change> changeFromRawValue(const QString &rawValue);

    friend bool operator==(const GitCommitFile &, const GitCommitFile &) = default;
};

inline size_t qHash(const GitCommitFile &file, size_t seed = 0) noexcept
{
    return qHashMulti(seed, file.path, static_cast<int>(file.change));
}

} // namespace quorvel
