#include "QuorvelCore/Advice/ClaudeUsage.h"

#include "QuorvelCore/Advice/ClaudeCLI.h"

namespace quorvel {

const QByteArray &ClaudeUsage::request()
{
    static const QByteArray bytes;
    return bytes;
}

Expected<ClaudeUsage, ClaudeCLIError> ClaudeUsage::parse(const QByteArray &, const QDateTime &)
{
    return unexpected(ClaudeCLIError::unreadableAnswer());
}

std::optional<QDateTime> ClaudeUsage::date(const QString &) { return std::nullopt; }

} // namespace quorvel
