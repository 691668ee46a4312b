#pragma once

#include "QuorvelShared/Foundation/ShellQuoting.h"

#include <QString>

#include <functional>

namespace quorvel {

// Which shell a terminal tab runs and what it reads. Every tab runs the same shell, so
// this is one process-wide fact. Pure apart from the file checks of choose().
struct LoginShell {
    // How the shell reads a pasted word beyond backslash escapes.
    enum class Dialect {
        // bash, zsh, ksh: ANSI-C quoting $'…' with \xHH.
        ansiC,
        // sh as dash, mksh: neither $'…' nor fish's escapes; a control character can't be typed.
        plain,
        // fish: \xHH and \uHHHH outside quotes.
        fish,
    };

    QString executable;
    Dialect dialect = Dialect::ansiC;

    ShellFamily family() const { return dialect == Dialect::fish ? ShellFamily::fish : ShellFamily::posix; }
    // "-" and the executable's last path component: the argv[0] that makes a login shell.
    QString processName() const;

    // $SHELL when it names an executable file, else the password database's shell for the
    // user, else /bin/bash. A shell that is neither POSIX (sh, dash, bash, zsh, ksh, mksh)
    // nor fish, judged by the name its path resolves to, becomes /bin/bash.
    // `variable` reads the application's environment (tests pass their own).
    static LoginShell choose(const std::function<QByteArray(const char *)> &variable);
    static LoginShell choose();
    // The dialect of an executable, judged by the last component of its real path;
    // nothing for a shell we don't type into.
    static std::optional<Dialect> dialectOf(const QString &executable);
};

} // namespace quorvel
