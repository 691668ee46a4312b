#pragma once

#include <QString>

// The user's home folder, as programs that keep their files in it (coding agents,
// shells, Git) find it themselves. Reads the environment and the password database on
// each call; safe from any thread as long as no thread changes the environment.
namespace quorvel {

// $HOME when it is an absolute path (cleaned: no trailing or doubled slashes);
// otherwise the home folder the password database gives for the real user id. Empty
// when neither names an absolute path.
QString homeFolder();

} // namespace quorvel
