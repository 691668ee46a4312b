#pragma once

#include "QuorvelShared/Projects/Project.h"

class QMenu;

namespace quorvel {

class AppState;

// One menu item per folder of the project, the main folder first ("<name> (Main)"), each
// opening a new terminal in that folder; an item is disabled while its folder is missing,
// not a folder or unreadable.
void addNewTerminalMenuItems(QMenu &menu, AppState &state, const Project &project);

} // namespace quorvel
