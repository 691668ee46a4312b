#pragma once

#include "Quorvel/App/AppState.h"
#include "QuorvelCore/Agents/ClaudeHistory.h"
#include "QuorvelCore/Agents/CodexHistory.h"
#include "QuorvelCore/Git/GitInspector.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelCore/Process/SystemProcessRunner.h"
#include "QuorvelShared/Foundation/Settings.h"

#include <memory>

namespace quorvel::bench {

// The services a benchmark's AppState stands on: this library, these settings and the
// agents' histories, with the real Git inspector. A benchmark adds its own before it makes
// the state.
inline AppState::Services benchServices(
    ProjectLibrary &library, Settings &settings, ClaudeHistory &claudeHistory, CodexHistory &codexHistory)
{
    AppState::Services services;
    services.library = &library;
    services.git
        = std::make_shared<GitInspector>(std::make_shared<SystemProcessRunner>(), QStringLiteral("/usr/bin/git"), 10);
    services.defaults = &settings;
    services.claudeHistory = &claudeHistory;
    services.codexHistory = &codexHistory;
    return services;
}

} // namespace quorvel::bench
