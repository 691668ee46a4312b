/*
 * Finds the user's home folder and shortens paths inside it. Both sources of the folder pass
 * through one filter that turns anything but an absolute path into an empty string, so empty means
 * try the next source or, when shortening, leave the path alone.
 */
#include "QuorvelShared/Foundation/HomeFolder.h"

#include <QDir>
#include <QFile>

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace quorvel {

namespace {

QString absoluteOrEmpty(const QString &path)
{
    return path.startsWith(QLatin1Char('/')) ? QDir::cleanPath(path) : QString();
}

QString passwordDatabaseHome()
{
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? size_t(suggested) : 16384);
    passwd entry{};
    passwd *found = nullptr;
    // The buffer grows while the entry does not fit.
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE
           && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (!found || !entry.pw_dir)
        return QString();
    // The entry's strings live in the buffer, so the folder is decoded before the buffer goes
    // away.
    return absoluteOrEmpty(QFile::decodeName(entry.pw_dir));
}

} // namespace

QString homeFolder()
{
    const QString home = absoluteOrEmpty(QFile::decodeName(qgetenv("HOME")));
    return home.isEmpty() ? passwordDatabaseHome() : home;
}

QString abbreviatedPath(const QString &path)
{
    const QString home = homeFolder();
    if (home.isEmpty())
        return path;
    if (path == home)
        return QStringLiteral("~");
    // The slash test keeps siblings out: with home /home/u, /home/u/x becomes ~/x but /home/u2/x
    // stays whole.
    if (path.startsWith(home) && path.mid(home.size()).startsWith(QLatin1Char('/')))
        return QLatin1Char('~') + path.mid(home.size());
    return path;
}

} // namespace quorvel
