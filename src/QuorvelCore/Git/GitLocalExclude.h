#pragma once

#include "QuorvelCore/Process/ProcessRunning.h"
#include "QuorvelShared/Foundation/Expected.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace quorvel {

// Keeps a project's own files out of Git on this computer only, through the repository's
// local exclude file (info/exclude), which Git reads but never commits or pushes.
class GitLocalExclude {
public:
    GitLocalExclude() = delete;

    // The names kept out of Git, in this order: "QUORVEL.md", "CLAUDE.local.md".
    static const QStringList &fileNames();
    // The comment line above every block of patterns written.
    static const QString &blockHeader();
    // The largest exclude file that is read, in bytes.
    static constexpr qint64 maximumFileSize = 999999;

    enum class Outcome {
        // The patterns are in the exclude file, written now or there already.
        excluded,
        // The folder is not inside a Git repository; nothing was written.
        notARepository,
    };

    struct ExcludeError {
        enum class Kind { gitFailed, symbolicLink, unreadable };
        Kind kind = Kind::gitFailed;
        // With gitFailed: what Git said, or why its answer was refused.
        QString gitMessage;

        static ExcludeError gitFailed(const QString &message) { return {Kind::gitFailed, message}; }
        static ExcludeError symbolicLink() { return {Kind::symbolicLink, {}}; }
        static ExcludeError unreadable() { return {Kind::unreadable, {}}; }

        QString message() const;
        QString recoverySuggestion() const { return {}; }

        friend bool operator==(const ExcludeError &, const ExcludeError &) = default;
    };

    // A folder that could not be created or a file that could not be written: the
    // system's own sentence.
    struct FileSystemError {
        QString text;

        QString message() const { return text; }
        friend bool operator==(const FileSystemError &, const FileSystemError &) = default;
    };

    // Everything keeping the files out can fail with: its own errors, the process runner's
    // (Git could not be started or ran out of time) and the file system's.
    using Error = std::variant<ExcludeError, ProcessRunError, FileSystemError>;

    // The sentence an alert shows for any of the errors.
    static QString message(const Error &error);

    // The exact arguments of the one Git run.
    static QStringList revParseArguments();

    // The rest of GitInspector::keepStatusFileOutOfGit once Git has answered `revParseArguments()`.
    static Expected<Outcome, Error> keepOut(const ProcessOutcome &revParse);

    // One anchored pattern per file name for a folder whose path inside its repository is
    // `prefix` (empty, or ending in "/").
    static QStringList patterns(const QString &prefix);

    // The text with a backslash before each of * ? [ ] \ ! # and before a final space.
    static QString escape(const QString &text);

    // The exclude file's new text with the missing patterns appended under a header; absent
    // when every pattern is already there as a line of its own.
    static std::optional<QString> adding(const QStringList &patterns, const QString &text);

    // Reads, checks and, when a pattern is missing, rewrites the exclude file atomically.
    static Expected<void, Error> addPatterns(const QStringList &patterns, const QString &excludeFile);
};

} // namespace quorvel
