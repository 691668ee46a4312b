#include "Quorvel/Workspace/InstalledApps.h"

#include "Quorvel/App/AppState.h"
#include "QuorvelCore/Launcher/ProjectLauncher.h"
#include "QuorvelShared/Foundation/UuidText.h"

#include <QGuiApplication>

namespace quorvel {

InstalledAppsCache &InstalledAppsCache::of(AppState &state)
{
    if (auto *cache = state.findChild<InstalledAppsCache *>(QString(), Qt::FindDirectChildrenOnly))
        return *cache;
    return *new InstalledAppsCache(state);
}

InstalledAppsCache::InstalledAppsCache(AppState &state)
    : QObject(&state),
      m_state(state),
      m_reader([&launcher = state.launcher()] {
          return InstalledApps {launcher.installedTerminals(), launcher.installedEditors(),
                                launcher.isT3CodeInstalled()};
      })
{
    m_current = m_reader();
    m_read.start();
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState applicationState) {
        if (applicationState == Qt::ApplicationActive)
            refresh();
    });
}

const InstalledApps &InstalledAppsCache::current()
{
    if (m_read.hasExpired(keepMilliseconds))
        refresh();
    return m_current;
}

void InstalledAppsCache::refresh()
{
    InstalledApps apps = m_reader();
    m_read.start();
    if (apps == m_current)
        return;
    m_current = std::move(apps);
    emit changed();
}

void InstalledAppsCache::setReader(Reader reader)
{
    m_reader = std::move(reader);
    refresh();
}

TerminalApp InstalledAppsCache::chosenTerminal()
{
    return TerminalApp::chosen(current().terminals, m_state.terminalBundleIdentifier());
}

std::optional<EditorApp> InstalledAppsCache::suggestedEditor(const ProjectFolder &folder)
{
    const auto chosen = m_state.editorChoices().constFind(uuidText(folder.id));
    return ProjectLauncher::suggestedEditor(current().editors, folder.path,
                                            chosen == m_state.editorChoices().constEnd()
                                                ? std::nullopt
                                                : std::optional<QString>(*chosen));
}

} // namespace quorvel
