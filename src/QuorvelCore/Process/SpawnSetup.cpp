/*
 * Collects the steps and attributes for one posix_spawn: streams are queued first, then spawn()
 * adds the folder and the closing of descriptors, and the child carries them out in that order.
 */
#include "QuorvelCore/Process/SpawnSetup.h"

#include <fcntl.h>
#include <signal.h>

namespace quorvel {

SpawnSetup::SpawnSetup(QByteArray workingFolder) : m_folder(std::move(workingFolder))
{
    posix_spawn_file_actions_init(&m_actions);
    posix_spawnattr_init(&m_attributes);
    posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    // Group 0 gives the child a group numbered by its own pid, so kill(-pid) reaches it and its
    // descendants that stay there.
    posix_spawnattr_setpgroup(&m_attributes, 0);
    sigset_t allSignals;
    sigfillset(&allSignals);
    // Ignored signals stay ignored across exec unless reset here.
    posix_spawnattr_setsigdefault(&m_attributes, &allSignals);
    sigset_t noSignals;
    sigemptyset(&noSignals);
    posix_spawnattr_setsigmask(&m_attributes, &noSignals);
}

SpawnSetup::~SpawnSetup()
{
    posix_spawn_file_actions_destroy(&m_actions);
    posix_spawnattr_destroy(&m_attributes);
}

void SpawnSetup::copyStream(int source, int target)
{
    posix_spawn_file_actions_adddup2(&m_actions, source, target);
}

void SpawnSetup::openStream(const char *path, int target)
{
    posix_spawn_file_actions_addopen(&m_actions, target, path, O_RDONLY, 0);
}

int SpawnSetup::spawn(pid_t &pid, const char *path, char *const argv[], char *const envp[])
{
    // After the streams are in place: the folder, then everything else closed.
    if (!m_folder.isEmpty())
        posix_spawn_file_actions_addchdir_np(&m_actions, m_folder.constData());
    // Must come last: the copied sources may themselves be 3 or above.
    posix_spawn_file_actions_addclosefrom_np(&m_actions, 3);
    return posix_spawn(&pid, path, &m_actions, &m_attributes, argv, envp);
}

std::vector<char *> nullTerminated(std::vector<QByteArray> &texts)
{
    std::vector<char *> pointers;
    // One extra slot for the terminator: two texts give three pointers.
    pointers.reserve(texts.size() + 1);
    for (QByteArray &text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace quorvel
