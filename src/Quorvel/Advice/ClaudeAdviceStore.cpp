#include "Quorvel/Advice/ClaudeAdviceStore.h"

#include "Quorvel/Advice/AdviceContext.h"

#include <QtConcurrent/QtConcurrentRun>

namespace quorvel {

ClaudeAdviceStore::ClaudeAdviceStore(std::optional<QString> filePath, ClaudeCLI claude, QObject *parent)
    : QObject(parent), m_filePath(std::move(filePath)), m_claude(std::move(claude))
{
}

ClaudeAdviceStore::~ClaudeAdviceStore() = default;

std::optional<QString> ClaudeAdviceStore::problem(ClaudeAdvice::Kind kind) const
{
    const auto found = m_problems.constFind(kind);
    return found == m_problems.constEnd() ? std::nullopt : std::optional(*found);
}

QFuture<void> ClaudeAdviceStore::ask(ClaudeAdvice::Kind, AdviceContext &, bool) { return QtFuture::makeReadyFuture(); }
QFuture<void> ClaudeAdviceStore::planIfDue(AdviceContext &, bool, const QDateTime &) { return QtFuture::makeReadyFuture(); }
void ClaudeAdviceStore::addToSchedule(const ClaudeAdvice::ScheduleItem &, bool) {}
void ClaudeAdviceStore::removeFromSchedule(const ClaudeAdvice::ScheduleItem &) {}
void ClaudeAdviceStore::moveInSchedule(const ClaudeAdvice::ScheduleItem &, bool) {}

} // namespace quorvel
