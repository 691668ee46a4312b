/*
 * Makes permission checks meaningful under root by moving both the files and the checking process
 * to one unprivileged account. Each entry point looks the account up itself and reports failure
 * when the lookup finds nothing; without root, neither changes ownership or identity. Hand files
 * over before running the check, so the child meets them as their owner.
 */
#include "support/Unprivileged.h"

#include "support/ChildProcess.h"

#include <QFile>

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

namespace quorvel::test {

namespace {

struct Account {
    uid_t uid;
    gid_t gid;
};

// nobody's user id and nogroup's group id, from the system's databases.
std::optional<Account> unprivilegedAccount()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system names no limit, hence the fallback size.
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd user{};
    passwd *foundUser = nullptr;
    if (::getpwnam_r("nobody", &user, buffer.data(), buffer.size(), &foundUser) != 0 || !foundUser)
        return std::nullopt;
    const uid_t uid = user.pw_uid;
    size = ::sysconf(_SC_GETGR_R_SIZE_MAX);
    buffer.assign(size > 0 ? size_t(size) : 16384, '\0');
    group nogroup{};
    group *foundGroup = nullptr;
    if (::getgrnam_r("nogroup", &nogroup, buffer.data(), buffer.size(), &foundGroup) != 0 || !foundGroup)
        return std::nullopt;
    return Account{uid, nogroup.gr_gid};
}

} // namespace

int runUnprivileged(std::function<int()> check)
{
    const bool root = ::geteuid() == 0;
    // Looked up before the fork: the child of a threaded process should not enter the
    // name service.
    const std::optional<Account> account = root ? unprivilegedAccount() : std::nullopt;
    if (root && !account)
        return unprivilegedRunFailed;

    return runInChild([&] {
        // The user id goes last: once root is dropped, the process may no longer change its
        // groups. Real, effective and saved ids are all replaced.
        if (root
            && (::setgroups(0, nullptr) != 0 || ::setresgid(account->gid, account->gid, account->gid) != 0
                || ::setresuid(account->uid, account->uid, account->uid) != 0)) {
            // Death by a signal can't be mistaken for a status returned by the check.
            std::perror("runUnprivileged: cannot drop privileges");
            ::raise(SIGKILL);
        }
        return check();
    });
}

bool handToUnprivilegedUser(const QString &path)
{
    if (::geteuid() != 0)
        return true;
    const std::optional<Account> account = unprivilegedAccount();
    if (!account)
        return false;
    const std::filesystem::path root(QFile::encodeName(path).toStdString());
    bool handed = ::lchown(root.c_str(), account->uid, account->gid) == 0;
    std::error_code error;
    std::filesystem::recursive_directory_iterator it(root, error);
    if (error)
        return false;
    for (; it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (error)
            return false;
        // lchown stands first so that an earlier failure doesn't skip the remaining items.
        handed = ::lchown(it->path().c_str(), account->uid, account->gid) == 0 && handed;
    }
    // A failed increment gives the end iterator, which leaves the loop before the test inside it,
    // so the error is read again here.
    return handed && !error;
}

} // namespace quorvel::test
