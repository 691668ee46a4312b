#pragma once

#include "QuorvelCore/Launcher/LaunchApps.h"
#include "QuorvelCore/Launcher/LaunchError.h"
#include "QuorvelCore/Launcher/WorkspaceOpening.h"

#include <memory>
#include <optional>

namespace quorvel {

// Opens a project's folder in applications outside this one: a terminal application, a
// code editor, T3 Code (at the folder's newest thread when there is one), the file manager,
// and web pages in the browser; and says which known terminals and editors are installed.
// It reaches the desktop only through its WorkspaceOpening. GUI thread.
class ProjectLauncher {
public:
    explicit ProjectLauncher(std::shared_ptr<WorkspaceOpening> workspace);

    QList<TerminalApp> installedTerminals() const;
    QList<EditorApp> installedEditors() const;
    // The last chosen editor while installed; else Xcode for an Xcode project when
    // installed; else the first installed editor that isn't Xcode, else Xcode, else none.
    std::optional<EditorApp> suggestedEditor(const QString &folder, const std::optional<QString> &lastChosen) const;
    // The same rule over editors already found installed.
    static std::optional<EditorApp> suggestedEditor(const QList<EditorApp> &installed, const QString &folder,
                                                    const std::optional<QString> &lastChosen);

    Expected<void, LaunchError> openInEditor(const QString &folder, const EditorApp &editor) const;
    Expected<void, LaunchError> openTerminal(const QString &folder, const TerminalApp &terminal) const;
    // At the folder's newest T3 Code thread (read from T3 Code's data folder), else T3 Code alone.
    Expected<void, LaunchError> openInT3Code(const QString &folder, const QString &dataFolder) const;
    Expected<void, LaunchError> openInT3Code(const QUrl &link) const;
    bool isT3CodeInstalled() const;
    Expected<void, LaunchError> openInFinder(const QString &folder) const;
    // Only addresses whose scheme is exactly "https".
    Expected<void, LaunchError> openWebPage(const QUrl &url) const;

private:
    Expected<void, LaunchError> requireFolder(const QString &folder) const;

    std::shared_ptr<WorkspaceOpening> m_workspace;
};

} // namespace quorvel
