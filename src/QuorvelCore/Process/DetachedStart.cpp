#include "QuorvelCore/Process/DetachedStart.h"

#include "QuorvelShared/Foundation/SystemError.h"

#include <QFile>

#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace quorvel {

Expected<void, QString> startDetached(const QString &executable, const QStringList &arguments,
                                      const QString &workingFolder)
{
    const QByteArray path = QFile::encodeName(executable);
    const QByteArray folder = QFile::encodeName(workingFolder);
    if (path.isEmpty() || path.contains('\0') || folder.contains('\0'))
        return unexpected(QStringLiteral("The program can’t be started."));
    std::vector<QByteArray> argumentBytes{path};
    for (const QString &argument : arguments) {
        argumentBytes.push_back(argument.toUtf8());
        if (argumentBytes.back().contains('\0'))
            return unexpected(QStringLiteral("An argument contains a NUL character."));
    }
    std::vector<char *> argv;
    for (QByteArray &bytes : argumentBytes)
        argv.push_back(bytes.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (!folder.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.constData());

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t allSignals;
    sigfillset(&allSignals);
    posix_spawnattr_setsigdefault(&attributes, &allSignals);
    sigset_t noSignals;
    sigemptyset(&noSignals);
    posix_spawnattr_setsigmask(&attributes, &noSignals);

    pid_t pid = -1;
    const int error = posix_spawn(&pid, path.constData(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        return unexpected(systemErrorText(error));
    // The program may run for hours: a small thread waits for exactly this child.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return {};
}

} // namespace quorvel
