#pragma once

#include "QuorvelCore/GitHub/KeychainCredentialStore.h"
#include "QuorvelCore/Sync/ICloudEntitlements.h"
#include "QuorvelCore/Sync/LocalCloudDatabase.h"
#include "QuorvelShared/Foundation/Settings.h"
#include "QuorvelShared/Sync/PhoneCommand.h"
#include "QuorvelShared/Sync/SyncSchema.h"
#include "support/TempDir.h"

#include <QFuture>

#include <gtest/gtest.h>

#include <memory>

namespace quorvel::test {

// A sync folder of the tests' own: a private container in a temporary folder, named by
// "sync.container" in a temporary settings file, with a LocalCloudDatabase on it whose key
// lives in the test session's keyring (made by the first write, removed again at the end).
//
//   SyncFolder folder;
//   folder.writeCommand(command);
//   auto changes = SyncFolder::wait(folder.database().zoneChanges({}));
class SyncFolder {
public:
    static QString containerID() { return QStringLiteral("io.github.quorvel.Test"); }

    SyncFolder()
        : m_settings(std::make_unique<Settings>(m_dir.filePath(QStringLiteral("settings.ini"))))
    {
        m_settings->setString(ICloudEntitlements::containerKey(), path());
        m_settings->sync();
        m_database = std::make_unique<LocalCloudDatabase>(path(), containerID());
    }

    ~SyncFolder()
    {
        // The key leaves the session's keyring with the folder.
        if (QFileInfo::exists(path() + QStringLiteral("/records.sqlite"))) {
            const Expected<QString, SyncError> id = wait(m_database->storeID());
            if (id)
                KeychainCredentialStore(LocalCloudDatabase::keyringService(containerID()), *id).remove();
        }
    }

    // The container folder (made by the store's first call).
    QString path() const { return m_dir.filePath(QStringLiteral("sync")); }
    QString settingsFile() const { return m_dir.filePath(QStringLiteral("settings.ini")); }
    const TempDir &dir() const { return m_dir; }
    Settings &settings() { return *m_settings; }
    LocalCloudDatabase &database() { return *m_database; }
    // Another store object on the same folder, with a connection of its own.
    std::unique_ptr<LocalCloudDatabase> openAgain() const
    {
        return std::make_unique<LocalCloudDatabase>(path(), containerID());
    }

    // The result of an operation, waited for on this thread.
    template<typename T> static T wait(QFuture<T> future)
    {
        future.waitForFinished();
        return future.result();
    }

    // A Command record as the phone writes one: its name from the command's id, its payload
    // the schema's bytes.
    static SyncRecord commandRecord(const PhoneCommand &command)
    {
        const Expected<QByteArray, QString> payload = SyncSchema::encode(command);
        EXPECT_TRUE(payload.hasValue());
        return SyncRecord {command.recordName(), SyncSchema::commandType(), payload.valueOr(QByteArray())};
    }

    // Saves sealed Command records into the folder.
    SyncResult writeCommands(const QList<PhoneCommand> &commands)
    {
        QList<SyncRecord> records;
        for (const PhoneCommand &command : commands)
            records.append(commandRecord(command));
        return wait(m_database->save(records));
    }
    SyncResult writeCommand(const PhoneCommand &command) { return writeCommands({command}); }

    QString storeID() { return wait(m_database->storeID()).valueOr(QString()); }
    KeychainCredentialStore keyring()
    {
        return KeychainCredentialStore(LocalCloudDatabase::keyringService(containerID()), storeID());
    }

private:
    TempDir m_dir;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<LocalCloudDatabase> m_database;
};

} // namespace quorvel::test
