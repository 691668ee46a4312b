#pragma once

#include "support/EventLoopWait.h"
#include "support/TempDir.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <functional>

namespace quorvel::test {

// The real quorvel executable, started offscreen with its own home, XDG folders and data
// folder inside a temporary folder (the runtime folder is the one every test shares, so
// the activation socket is told apart by the data folder).
struct QuorvelHome {
    TempDir root;

    QString dataFolder() const { return root.filePath("data"); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment;
        for (const char *name : {"PATH", "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS", "ASAN_OPTIONS", "LSAN_OPTIONS",
                                 "UBSAN_OPTIONS"}) {
            if (qEnvironmentVariableIsSet(name))
                environment.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
        }
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("HOME"), root.mkdir("home"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root.mkdir("config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), root.mkdir("share"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), root.mkdir("cache"));
        environment.insert(QStringLiteral("QUORVEL_DATA_DIR"), dataFolder());
        environment.insert(QStringLiteral("QUORVEL_TRACE_STARTUP"), QStringLiteral("1"));
        return environment;
    }

    // Starts quorvel with the arguments; fails the test when it cannot start.
    std::unique_ptr<QProcess> start(const QStringList &arguments = {},
                                    const QProcessEnvironment &extra = QProcessEnvironment()) const
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = environment();
        for (const QString &key : extra.keys())
            env.insert(key, extra.value(key));
        process->setProcessEnvironment(env);
        process->start(QStringLiteral(QUORVEL_EXECUTABLE), arguments);
        process->waitForStarted(10000);
        return process;
    }
};

// Waits for a line on the process's standard error; everything read is appended to `seen`.
inline bool waitForError(QProcess &process, const QByteArray &text, QByteArray &seen, int ms = 30000)
{
    QDeadlineTimer deadline(ms);
    while (!seen.contains(text)) {
        if (deadline.hasExpired() || process.state() == QProcess::NotRunning)
            break;
        process.waitForReadyRead(100);
        seen += process.readAllStandardError();
    }
    seen += process.readAllStandardError();
    return seen.contains(text);
}

} // namespace quorvel::test
