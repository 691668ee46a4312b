/*
 * Tests a session against the chat search and words its prompt count.
 */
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
    // Settled here because a search made from an empty text finds nothing, which would hide every
    // session.
    if (needle.isEmpty())
        return true;
    return matches(LocalizedSearch(needle));
}

bool ClaudeSession::matches(const LocalizedSearch &search) const
{
    // Two separate searches, so a query cannot match across the end of the title and the start of
    // the prompts.
    return search.foundIn(title) || search.foundIn(promptsText);
}

QString ClaudeSession::promptCountText() const
{
    return QString::number(promptCount) + (promptCount == 1 ? QStringLiteral(" prompt") : QStringLiteral(" prompts"));
}

} // namespace quorvel
