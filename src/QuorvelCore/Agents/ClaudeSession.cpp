#include "QuorvelCore/Agents/ClaudeSession.h"

#include "QuorvelCore/Text/LocalizedSearch.h"
#include "QuorvelShared/Foundation/TextRules.h"

namespace quorvel {

QString ClaudeCommand::id() const
{
    return sessionID + u'#' + QString::number(index);
}

bool ClaudeSession::matches(const QString &query) const
{
    const QString needle = trimmedWithLineBreaks(query);
    if (needle.isEmpty())
        return true;
    const LocalizedSearch search(needle);
    return search.foundIn(title) || search.foundIn(promptsText);
}

} // namespace quorvel
