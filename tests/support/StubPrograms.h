#pragma once

#include "support/EnvironmentGuard.h"
#include "support/EventLoopWait.h"
#include "support/TempDir.h"

#include <QFile>
#include <QStringList>

#include <optional>

namespace quorvel::test {

// A run of a stub program as it recorded it: the program, the folder it ran in and its
// arguments, one by one.
struct ProgramRun {
    QString program;
    QString folder;
    QStringList arguments;
};

// Stub programs (the coding agents, a package manager) found first on the PATH of the
// terminal tabs' login shells, never the real ones: each run is recorded in a log. HOME and
// XDG_CONFIG_HOME point into the temporary folder, whose start-up files put the stubs first
// (login shells take PATH from the system's profile before they read the user's).
//
// A stub that answers like Claude Code is a ClaudeStandIn (support/ClaudeStandIn.h) made at
// `bin + "/claude"`, so the login shells find it on their PATH.
struct StubPrograms {
    QString home;
    // The folder of the stubs, first on the login shells' PATH.
    QString bin;
    QString log;
    qsizetype seen = 0;

    StubPrograms(const TempDir &dir, EnvironmentGuard &environment, const QStringList &programs)
    {
        home = dir.mkdir("home");
        bin = dir.mkdir("bin");
        log = dir.filePath("programs.log");
        for (const QString &program : programs) {
            const QString script = "#!/bin/sh\n{ printf 'program=" + program
                                   + "\\n%s\\n' \"$PWD\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; "
                                     "echo end; } >> '"
                                   + log + "'\n";
            dir.write("bin/" + program, script.toUtf8());
            QFile::setPermissions(bin + "/" + program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        dir.write("home/.profile", ("PATH='" + bin + "':$PATH\nexport PATH\n").toUtf8());
        dir.mkdir("home/.config/fish");
        dir.write("home/.config/fish/config.fish", ("set -gx PATH '" + bin + "' $PATH\n").toUtf8());
        environment.set("HOME", home);
        environment.set("XDG_CONFIG_HOME", home + "/.config");
        environment.unset("LANG");
    }

    // The next run recorded (waiting for it); nothing when none comes.
    std::optional<ProgramRun> next()
    {
        QList<ProgramRun> runs;
        const auto read = [&] {
            runs.clear();
            QFile file(log);
            if (!file.open(QIODevice::ReadOnly))
                return false;
            ProgramRun run;
            for (const QString &line : QString::fromUtf8(file.readAll()).split('\n')) {
                if (line.startsWith("program="))
                    run = {line.mid(8), {}, {}};
                else if (line == "end")
                    runs.append(run);
                else if (line.startsWith('[') && line.endsWith(']'))
                    run.arguments.append(line.mid(1, line.size() - 2));
                else if (run.folder.isEmpty())
                    run.folder = line;
            }
            return runs.size() > seen;
        };
        if (!waitUntil(read))
            return std::nullopt;
        return runs[seen++];
    }
};

} // namespace quorvel::test
