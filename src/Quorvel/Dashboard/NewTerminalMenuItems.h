#pragma once

#include "QuorvelCore/Library/FolderAvailability.h"
#include "QuorvelShared/Projects/Project.h"

#include <QList>
#include <QString>

#include <functional>

class QMenu;

namespace quorvel {

class AppState;

// One item of the list: the folder a new terminal opens in, its label ("<name>", the main
// folder's "<name> (Main)"), and whether it can be chosen.
struct NewTerminalMenuItem {
    ProjectFolder folder;
    QString label;
    bool isEnabled = true;

    friend bool operator==(const NewTerminalMenuItem &, const NewTerminalMenuItem &) = default;
};

// The items for the project's folders, the main folder first, then the extra folders in
// their stored order. An item can be chosen while its folder's last known availability is
// usable (available or moved); nothing here looks at the disk.
QList<NewTerminalMenuItem> newTerminalMenuItems(
    const Project &project, const std::function<FolderAvailability(const QUuid &)> &availability);

// Adds the items to the menu, each opening a new terminal in its folder through
// AppState::newTerminal, after the library's recorded availability and with the project as
// the library has it now. No container, separators or shortcuts. GUI thread.
void addNewTerminalMenuItems(QMenu &menu, AppState &state, const Project &project);

} // namespace quorvel
