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

// A path as people read it: "~" for the home folder itself, "~/rest" for a path inside
// it, any other path unchanged. Exact and case-sensitive; nothing is resolved.
QString abbreviatedPath(const QString &path);

} // namespace quorvel
