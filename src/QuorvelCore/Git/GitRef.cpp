/*
 * Turns the decoration field of a log entry into typed short names by cutting it at each ", " and
 * matching the full prefix of each piece, in the order given.
 */
#include "QuorvelCore/Git/GitRef.h"

#include "QuorvelShared/Git/GitText.h"

namespace quorvel {

namespace {

constexpr qsizetype maximumRefs = 20;
constexpr qsizetype maximumNameCharacters = 100;

} // namespace

QList<GitRef> GitRef::parse(const QString &decorations)
{
    QList<GitRef> refs;
    if (decorations.isEmpty())
        return refs;
    const QStringView separator = u", ";
    const QStringView field(decorations);
    qsizetype start = 0;
    // The bound counts pieces, not kept names, so a skipped stash uses up one of the 20 too.
    for (qsizetype pieces = 0; pieces < maximumRefs; ++pieces) {
        const qsizetype end = field.indexOf(separator, start);
        const QStringView piece = field.mid(start, end < 0 ? field.size() - start : end - start);

        std::optional<GitRef> ref;
        auto named = [](QStringView name, Kind kind) {
            return GitRef{gitText::prefix(name.toString(), maximumNameCharacters), kind};
        };
        if (piece == u"HEAD") {
            ref = GitRef{QStringLiteral("HEAD"), Kind::detachedHead};
        } else if (piece.startsWith(u"HEAD -> refs/heads/")) {
            // 19 is the length of "HEAD -> refs/heads/", so "HEAD -> refs/heads/main" gives
            // "main".
            ref = named(piece.mid(19), Kind::head);
        } else if (piece.startsWith(u"refs/heads/")) {
            ref = named(piece.mid(11), Kind::branch);
        } else if (piece.startsWith(u"refs/remotes/")) {
            const QStringView rest = piece.mid(13);
            // For "refs/remotes/origin/HEAD" the rest is "origin/HEAD", so `ref` stays empty and
            // nothing is appended.
            if (!rest.endsWith(u"/HEAD"))
                ref = named(rest, Kind::remoteBranch);
        } else if (piece.startsWith(u"tag: refs/tags/")) {
            ref = named(piece.mid(15), Kind::tag);
        }
        if (ref)
            refs.append(*ref);

        if (end < 0)
            break;
        start = end + separator.size();
    }
    return refs;
}

} // namespace quorvel
