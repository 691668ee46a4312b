#pragma once

#include <QByteArray>

#include <spawn.h>

#include <vector>

namespace quorvel {

// The one way this application spawns a child: a process group of its own (so that the
// whole group can be ended), default signal dispositions and an empty signal mask (ours
// block or ignore some), no descriptor above 2, and the given working folder. The standard
// streams are named before the spawn. Internal to the process runners.
class SpawnSetup {
public:
    // An empty folder keeps ours.
    explicit SpawnSetup(QByteArray workingFolder);
    ~SpawnSetup();
    SpawnSetup(const SpawnSetup &) = delete;
    SpawnSetup &operator=(const SpawnSetup &) = delete;

    // The child's standard stream `target` is a copy of `source`.
    void copyStream(int source, int target);
    // The child's standard stream `target` is the file at `path`, opened read-only.
    void openStream(const char *path, int target);
    // posix_spawn's answer: 0 or an errno value.
    int spawn(pid_t &pid, const char *path, char *const argv[], char *const envp[]);

private:
    QByteArray m_folder;
    posix_spawn_file_actions_t m_actions;
    posix_spawnattr_t m_attributes;
};

// The texts' pointers followed by a null pointer: an argument or environment vector for
// the system's spawn and exec calls (valid while the texts are).
std::vector<char *> nullTerminated(std::vector<QByteArray> &texts);

} // namespace quorvel
