#include "Quorvel/App/AppState.h"

namespace quorvel {

void AppState::onClaudesChanged()
{
    emit claudesChanged();
}

std::optional<QString> AppState::claudeTitle(const QString &, CodingAgent, const Project &)
{
    return std::nullopt;
}

void AppState::alert(ClaudeAlert::Kind, const QString &) {}

void AppState::sendAlert(ClaudeAlert::Kind, const QString &) {}

} // namespace quorvel
