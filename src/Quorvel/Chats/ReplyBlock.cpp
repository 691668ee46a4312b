#include "Quorvel/Chats/ReplyBlock.h"

namespace quorvel {

ReplyBlock::ReplyBlock(CodingAgent, const std::optional<ClaudeMessage> &, const QList<ClaudeMessage> &,
                       QWidget *parent)
    : QWidget(parent)
{
}

void ReplyBlock::setOpen(bool open)
{
    m_open = open;
}

void ReplyBlock::setFind(const LocalizedSearch *, const QSet<qint64> &, const std::optional<qint64> &)
{
}

std::optional<QDateTime> ReplyBlock::date(const std::optional<ClaudeMessage> &, const QList<ClaudeMessage> &)
{
    return std::nullopt;
}

} // namespace quorvel
