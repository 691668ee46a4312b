#pragma once

#include "QuorvelCore/Git/GitInspector.h"
#include "QuorvelCore/Process/SystemProcessRunner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace quorvel::bench {

// The runner and inspector the application uses, with a generous time-out for large folders.
inline GitInspector &benchInspector()
{
    static GitInspector inspector(std::make_shared<SystemProcessRunner>(), QStringLiteral("/usr/bin/git"), 600);
    return inspector;
}

// Runs git in `folder` with a pinned identity and no user configuration; aborts on failure.
inline QByteArray runGit(const QString &folder, const QStringList &arguments, const QByteArray &input = {})
{
    ProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    environment.insert(QStringLiteral("HOME"), folder);
    environment.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
    environment.insert(QStringLiteral("GIT_CONFIG_GLOBAL"), QStringLiteral("/dev/null"));
    environment.insert(QStringLiteral("GIT_AUTHOR_NAME"), QStringLiteral("Ada Bench"));
    environment.insert(QStringLiteral("GIT_AUTHOR_EMAIL"), QStringLiteral("ada@example.com"));
    environment.insert(QStringLiteral("GIT_COMMITTER_NAME"), QStringLiteral("Ada Bench"));
    environment.insert(QStringLiteral("GIT_COMMITTER_EMAIL"), QStringLiteral("ada@example.com"));
    SystemProcessRunner runner;
    const ProcessOutcome outcome =
        runner.run(QStringLiteral("/usr/bin/git"), QStringList{QStringLiteral("-C"), folder} + arguments, environment,
                   folder, input, 600);
    if (!outcome || outcome->exitCode != 0) {
        qFatal("git %s failed: %s", qPrintable(arguments.join(u' ')),
               outcome ? outcome->standardError.constData() : "not started");
    }
    return outcome->standardOutput;
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace quorvel::bench
