#include "QuorvelCore/Agents/AgentText.h"

#include "QuorvelShared/Foundation/TextRules.h"

#include <sys/stat.h>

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

QDateTime modificationTime(const struct stat &item)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(item.st_mtim.tv_sec) * 1000 + item.st_mtim.tv_nsec / 1000000,
                                          Qt::UTC);
}

} // namespace quorvel
