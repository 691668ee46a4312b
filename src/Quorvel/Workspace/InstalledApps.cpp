/*
 * Holds the list of outside terminals and editors and picks from it by ID, falling back to a
 * default terminal or the first editor. The cache calls its reader when it is made, when the
 * application becomes active and when the reader is replaced, and signals only a real difference.
 */
#include "Quorvel/Workspace/InstalledApps.h"

#include "Quorvel/App/AppState.h"

#include <QGuiApplication>

namespace quorvel {

namespace {

// No launcher is part of the application yet: it finds nothing installed.
InstalledApps readFromLauncher()
{
    return {};
}

} // namespace

OutsideApp defaultTerminal()
{
    return {QStringLiteral("x-terminal-emulator"), QStringLiteral("Terminal")};
}

OutsideApp InstalledApps::chosenTerminal(const QString &terminalID) const
{
    for (const OutsideApp &terminal : terminals) {
        if (terminal.id == terminalID)
            return terminal;
    }
    return defaultTerminal();
}

std::optional<OutsideApp> InstalledApps::suggestedEditor(const std::optional<QString> &lastChosenID) const
{
    if (lastChosenID) {
        for (const OutsideApp &editor : editors) {
            if (editor.id == *lastChosenID)
                return editor;
        }
    }
    if (editors.isEmpty())
        return std::nullopt;
    return editors.first();
}

InstalledAppsCache &InstalledAppsCache::of(AppState &state)
{
    // The constructor makes the cache a child of the state, so this search finds it on later calls
    // and the state deletes it.
    if (auto *cache = state.findChild<InstalledAppsCache *>(QString(), Qt::FindDirectChildrenOnly))
        return *cache;
    return *new InstalledAppsCache(state);
}

InstalledAppsCache::InstalledAppsCache(AppState &state)
    : QObject(&state), m_reader(readFromLauncher), m_current(m_reader())
{
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState applicationState) {
        if (applicationState == Qt::ApplicationActive)
            refresh();
    });
}

void InstalledAppsCache::refresh()
{
    InstalledApps apps = m_reader();
    if (apps == m_current)
        return;
    // Replaced before the signal, so that slots calling current() see the new lists.
    m_current = std::move(apps);
    emit changed();
}

void InstalledAppsCache::setReader(Reader reader)
{
    m_reader = std::move(reader);
    refresh();
}

} // namespace quorvel
