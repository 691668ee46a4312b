#include "Quorvel/Dashboard/NewTerminalMenuItems.h"

#include "Quorvel/App/AppState.h"

#include <QFileInfo>
#include <QMenu>
#include <QPointer>

namespace quorvel {

void addNewTerminalMenuItems(QMenu &menu, AppState &state, const Project &project)
{
    const QPointer<AppState> target(&state);
    for (const ProjectFolder &folder : project.folders()) {
        QString title = folder.id == project.id ? folder.name + QStringLiteral(" (Main)") : folder.name;
        QAction *item = menu.addAction(title.replace(QLatin1Char('&'), QStringLiteral("&&")));
        const QFileInfo info(folder.path);
        item->setEnabled(info.exists() && info.isDir() && info.isReadable());
        QObject::connect(item, &QAction::triggered, &menu, [target, project, folder] {
            if (target)
                target->newTerminal(project, folder);
        });
    }
}

} // namespace quorvel
