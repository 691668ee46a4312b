#pragma once

#include "support/TempDir.h"

#include <QProcessEnvironment>
#include <QStringList>

namespace quorvel::test {

// A Git repository in a temporary folder, driven by the real /usr/bin/git with a pinned
// author, committer, dates and an empty configuration of its own, so that hashes and
// output are the same on every run.
class TempGitRepository {
public:
    // Runs `git init` with the given extra arguments (for example "--object-format=sha256")
    // and the initial branch "main".
    explicit TempGitRepository(const QStringList &initArguments = {});

    // The working tree's absolute path.
    QString path() const { return m_dir.path(); }
    const TempDir &dir() const { return m_dir; }

    // Runs git in the working tree (or `folder`, relative to it); fails the test when git
    // exits with an error. Returns standard output.
    QByteArray git(const QStringList &arguments, const QString &folder = {}) const;
    // Runs git and returns its exit code; output goes to `output` when given.
    int gitStatus(const QStringList &arguments, QByteArray *output = nullptr, QByteArray *errorOutput = nullptr,
                  const QString &folder = {}) const;

    // Writes a file in the working tree.
    QString write(const QString &relative, const QByteArray &bytes) const { return m_dir.write(relative, bytes); }
    // Stages everything and commits; each commit is dated one minute after the one before,
    // unless `unixTime` is given. Returns the new commit's full hash.
    QString commitAll(const QString &message, qint64 unixTime = -1);
    // Feeds a `git fast-import` stream (many commits at once, quickly) and checks out the
    // result; fails the test when git does.
    void fastImport(const QByteArray &stream);
    // The environment git runs with here (pinned identity, dates, no user configuration).
    QProcessEnvironment environment() const;

private:
    TempDir m_dir;
    TempDir m_home;
    qint64 m_clock = 1700000000;
};

// Runs /usr/bin/git with the pinned environment of the tests in `folder`.
int runGit(const QString &folder, const QStringList &arguments, const QProcessEnvironment &environment,
           QByteArray *output, QByteArray *errorOutput);

} // namespace quorvel::test
