#pragma once

#include "QuorvelCore/Advice/ClaudeAdvice.h"

class QMenu;

namespace quorvel {

class AppState;

// The items of the Ideas page's Ask Claude menu: "New Project Ideas" alone, disabled while
// such a request runs. GUI thread.
class AskClaudeMenuItems {
public:
    explicit AskClaudeMenuItems(AppState &state)
        : m_state(state)
    {
    }

    // Adds the items to the menu; they follow the store's running requests.
    void addTo(QMenu *menu) const;
    // Starts a request of the kind through the advice store and returns at once.
    void ask(ClaudeAdvice::Kind kind) const;

private:
    AppState &m_state;
};

} // namespace quorvel
