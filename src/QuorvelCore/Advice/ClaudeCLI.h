#pragma once

#include "QuorvelCore/Advice/ClaudeUsage.h"
#include "QuorvelCore/Process/ProcessRunning.h"
#include "QuorvelShared/Foundation/Expected.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace quorvel {

// Why a run of Claude Code gave no answer, with the sentences the user reads.
struct ClaudeCLIError {
    enum class Kind { failed, notInstalled, timedOut, unreadableAnswer, noLimits };
    Kind kind = Kind::failed;
    // With failed: what Claude Code (or the system) said; may be empty.
    QString text;

    static ClaudeCLIError failed(const QString &text) { return {Kind::failed, text}; }
    static ClaudeCLIError notInstalled() { return {Kind::notInstalled, {}}; }
    static ClaudeCLIError timedOut() { return {Kind::timedOut, {}}; }
    static ClaudeCLIError unreadableAnswer() { return {Kind::unreadableAnswer, {}}; }
    static ClaudeCLIError noLimits() { return {Kind::noLimits, {}}; }

    // The user's message, then what to do about it.
    QString message() const;
    QString recoverySuggestion() const;

    friend bool operator==(const ClaudeCLIError &, const ClaudeCLIError &) = default;
};

// Runs the user's own Claude Code without a terminal: one structured answer to a prompt
// and a JSON schema, or the plan's limits. Nothing is cached: every request looks the
// executable up again and starts one new process. Every child runs in Quorvel's private
// working folder, never in a project's, so no folder's Claude settings or hooks run.
//
// The requests block until the child has ended, so they run on worker threads (the
// stores use async::processPool()); a value may be copied and used from any thread.
class ClaudeCLI {
public:
    // Whether a usable executable is at a path; called from any thread.
    using FileTest = std::function<bool(const QString &path)>;

    // `fileExists` absent: a regular file (links followed) that this user may execute.
    ClaudeCLI(std::shared_ptr<ProcessRunning> runner, QString home, FileTest fileExists = {});

    static bool isExecutableFile(const QString &path);

    ProcessRunning &runner() const { return *m_runner; }
    const QString &home() const { return m_home; }

    // The places tried before a login shell is asked, in order.
    QStringList knownLocations() const;
    // The executable's path, or nothing.
    std::optional<QString> locate() const;
    // The complete environment of a child running `executable`.
    ProcessEnvironment environment(const QString &executable) const;

    // The bytes of Claude's JSON answer for `schema`.
    Expected<QByteArray, ClaudeCLIError> ask(const QString &prompt, const QString &schema) const;
    // Reads the answer out of a finished `claude -p` run.
    static Expected<QByteArray, ClaudeCLIError> structuredAnswer(const ProcessResult &result);

    // The plan's limits, checked at `now`.
    Expected<ClaudeUsage, ClaudeCLIError> usage(const QDateTime &now) const;

    // Time-outs, in seconds; tests shorten them.
    double askTimeoutSeconds = 240;
    double usageTimeoutSeconds = 30;
    double lookupTimeoutSeconds = 10;

private:
    // Where a request runs: the private folder, asked for before each run, and the executable.
    struct Launch {
        QString folder;
        QString executable;
    };
    Expected<Launch, ClaudeCLIError> launch() const;
    std::optional<QString> locate(const QString &workingFolder) const;

    std::shared_ptr<ProcessRunning> m_runner;
    QString m_home;
    FileTest m_fileExists;
};

} // namespace quorvel
