#include "Quorvel/Advice/MenuBarClaudeUsage.h"

#include "Quorvel/Advice/ClaudeUsageStore.h"
#include "Quorvel/App/AppState.h"

namespace quorvel {

MenuBarClaudeUsage::MenuBarClaudeUsage(AppState &state, QWidget *parent)
    : QWidget(parent), m_state(state)
{
    connect(&state.claudeUsage(), &ClaudeUsageStore::usageChanged, this, &MenuBarClaudeUsage::refresh);
    refresh();
}

void MenuBarClaudeUsage::refresh()
{
    setVisible(m_state.claudeUsage().usage().has_value());
}

} // namespace quorvel
