/*
 * Finds applications through their desktop entries and starts them detached, with the target's
 * folder as working directory. The string that the lookup returns is what the open call expects
 * back: the path of a .desktop file, or the terminal alternative's program path, which is
 * recognised by comparison. Addresses given without an application go to the handler passed to the
 * constructor.
 */
#include "QuorvelCore/Launcher/DesktopWorkspace.h"

#include "QuorvelCore/Launcher/DesktopEntry.h"
#include "QuorvelCore/Launcher/LaunchApps.h"
#include "QuorvelCore/Process/DetachedStart.h"

#include <QDir>
#include <QFileInfo>

namespace quorvel {

namespace {

// The folder the application starts in: the folder it opens, else the first local
// address's folder, else the home folder.
QString startFolder(const QList<QUrl> &urls)
{
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            continue;
        const QFileInfo info(url.toLocalFile());
        // Only the first local address counts. One that doesn't exist is not a folder, so its
        // parent is used.
        return info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    }
    return QDir::homePath();
}

} // namespace

DesktopWorkspace::DesktopWorkspace(std::function<bool(const QUrl &)> openDefault)
    : m_openDefault(std::move(openDefault))
{
}

QString DesktopWorkspace::terminalEmulatorProgram()
{
    return QStringLiteral("/usr/bin/x-terminal-emulator");
}

std::optional<QString> DesktopWorkspace::urlForApplication(const QString &identifier)
{
    if (identifier == TerminalApp::terminal().bundleIdentifier) {
        const QFileInfo program(terminalEmulatorProgram());
        return program.isExecutable() ? std::optional(program.filePath()) : std::nullopt;
    }
    if (const auto entry = DesktopEntry::find(identifier))
        return entry->path;
    return std::nullopt;
}

Expected<void, QString> DesktopWorkspace::open(const QList<QUrl> &urls, const QString &application)
{
    const QString folder = startFolder(urls);
    // The alternative has no entry to read, so it gets no arguments and learns the folder only
    // from its working directory.
    if (application == terminalEmulatorProgram())
        return startDetached(application, {}, folder);
    const auto entry = DesktopEntry::read(application);
    if (!entry)
        return unexpected(QStringLiteral("Its desktop entry can’t be read."));
    bool usedTargets = false;
    const auto arguments = entry->arguments(urls, &usedTargets);
    if (!arguments)
        return unexpected(arguments.error());
    QStringList argv = *arguments;
    // A terminal opens the folder it starts in; its own flags make that explicit, unless its
    // entry already gives them (WezTerm's reads "wezterm start --cwd .").
    if (!usedTargets && !urls.isEmpty()) {
        // Only the last ending is removed: "org.kde.konsole.desktop" gives "org.kde.konsole", the
        // form in which the known terminals are listed.
        const QString identifier = QFileInfo(application).completeBaseName();
        for (const TerminalApp &terminal : TerminalApp::known()) {
            if (terminal.bundleIdentifier != identifier)
                continue;
            const QStringList flags = terminal.folderArguments(folder);
            // Only the first flag is compared. For WezTerm that is "start", so an entry that
            // already has it gets none of the three.
            if (!flags.isEmpty() && !argv.contains(flags.first()))
                argv << flags;
        }
    }
    // There is a first element to take, since arguments() fails rather than return an empty list.
    const auto program = findExecutable(argv.takeFirst());
    if (!program)
        return unexpected(QStringLiteral("Its program can’t be found."));
    return startDetached(*program, argv, folder);
}

bool DesktopWorkspace::open(const QUrl &url)
{
    // An empty handler answers false; calling it would throw.
    return m_openDefault && m_openDefault(url);
}

Expected<void, QString> DesktopWorkspace::openApplication(const QString &application)
{
    // Without addresses the application starts in the home folder and gets no terminal flags.
    return open(QList<QUrl>{}, application);
}

} // namespace quorvel
