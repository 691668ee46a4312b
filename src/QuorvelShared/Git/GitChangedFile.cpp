/*
 * Derives from one status entry the word a user reads and a hash over the same fields that
 * equality compares, both by asking which alternative the variant holds.
 */
#include "QuorvelShared/Git/GitChangedFile.h"

namespace quorvel {

QString GitChangedFile::label() const
{
    if (const auto *tracked = std::get_if<Tracked>(&kind)) {
        // The index letter wins when both sides changed: "AM" reads as "Added", while ".D" falls
        // back to the work tree and reads as "Deleted".
        const QChar letter = tracked->index == u'.' ? tracked->workTree : tracked->index;
        if (letter == u'A')
            return QStringLiteral("Added");
        if (letter == u'D')
            return QStringLiteral("Deleted");
        if (letter == u'T')
            return QStringLiteral("Type changed");
        return QStringLiteral("Modified");
    }
    if (std::holds_alternative<Renamed>(kind))
        return QStringLiteral("Renamed");
    if (std::holds_alternative<Conflicted>(kind))
        return QStringLiteral("Conflict");
    return QStringLiteral("Untracked");
}

size_t qHash(const GitChangedFile &file, size_t seed) noexcept
{
    // The alternative's number goes in because conflicted and untracked entries have no fields to
    // tell them apart.
    seed = qHashMulti(seed, file.path, file.kind.index());
    if (const auto *tracked = std::get_if<GitChangedFile::Tracked>(&file.kind))
        return qHashMulti(seed, tracked->index, tracked->workTree);
    if (const auto *renamed = std::get_if<GitChangedFile::Renamed>(&file.kind))
        return qHashMulti(seed, renamed->index, renamed->workTree, renamed->from);
    return seed;
}

} // namespace quorvel
