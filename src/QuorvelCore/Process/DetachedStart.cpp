/*
 * Starts a program without waiting for it to end and reports only whether the start worked. The
 * path and arguments are turned into bytes and checked first, then spawned with this process's
 * environment, and a background thread collects the exit status.
 */
#include "QuorvelCore/Process/DetachedStart.h"

#include "QuorvelCore/Process/SpawnSetup.h"
#include "QuorvelShared/Foundation/SystemError.h"

#include <QFile>

#include <cstring>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace quorvel {

Expected<void, QString> startDetached(const QString &executable, const QStringList &arguments,
                                      const QString &workingFolder)
{
    const QByteArray path = QFile::encodeName(executable);
    const QByteArray folder = QFile::encodeName(workingFolder);
    // C strings end at the first NUL, so a path holding one would be cut short and name something
    // else.
    if (path.isEmpty() || path.contains('\0') || folder.contains('\0'))
        return unexpected(QStringLiteral("The program can’t be started."));
    std::vector<QByteArray> argumentBytes{path};
    for (const QString &argument : arguments) {
        argumentBytes.push_back(argument.toUtf8());
        if (argumentBytes.back().contains('\0'))
            return unexpected(QStringLiteral("An argument contains a NUL character."));
    }
    std::vector<char *> argv = nullTerminated(argumentBytes);

    SpawnSetup setup(folder);
    // The program reads end of file at once instead of sharing this process's input.
    setup.openStream("/dev/null", STDIN_FILENO);
    pid_t pid = -1;
    const int error = setup.spawn(pid, path.constData(), argv.data(), environ);
    if (error != 0)
        return unexpected(systemErrorText(error));
    // The program may run for hours: a small thread waits for exactly this child.
    std::thread([pid] {
        // An ended child stays a zombie until it is waited for; a signal can interrupt the wait,
        // hence the retry on EINTR.
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return {};
}

} // namespace quorvel
