/*
 * Turns a project's folders into labelled entries and makes one menu action of each. The list is
 * built from the project and an availability callback alone; the function that fills the menu
 * passes in the library's lookup and connects each action to AppState.
 */
#include "Quorvel/Dashboard/NewTerminalMenuItems.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Style/PlainText.h"
#include "QuorvelCore/Library/ProjectLibrary.h"

#include <QMenu>
#include <QPointer>

namespace quorvel {

QList<NewTerminalMenuItem> newTerminalMenuItems(
    const Project &project, const std::function<FolderAvailability(const QUuid &)> &availability)
{
    QList<NewTerminalMenuItem> items;
    for (const ProjectFolder &folder : project.folders()) {
        // The main folder is recognised by sharing the project's own id, not by its place in the
        // list.
        const QString label = folder.id == project.id ? folder.name + QStringLiteral(" (Main)") : folder.name;
        items.append({folder, label, availability(folder.id).isUsable()});
    }
    return items;
}

void addNewTerminalMenuItems(QMenu &menu, AppState &state, const Project &shown)
{
    // The folders as the library has them now: the caller's copy may be older.
    const ProjectLibrary &library = state.library();
    const Project project = library.project(shown.id).value_or(shown);
    const QPointer<AppState> target(&state);
    const auto recorded = [&library](const QUuid &id) { return library.availability(id); };
    for (const NewTerminalMenuItem &item : newTerminalMenuItems(project, recorded)) {
        QAction *action = menu.addAction(mnemonicSafe(item.label));
        action->setEnabled(item.isEnabled);
        // The slot holds copies of the project and folder, so it outlives this call; the QPointer
        // makes a click do nothing once the state is gone.
        QObject::connect(action, &QAction::triggered, &menu, [target, project, folder = item.folder] {
            if (target)
                target->newTerminal(project, folder);
        });
    }
}

} // namespace quorvel
