/*
 * Opens a project folder in an editor, a terminal, T3 Code or the file manager, and web pages in
 * the browser. Requests for a folder first check that it exists; those for a named application
 * then look it up and pass the result to the workspace, which does the starting. Each step has its
 * own error, so the user learns whether the folder, the application or the start was at fault.
 * Nothing is cached here, so every request asks the workspace again.
 */
#include "QuorvelCore/Launcher/ProjectLauncher.h"

#include "QuorvelCore/Agents/T3Code.h"

#include <QFileInfo>

namespace quorvel {

// The workspace is shared with the caller and must not be null, as the lookups and open calls go
// straight through it.
ProjectLauncher::ProjectLauncher(std::shared_ptr<WorkspaceOpening> workspace) : m_workspace(std::move(workspace)) {}

QList<TerminalApp> ProjectLauncher::installedTerminals() const
{
    QList<TerminalApp> installed;
    for (const TerminalApp &app : TerminalApp::known()) {
        // Only the presence of a result matters here; the path is looked up again when the
        // application is opened.
        if (m_workspace->urlForApplication(app.bundleIdentifier))
            installed << app;
    }
    return installed;
}

QList<EditorApp> ProjectLauncher::installedEditors() const
{
    QList<EditorApp> installed;
    for (const EditorApp &app : EditorApp::known()) {
        if (m_workspace->urlForApplication(app.bundleIdentifier))
            installed << app;
    }
    return installed;
}

std::optional<EditorApp> ProjectLauncher::suggestedEditor(const QString &folder,
                                                          const std::optional<QString> &lastChosen) const
{
    // Looks up the installed editors on each call. A caller that already has the list can use the
    // static overload and avoid the repeated lookups.
    return suggestedEditor(installedEditors(), folder, lastChosen);
}

std::optional<EditorApp> ProjectLauncher::suggestedEditor(const QList<EditorApp> &installed, const QString &folder,
                                                          const std::optional<QString> &lastChosen)
{
    // An earlier choice wins over the folder's contents, but only while that editor is installed.
    // With VS Code and Zed installed and "cursor" chosen last, the search falls through and VS
    // Code is suggested.
    if (lastChosen) {
        for (const EditorApp &app : installed) {
            if (app.bundleIdentifier == *lastChosen)
                return app;
        }
    }
    const bool hasXcode = installed.contains(EditorApp::xcode());
    if (hasXcode && EditorApp::isXcodeProject(folder))
        return EditorApp::xcode();
    // Xcode is passed over for a folder that isn't one of its projects, and suggested below only
    // when it is the sole editor installed.
    for (const EditorApp &app : installed) {
        if (!(app == EditorApp::xcode()))
            return app;
    }
    if (hasXcode)
        return EditorApp::xcode();
    return std::nullopt;
}

Expected<void, LaunchError> ProjectLauncher::requireFolder(const QString &folder) const
{
    // A path that names a file fails just as a missing one does; a link to a folder passes.
    if (!QFileInfo(folder).isDir())
        return unexpected(LaunchError::folderUnavailable(folder));
    return {};
}

Expected<void, LaunchError> ProjectLauncher::openInEditor(const QString &folder, const EditorApp &editor) const
{
    // Checked before the lookup, so a missing folder is reported even when the editor is missing
    // too.
    if (auto usable = requireFolder(folder); !usable)
        return usable;
    const auto application = m_workspace->urlForApplication(editor.bundleIdentifier);
    if (!application)
        return unexpected(LaunchError::editorNotInstalled(editor.name));
    // The editor may be given a project file inside the folder instead of the folder; the error
    // still names the editor and carries the workspace's own reason.
    if (const auto opened = m_workspace->open({QUrl::fromLocalFile(editor.target(folder))}, *application); !opened)
        return unexpected(LaunchError::editorFailed(editor.name, opened.error()));
    return {};
}

Expected<void, LaunchError> ProjectLauncher::openTerminal(const QString &folder, const TerminalApp &terminal) const
{
    if (auto usable = requireFolder(folder); !usable)
        return usable;
    const auto application = m_workspace->urlForApplication(terminal.bundleIdentifier);
    if (!application)
        return unexpected(LaunchError::terminalNotInstalled(terminal.name));
    // The folder is passed as a target so that the workspace can make it the working directory and
    // add the terminal's own flags.
    if (const auto opened = m_workspace->open({QUrl::fromLocalFile(folder)}, *application); !opened)
        return unexpected(LaunchError::terminalFailed(terminal.name, opened.error()));
    return {};
}

Expected<void, LaunchError> ProjectLauncher::openInT3Code(const QString &folder, const QString &dataFolder) const
{
    if (auto usable = requireFolder(folder); !usable)
        return usable;
    if (!m_workspace->urlForApplication(EditorApp::t3Code().bundleIdentifier))
        return unexpected(LaunchError::editorNotInstalled(EditorApp::t3Code().name));
    // With a link for this folder the other overload takes over, including its own lookup. Without
    // one the application is merely started, and the folder is not passed to it.
    if (const auto link = T3Code::latestThreadLink(folder, dataFolder))
        return openInT3Code(*link);
    const auto application = m_workspace->urlForApplication(EditorApp::t3Code().bundleIdentifier);
    if (const auto opened = m_workspace->openApplication(*application); !opened)
        return unexpected(LaunchError::editorFailed(EditorApp::t3Code().name, opened.error()));
    return {};
}

Expected<void, LaunchError> ProjectLauncher::openInT3Code(const QUrl &link) const
{
    // No folder check here, because the caller supplies only a link.
    const auto application = m_workspace->urlForApplication(EditorApp::t3Code().bundleIdentifier);
    if (!application)
        return unexpected(LaunchError::editorNotInstalled(EditorApp::t3Code().name));
    if (const auto opened = m_workspace->open({link}, *application); !opened)
        return unexpected(LaunchError::editorFailed(EditorApp::t3Code().name, opened.error()));
    return {};
}

bool ProjectLauncher::isT3CodeInstalled() const
{
    return m_workspace->urlForApplication(EditorApp::t3Code().bundleIdentifier).has_value();
}

Expected<void, LaunchError> ProjectLauncher::openInFinder(const QString &folder) const
{
    if (auto usable = requireFolder(folder); !usable)
        return usable;
    // This is the overload for a single address without an application, so the desktop's handler
    // picks the file manager. It answers only true or false, which is why this error has no
    // detail.
    if (!m_workspace->open(QUrl::fromLocalFile(folder)))
        return unexpected(LaunchError::finderFailed(folder));
    return {};
}

Expected<void, LaunchError> ProjectLauncher::openWebPage(const QUrl &url) const
{
    // The scheme as written, not lower-cased: QUrl folds it, so it is read from the text.
    const QString text = url.toString(QUrl::FullyEncoded);
    // The scheme test comes first, so an address such as "http:" or "file:" never reaches the
    // handler. A refused address and a failed handler give the same error.
    if (!text.startsWith(QLatin1String("https:")) || !m_workspace->open(url))
        return unexpected(LaunchError::browserFailed(text));
    return {};
}

} // namespace quorvel
