#pragma once

#include "QuorvelShared/Foundation/Expected.h"
#include "QuorvelShared/ProjectFile/QuorvelFile.h"

#include <QString>

#include <functional>
#include <optional>
#include <variant>

namespace quorvel {

// The project file in the root of a project folder, read and changed on disk. Every
// change follows one road: find the file (its name in any letter case), read it under
// the shared text-file read rule, apply one pure edit of QuorvelFile, write the result
// atomically only when the text changed, and return the file parsed from the text now
// on disk. Synchronous; meant for the GUI thread.
class QuorvelFileOnDisk {
public:
    QuorvelFileOnDisk() = delete;

    // The platform's error when the new text could not be written.
    struct WriteError {
        QString description;
        QString message() const { return description; }
        QString recoverySuggestion() const { return {}; }
        friend bool operator==(const WriteError &, const WriteError &) = default;
    };

    // A task or reminder text that cannot stand on a line of the file as it is: empty once
    // plain, too long, more than one line, or not plain text.
    struct TextRefused {
        enum Case { task, reminder };
        Case value = task;
        QString message() const;
        QString recoverySuggestion() const { return {}; }
        friend bool operator==(const TextRefused &, const TextRefused &) = default;
    };

    // What an operation reports instead of its result.
    struct Error {
        std::variant<QuorvelFile::MoveError, QuorvelFile::StatusWriteError, WriteError, TextRefused> reason;
        QString message() const;
        QString recoverySuggestion() const;
        // True when the reason is this case of QuorvelFile::MoveError.
        bool is(QuorvelFile::MoveError::Case value) const;
        friend bool operator==(const Error &, const Error &) = default;
    };

    // The path of the folder's project file, or nothing (also for a folder that cannot
    // be listed). The exact name "QUORVEL.md" wins; otherwise the first name in
    // code-point order that matches ignoring case.
    static std::optional<QString> file(const QString &folder);
    // The parsed file; nothing when there is none or it cannot be read.
    static std::optional<QuorvelFile> read(const QString &folder);

    // False when the folder has no project file; true once the status is in the file.
    // Every change below is written only while the file is still the one that was read:
    // a file that another program changed meanwhile gives `changed` and stays as it is.
    static Expected<bool, Error> writeStatus(ProjectStatus status, const QString &folder);
    static Expected<QuorvelFile, Error> moveTask(const QString &task, QuorvelFile::Section from,
                                                 QuorvelFile::Section to,
                                                 const std::optional<QString> &before,
                                                 const QString &folder);
    // Adds an open task to Next; a task already open leaves the file as it is. The text is
    // cleaned as QuorvelFile::newTaskText cleans it; one that it refuses is refused here.
    static Expected<QuorvelFile, Error> addTask(const QString &task, const QString &folder);
    // Adds the open tasks of the source folder's file to the target folder's file, each
    // text led by the prefix. The count of tasks added, or nothing when either folder has
    // no project file or the source cannot be read.
    static Expected<std::optional<qsizetype>, Error> copyOpenTasks(const QString &sourceFolder,
                                                                   const QString &prefix,
                                                                   const QString &targetFolder);
    // Refuses a reminder whose text is not clean (Reminder::newText would change it), since
    // its key would not read back.
    static Expected<QuorvelFile, Error> addReminder(const Reminder &reminder, const QString &folder);
    static Expected<QuorvelFile, Error> removeReminder(const QString &key, const QString &folder);
    // Throws `changed` when no reminder has the key.
    static Expected<QuorvelFile, Error> rescheduleReminder(const QString &key,
                                                           const QDateTime &date,
                                                           const QString &folder);

    // The road of every change: find, read, apply `edit` to the text, write when it gives
    // another text (only while the file is unchanged on disk), parse what is on disk.
    static Expected<QuorvelFile, Error>
    changeFile(const QString &folder, const std::function<std::optional<QString>(const QString &)> &edit);
};

} // namespace quorvel
