#pragma once

#include "Quorvel/Main/EmptyPage.h"
#include "QuorvelShared/Projects/Project.h"

namespace quorvel {

class AppState;

// A project's Chats tab.
class ClaudeSessionsView : public EmptyPage {
public:
    ClaudeSessionsView(AppState &, const Project &, QWidget *parent = nullptr)
        : EmptyPage(QStringLiteral("Chats"), parent)
    {
    }
};

} // namespace quorvel
