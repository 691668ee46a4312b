/*
 * Puts a history error into words for the reader; only `failed` adds its detail, unaltered, after
 * a fixed sentence.
 */
#include "QuorvelCore/Git/GitHistoryError.h"

namespace quorvel {

QString GitHistoryError::message() const
{
    switch (kind) {
    case Kind::failed:
        return QStringLiteral("Git couldn’t read the history. ") + detail;
    case Kind::invalidCommit:
        return QStringLiteral("That commit couldn’t be found.");
    }
    return {};
}

} // namespace quorvel
