/*
 * Fills a menu with the one request for Claude and hands a chosen request, with the app's current
 * context, to the advice store.
 */
#include "Quorvel/Ideas/AskClaudeMenuItems.h"

#include "Quorvel/Advice/ClaudeAdviceStore.h"
#include "Quorvel/App/AppState.h"

#include <QAction>
#include <QMenu>

namespace quorvel {

void AskClaudeMenuItems::addTo(QMenu *menu) const
{
    QAction *ideas = menu->addAction(QStringLiteral("New Project Ideas"));
    AppState &state = m_state;
    const auto follow
        = [ideas, &state] { ideas->setEnabled(!state.advice().isRunning(ClaudeAdvice::Kind::newProjectIdeas)); };
    QObject::connect(&state.advice(), &ClaudeAdviceStore::runningChanged, ideas, follow);
    follow();
    // The action holds a copy of this object, because the caller's may be a temporary, as in
    // IdeasView; the AppState must outlive it.
    QObject::connect(
        ideas, &QAction::triggered, ideas, [items = *this] { items.ask(ClaudeAdvice::Kind::newProjectIdeas); });
}

void AskClaudeMenuItems::ask(ClaudeAdvice::Kind kind) const
{
    // The store marks the kind as running before it returns; the page only watches.
    m_state.advice().ask(kind, m_state.adviceContext(), false);
}

} // namespace quorvel
