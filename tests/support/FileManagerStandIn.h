#pragma once

#include "support/BusNameLock.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace quorvel::test {

// Held while a test owns org.freedesktop.FileManager1 on the session bus, or counts on nobody answering there.
class FileManagerNameLock : public BusNameLock {
public:
    FileManagerNameLock() : BusNameLock(QStringLiteral("FileManager1")) {}
};

// A file manager on the session bus as a desktop offers one: it owns
// org.freedesktop.FileManager1, answers ShowItems(as uris, s startupId) at
// /org/freedesktop/FileManager1 and records each call. It has a bus connection of its
// own, so a call from the test's code goes through the bus daemon as in the
// application. Calls arrive while the thread's event loop runs.
//
//   FileManagerStandIn fileManager;
//   ASSERT_TRUE(fileManager.isRegistered()) << fileManager.problem().toStdString();
//   showInFileManager(path);
//   ASSERT_TRUE(waitUntil([&] { return fileManager.calls().size() == 1; }));
class FileManagerStandIn : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    static constexpr const char *serviceName = "org.freedesktop.FileManager1";
    static constexpr const char *objectPath = "/org/freedesktop/FileManager1";

    struct Call {
        QStringList uris;
        QString startupId;
    };

    FileManagerStandIn();
    ~FileManagerStandIn() override;

    bool isRegistered() const { return m_registered; }
    // Why the name could not be owned; empty when it is.
    QString problem() const { return m_problem; }
    const QList<Call> &calls() const { return m_calls; }
    // Answers every later call with this D-Bus error (still recording it), as a file
    // manager that cannot show the items does; empty answers normally again.
    void setFailure(const QString &errorName) { m_failure = errorName; }

public slots:
    void ShowItems(const QStringList &uris, const QString &startupId);

signals:
    void showItemsCalled();

private:
    FileManagerNameLock m_lock;
    QString m_connectionName;
    QDBusConnection m_bus;
    bool m_registered = false;
    QString m_problem;
    QString m_failure;
    QList<Call> m_calls;
};

// While it lives, nobody answers org.freedesktop.FileManager1 on the session bus, unless
// `problem` says otherwise (the name is owned or can be started by the bus).
class NoFileManager {
public:
    NoFileManager() = default;
    QString problem() const;

private:
    FileManagerNameLock m_lock;
};

// Takes QDesktopServices::openUrl's part for the given schemes while it lives: a URL
// opened is recorded here, and nothing is launched.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    explicit OpenedUrls(const QStringList &schemes = {QStringLiteral("file")});
    ~OpenedUrls() override;

    const QList<QUrl> &urls() const { return m_urls; }

public slots:
    void open(const QUrl &url) { m_urls.append(url); }

private:
    QStringList m_schemes;
    QList<QUrl> m_urls;
};

} // namespace quorvel::test
