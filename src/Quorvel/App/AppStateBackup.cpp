// Backups: exporting the library to a file of the user's choice, reading a backup file
// back and, once the user agreed, replacing the library with it.
#include "Quorvel/App/AppState.h"

#include "Quorvel/Tasks/TaskRunner.h"
#include "Quorvel/Terminal/TerminalSessions.h"
#include "QuorvelCore/Library/LibraryStorage.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelShared/Foundation/FileRead.h"

#include <QFileInfo>

namespace quorvel {

void AppState::beginExport()
{
    // The library is exported once, here, and the document is set before the exporting flag goes
    // up, so whatever reacts to the flag already finds it.
    setExportDocument(LibraryBackup {m_library->exportData()});
    setExporting(true);
}

// Drops the export document however the export ended. A saved path wins over an error, and with
// neither set nothing is reported.
void AppState::exportFinished(const std::optional<QString> &savedPath, const std::optional<QString> &error)
{
    setExportDocument(std::nullopt);
    if (savedPath) {
        m_library->setNotice(QStringLiteral("Backup saved to %1.").arg(*savedPath));
        return;
    }
    if (error)
        setAlert(AlertContent {QStringLiteral("The backup couldn’t be saved."),
                               *error + QStringLiteral(" Try a different location, such as your Documents folder.")});
}

void AppState::backupPicked(const std::optional<QString> &path)
{
    if (!path)
        return;
    const AlertContent notABackup =
        AlertContent::from(ProjectLibrary::RestoreError(ProjectLibrary::RestoreError::Kind::unreadable));
    // A link the user chose stands for the file it names; only that file is read, and
    // only when it is a regular file no larger than a library file may be.
    const QFileInfo chosen(*path);
    // The canonical path is empty when a link's target doesn't exist. The link's own path then
    // goes to the read, so the failure is reported below.
    const QString file = chosen.isSymLink() && !chosen.canonicalFilePath().isEmpty() ? chosen.canonicalFilePath()
                                                                                      : *path;
    const auto bytes = readRegularFile(file, LibraryStorage::maxFileSize);
    if (!bytes) {
        // A folder or an oversized file gets the same alert as a file that holds no backup. The
        // other kinds leave the switch and show the reader's own text.
        switch (bytes.error().kind) {
        case FileReadError::Kind::notRegularFile:
        case FileReadError::Kind::tooLarge:
            setAlert(notABackup);
            return;
        case FileReadError::Kind::missing:
        case FileReadError::Kind::symbolicLink:
        case FileReadError::Kind::unreadable:
            break;
        }
        const QString text = bytes.error().text.isEmpty() ? QStringLiteral("The file couldn’t be read.")
                                                          : bytes.error().text;
        setAlert(AlertContent {QStringLiteral("That backup couldn’t be opened."), text});
        return;
    }
    const auto backup = ProjectLibrary::readBackup(*bytes);
    if (!backup) {
        setAlert(AlertContent::from(backup.error()));
        return;
    }
    // Nothing is replaced yet: the parsed backup waits for confirmRestore(). It keeps the path the
    // user picked, not a link's target, so the later notice names the file they chose.
    setPendingRestore(PendingRestore {*backup, *path});
}

void AppState::confirmRestore()
{
    if (!m_pendingRestore)
        return;
    // Copied first, because the next line empties the optional it comes from.
    const PendingRestore pending = *m_pendingRestore;
    setPendingRestore(std::nullopt);

    const auto kept = m_library->restore(pending.backup);
    if (!kept) {
        if (kept.error().kind() == ProjectLibrary::RestoreError::Kind::copyNotKept)
            setAlert(AlertContent {QStringLiteral("The backup couldn’t be restored."), kept.error().message()});
        else
            setAlert(AlertContent::from(kept.error()));
        // Leaving here keeps tasks, terminals and selection as they were; they are reset only once
        // the restore has succeeded.
        return;
    }
    m_taskRunner->reset();
    m_terminals->closeAll();
    setSelection(m_library->projects().isEmpty() ? std::nullopt : std::optional(SidebarItem::today()));
    QString notice = QStringLiteral("Restored %1 projects from %2.")
                         .arg(pending.backup.projects.size())
                         .arg(QFileInfo(pending.file).fileName());
    // Two layers: kept itself tells success from failure, while *kept may still be empty when
    // there is no path of an earlier library to name.
    if (*kept)
        notice += QStringLiteral(" Your previous library was kept at %1.").arg(**kept);
    m_library->setNotice(notice);
}

} // namespace quorvel
