#pragma once

#include "QuorvelShared/ProjectFile/Reminder.h"
#include "QuorvelShared/Projects/ProjectStatus.h"
#include "QuorvelShared/Projects/RunCommand.h"
#include "QuorvelShared/Projects/TaskProgress.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <optional>

namespace quorvel {

// A project's QUORVEL.md, parsed: the front matter (name, status, versions, priority),
// the tasks of the sections Now, Next, Blocked and Done, the Run section's commands and
// the Reminders section's reminders. Also the home of every text operation on the file:
// the reader, the status writer, the task and reminder edits. The edits take the whole
// text and give the new text, keeping every line they do not change byte for byte.
// Everything here is pure and may be called from any thread.
class QuorvelFile {
public:
    enum class Section { now, next, blocked, done };
    enum class Priority { high, normal, low };

    // One task line.
    struct Item {
        QString text;        // plain text, 1 to 200 user-perceived characters
        bool isCheckbox = false;
        bool isDone = false; // never true without a checkbox
        qsizetype line = 0;  // 1-based, over the reader's split of the whole text
        qsizetype id() const { return line; }
        friend bool operator==(const Item &, const Item &) = default;
    };

    // A task to add: its text and the section it goes into.
    struct NewTask {
        QString text;
        Section section = Section::next;
        friend bool operator==(const NewTask &, const NewTask &) = default;
    };

    // The error of the file operations on tasks and reminders.
    struct MoveError {
        enum Case { noFile, unreadable, changed };
        Case value = noFile;
        QString message() const;
        QString recoverySuggestion() const; // empty when there is none
        friend bool operator==(const MoveError &, const MoveError &) = default;
    };

    // The error of writing the status into a file that cannot be read, or whose front
    // matter would not read back with the new status.
    struct StatusWriteError {
        enum Case { unreadable, notReadBack };
        Case value = unreadable;
        QString message() const;
        QString recoverySuggestion() const;
        friend bool operator==(const StatusWriteError &, const StatusWriteError &) = default;
    };

    // Where the task edits find task headings and items, over a file split at line feeds
    // (indexes from 0). It sees the lines the reader sees, every item of them.
    struct Outline {
        struct Entry {
            qsizetype index = 0;
            Section section = Section::now;
            QString text; // as the reader takes it
            // The item is the only text of its line (a line feed line can hold several of
            // the reader's lines, split by other line breaks); only such a line is moved.
            bool isAlone = true;
            friend bool operator==(const Entry &, const Entry &) = default;
        };
        std::map<Section, qsizetype> headings; // each task section's first heading
        QList<Entry> items;
        // The leading "#" run of the first task heading, the level of a new section.
        QString marker = QStringLiteral("##");
        // The run of fence characters ("```", "~~~~") of a fenced block left open at the
        // end of the file, or nothing when every fence is closed.
        std::optional<QString> unclosedFence;

        explicit Outline(const QStringList &lines);
    };

    // Where the reminder edits find the Reminders section and its lines.
    struct ReminderOutline {
        struct Entry {
            qsizetype index = 0;
            Reminder reminder;
            bool isAlone = true; // as in Outline
        };
        // The places to insert at are lines that hold nothing else (see Outline::Entry).
        std::optional<qsizetype> heading;          // the first Reminders heading
        QList<Entry> entries;                      // reminder lines inside Reminders sections
        std::optional<qsizetype> lastLine;         // last non-blank line inside them
        std::optional<qsizetype> firstTaskHeading; // the first Now/Next/Blocked/Done heading
        QString firstTaskMarker;                   // the leading "#" run of that heading
        std::optional<QString> unclosedFence;      // as in Outline

        explicit ReminderOutline(const QStringList &lines);
    };

    static constexpr QLatin1StringView fileName{"QUORVEL.md"};
    static constexpr qsizetype maxItemLength = 200;
    static constexpr qsizetype maxRunCommands = 20;
    static constexpr qsizetype maxItemsPerSection = 100;
    static constexpr qsizetype maxRemindersRead = 1000;
    static constexpr qsizetype maxReminders = 50;

    std::optional<QString> name;
    std::optional<ProjectStatus> status;
    std::optional<QString> version;
    std::optional<QString> nextVersion;
    std::optional<Priority> priority;
    QList<Item> now;
    QList<Item> next;
    QList<Item> blocked;
    QList<Item> done;
    QList<RunCommand> run;
    QList<Reminder> reminders;
    // The Reminders section's lines meant as reminders that hold none the reader can take
    // (a day the month lacks, no time, another date form), trimmed, in file order; at most
    // maxReminders of them. They never notify, so the project's card names them.
    QStringList unreadableReminders;

    friend bool operator==(const QuorvelFile &, const QuorvelFile &) = default;

    // Sections and priorities by their raw values ("now", "high", …).
    static const std::array<Section, 4> &allSections();
    static QString rawValue(Section section);
    static std::optional<Section> sectionFromRawValue(const QString &text);
    static QString rawValue(Priority priority);
    static std::optional<Priority> priorityFromRawValue(const QString &text);

    const QList<Item> &items(Section section) const;
    QList<Item> &items(Section section);

    // ---- Reading ----

    // The whole reader; never fails. Reminders are kept relative to `now` (the current
    // time when not given).
    static QuorvelFile parse(const QString &text);
    static QuorvelFile parse(const QString &text, const QDateTime &now);

    // Checked tasks done out of all checkbox tasks of the four sections.
    TaskProgress progress() const;
    QList<Item> ongoing() const;      // open items of Now
    QList<Item> upcoming() const;     // open items of Next
    QList<Item> openBlockers() const; // open items of Blocked
    std::optional<Item> nextTask() const;
    QList<Reminder> upcomingReminders() const; // by date, stable

    // The name of a heading line (trimmed, starting with "#"): "## **Now**:" names "now".
    static QString headingName(const QString &line);
    // A task line (trimmed) as an item with the given line number.
    static std::optional<Item> item(const QString &line, qsizetype lineNumber);
    // A Run section line (trimmed): "- Build: `make`".
    static std::optional<RunCommand> runCommand(const QString &line);
    // A Reminders section line (trimmed): "- 2026-05-04 9:30 [Claude:] text".
    static std::optional<Reminder> reminder(const QString &line);
    static std::optional<Reminder> reminder(const QString &line, const QTimeZone &zone);
    // Whether a Reminders section line (trimmed) is meant as a reminder: a list item that is
    // not checked off.
    static bool isReminderLine(const QString &line);

    // ---- Status and setup ----

    // The text with the front matter's status set: the status line the reader honours
    // rewritten in place, or a status line inserted, or a front matter block put on top.
    // Nothing when the reader would not see the new status (a front matter it reads
    // otherwise than the edit can write).
    static std::optional<QString> settingStatus(ProjectStatus status, const QString &text);
    // The prompt that asks the coding agent to create the file; the variant for a
    // repository that belongs to someone else keeps the files on this computer only.
    static QString setupPrompt(bool onlyOnThisComputer);
    static const QString &setupPrompt();

    // ---- Task edits (nothing: no change to make) ----
    // Every edit checks its result: the reader sees the change it promised and nothing
    // else, or the edit gives nothing.

    // Moves the first item of `from` whose text is `task` into `to`, before the item
    // `before` or at the end of the section. Nothing when the task is not in `from`.
    static std::optional<QString> moving(const QString &task, Section from, Section to,
                                         const std::optional<QString> &before,
                                         const QString &text);
    // Adds an open task at the end of the section. Nothing when the text reads as nothing,
    // or as the text of a task that is already open.
    static std::optional<QString> adding(const QString &task, Section section,
                                         const QString &text);
    // Adds each task in turn, skipping those already open.
    static QString adding(const QList<NewTask> &tasks, const QString &text);
    // An item line given the checkbox of `section` ("[ ] ", none, "[x] ").
    static QString rewritten(const QString &line, Section section);
    // A new task's text, trimmed and made plain (again until it stays the same); nothing
    // when empty, over 200 characters, not plain text, or when it begins with a character
    // that joins what stands before it (a combining mark, a variation selector).
    static std::optional<QString> newTaskText(const QString &text);
    // The open tasks of a file, "<prefix>: " before each text when the prefix is not
    // empty, to add to another file.
    static QList<NewTask> tasksToCopy(const QuorvelFile &file, const QString &prefix);

    // ---- Reminder edits (nothing: no change to make) ----

    static std::optional<QString> addingReminder(const Reminder &reminder, const QString &text);
    static std::optional<QString> removingReminder(const QString &key, const QString &text);
    static std::optional<QString> reschedulingReminder(const QString &key,
                                                       const QDateTime &date,
                                                       const QString &text);
    // A reminder line with its day and time replaced by the stamp of `date`; everything
    // else as typed.
    static QString line(const QString &line, const QDateTime &date);
};

} // namespace quorvel
