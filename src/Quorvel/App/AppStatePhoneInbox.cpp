// The command inbox of the sync folder, running exactly while commands from it are allowed.
#include "Quorvel/App/AppState.h"

#include "Quorvel/Shell/RemoteNotifications.h"
#include "QuorvelCore/Library/LibraryStorage.h"
#include "QuorvelCore/Phone/PhoneCommandInbox.h"
#include "QuorvelCore/Sync/ICloudSync.h"
#include "QuorvelCore/Sync/LocalCloudDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

namespace quorvel {

std::optional<QString> AppState::phoneInboxStateFile()
{
    const Expected<QString, LibraryStorageError> library = LibraryStorage::defaultFileURL();
    if (!library)
        return std::nullopt;
    return QFileInfo(*library).dir().filePath(QStringLiteral("PhoneCommandInbox.json"));
}

void AppState::updatePhoneCommands()
{
    const bool allowed = m_iPhoneSync && m_iPhoneSync->commandsAllowed() && m_syncDatabase;
    if (allowed) {
        if (m_phoneInbox)
            return;
        const QPointer<AppState> self(this);
        m_phoneInbox = std::make_unique<PhoneCommandInbox>(*m_syncDatabase, *m_defaults, phoneInboxStateFile(),
            [self](const PhoneCommand &command) {
                return self ? self->handle(command) : QtFuture::makeReadyFuture();
            });
        m_phoneInbox->start();
        RemoteNotifications::registerForRemoteNotifications(m_syncDatabase->folder());
        onClaudesChanged();
        return;
    }
    if (!m_phoneInbox)
        return;
    m_phoneInbox->stop();
    // Dropped once control is back in the event loop: this call may come from inside one of
    // the inbox's own continuations.
    PhoneCommandInbox *inbox = m_phoneInbox.release();
    inbox->setParent(this);
    inbox->deleteLater();
    // Waiting messages go without a log entry.
    m_phoneMessages = PhoneMessageQueue {};
    m_sentClaudes.clear();
    for (QTimer *timer : std::as_const(m_pendingQuestionAlerts)) {
        timer->stop();
        timer->deleteLater();
    }
    m_pendingQuestionAlerts.clear();
    if (const std::optional<QString> stateFile = phoneInboxStateFile())
        QFile::remove(*stateFile);
}

} // namespace quorvel
