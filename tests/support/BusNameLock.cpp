/*
 * Holds an exclusive flock on a file per name from construction to destruction; failure to open or
 * lock it aborts the process.
 */
#include "support/BusNameLock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace quorvel::test {

BusNameLock::BusNameLock(const QString &name)
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty())
        folder = QDir::tempPath();
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/quorvel-test-%1.lock").arg(name));
    m_descriptor = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_descriptor < 0)
        qFatal("The test lock %s cannot be opened", path.constData());
    // A signal can interrupt the blocking wait, so only EINTR is retried.
    while (::flock(m_descriptor, LOCK_EX) != 0) {
        if (errno != EINTR)
            qFatal("The test lock %s cannot be taken", path.constData());
    }
}

BusNameLock::~BusNameLock()
{
    // Closing drops the lock. The file stays.
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

} // namespace quorvel::test
