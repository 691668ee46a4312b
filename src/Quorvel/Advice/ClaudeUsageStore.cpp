#include "Quorvel/Advice/ClaudeUsageStore.h"

namespace quorvel {

ClaudeUsageStore::ClaudeUsageStore(ClaudeCLI claude, QObject *parent)
    : QObject(parent), m_claude(std::move(claude))
{
}

ClaudeUsageStore::~ClaudeUsageStore() = default;

bool ClaudeUsageStore::isShown() const { return m_usage.has_value(); }

QFuture<void> ClaudeUsageStore::refresh(bool, const QDateTime &) { return QtFuture::makeReadyFuture(); }

} // namespace quorvel
