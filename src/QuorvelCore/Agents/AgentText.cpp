#include "QuorvelCore/Agents/AgentText.h"

#include "QuorvelShared/Foundation/TextRules.h"

namespace quorvel {

QString cutProse(const QString &text, qsizetype keep)
{
    // A text of at most `keep` UTF-16 units cannot have more characters.
    if (text.size() <= keep || graphemeCount(text) <= keep)
        return text;
    return graphemePrefix(text, keep) + QStringLiteral("\n\u2026");
}

QString oneLineTitle(const QString &text)
{
    QString result = text;
    result.replace(u'\n', u' ');
    return result;
}

} // namespace quorvel
