#include "Quorvel/Advice/ClaudeUsageStore.h"

namespace quorvel {

ClaudeUsageStore::ClaudeUsageStore(QObject *parent)
    : QObject(parent)
{
}

void ClaudeUsageStore::refresh(bool, const QDateTime &)
{
}

} // namespace quorvel
