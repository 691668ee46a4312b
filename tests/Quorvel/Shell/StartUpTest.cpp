#include "support/TempDir.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <gtest/gtest.h>

namespace {

// Whether the process has installed its own handler for a signal (SigCgt in /proc).
bool catchesSignal(qint64 pid, int signalNumber)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:")) {
            bool ok = false;
            const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
            return ok && (mask & (1ULL << (signalNumber - 1)));
        }
    }
    return false;
}

} // namespace

TEST(StartUp, QuitsCleanlyWhenTheSessionAsksItTo)
{
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        quorvel::test::TempDir data;
        QProcess app;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QUORVEL_DATA_DIR"), data.path());
        app.setProcessEnvironment(environment);
        app.start(QStringLiteral(QUORVEL_EXECUTABLE), {});
        ASSERT_TRUE(app.waitForStarted(10000));

        QDeadlineTimer deadline(30000);
        while (!catchesSignal(app.processId(), signalNumber) && !deadline.hasExpired())
            QThread::msleep(20);
        ASSERT_TRUE(catchesSignal(app.processId(), signalNumber)) << "the application never got ready";

        ::kill(static_cast<pid_t>(app.processId()), signalNumber);
        ASSERT_TRUE(app.waitForFinished(30000));
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << "signal " << signalNumber;
        EXPECT_EQ(app.exitCode(), 0) << app.readAllStandardError().constData();
    }
}
