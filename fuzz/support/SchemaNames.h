#pragma once

#include "QuorvelCore/Database/DatabaseSchema.h"
#include "QuorvelShared/Foundation/TextRules.h"

namespace quorvel::fuzz {

// Whether a schema reader stored a name, type or reference as cleaning leaves it: cleaning it
// again changes nothing, but for the spaces a cut at 100 characters may leave at its end.
inline bool isStoredClean(const QString &text)
{
    const QString again = DatabaseSchema::clean(text);
    return again == text || (text.startsWith(again) && trimmed(text.mid(again.size())).isEmpty());
}

} // namespace quorvel::fuzz
