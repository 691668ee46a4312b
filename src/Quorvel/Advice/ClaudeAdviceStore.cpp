#include "Quorvel/Advice/ClaudeAdviceStore.h"

namespace quorvel {

ClaudeAdviceStore::ClaudeAdviceStore(std::optional<QString> filePath, QObject *parent)
    : QObject(parent), m_filePath(std::move(filePath))
{
}

} // namespace quorvel
