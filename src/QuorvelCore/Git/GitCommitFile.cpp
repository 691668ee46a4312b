/*
 * Turns a kind of change into a fixed word and back; the way back searches the words the way out
 * gives.
 */
#include "QuorvelCore/Git/GitCommitFile.h"

namespace quorvel {

QString GitCommitFile::rawValue(Change change)
{
    switch (change) {
    case Change::added:
        return QStringLiteral("Added");
    case Change::modified:
        return QStringLiteral("Modified");
    case Change::deleted:
        return QStringLiteral("Deleted");
    case Change::renamed:
        return QStringLiteral("Renamed");
    }
    // Reached only by a value that is none of the enumerators.
    return {};
}

std::optional<GitCommitFile::Change> GitCommitFile::changeFromRawValue(const QString &rawValue)
{
    // A new enumerator must join this list too, or its word reads back as absent.
    for (const Change change : {Change::added, Change::modified, Change::deleted, Change::renamed}) {
        // The match is exact, case included: "added" finds nothing.
        if (GitCommitFile::rawValue(change) == rawValue)
            return change;
    }
    return std::nullopt;
}

} // namespace quorvel
