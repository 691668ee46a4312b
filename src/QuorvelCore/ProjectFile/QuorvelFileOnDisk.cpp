/*
 * Finds a folder's project file, reads its text with a stamp of the version read, lets a pure edit
 * of QuorvelFile produce new text, and replaces the file only while that stamp still fits.
 * moveTask, addTask and the reminder operations hand their edit to changeFile; writeStatus and
 * copyOpenTasks walk the same steps themselves, since they return something other than the parsed
 * file. No state is kept between calls, so each one looks the file up and reads it afresh. A
 * missing file is an error only in changeFile; the others report it through an empty or false
 * result.
 */
#include "QuorvelCore/ProjectFile/QuorvelFileOnDisk.h"

#include "QuorvelCore/Analysis/ProjectScanner.h"
#include "QuorvelShared/Foundation/FileRead.h"
#include "QuorvelShared/Foundation/FileWrite.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QDir>

namespace quorvel {

namespace {

using Error = QuorvelFileOnDisk::Error;

Error moveError(QuorvelFile::MoveError::Case value)
{
    return Error{QuorvelFile::MoveError{value}};
}

// Writes the text while the file is still the version that was read.
std::optional<Error> write(const QString &path, const QString &text, const FileStamp &readAs)
{
    const auto written = replaceFileIfUnchanged(path, text.toUtf8(), readAs);
    if (written)
        return std::nullopt;
    // A file altered since the read becomes a move error, which callers can test for with
    // Error::is; other failures carry only the writer's description.
    if (written.error().kind == FileWriteError::Kind::changed)
        return moveError(QuorvelFile::MoveError::changed);
    return Error{QuorvelFileOnDisk::WriteError{written.error().description}};
}

} // namespace

QString QuorvelFileOnDisk::TextRefused::message() const
{
    if (value == reminder)
        return QStringLiteral("A reminder needs one line of plain text, 1 to 200 characters long.");
    return QStringLiteral("A task needs one line of plain text, 1 to 200 characters long.");
}

QString QuorvelFileOnDisk::Error::message() const
{
    // Each alternative of `reason` needs a message() of its own; a type added to the variant
    // without one stops this from compiling.
    return std::visit([](const auto &error) { return error.message(); }, reason);
}

QString QuorvelFileOnDisk::Error::recoverySuggestion() const
{
    return std::visit([](const auto &error) { return error.recoverySuggestion(); }, reason);
}

bool QuorvelFileOnDisk::Error::is(QuorvelFile::MoveError::Case value) const
{
    // get_if gives null when `reason` holds another type, so asking about a write failure answers
    // false instead of throwing.
    const auto *error = std::get_if<QuorvelFile::MoveError>(&reason);
    return error && error->value == value;
}

std::optional<QString> QuorvelFileOnDisk::file(const QString &folder)
{
    const QString wanted = QString(QuorvelFile::fileName).toLower();
    // Left unsorted because the loop below picks the winner itself, whatever order the names come
    // in.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                   | QDir::NoDotAndDotDot,
                                               QDir::Unsorted);
    std::optional<QString> found;
    for (const QString &name : std::as_const(names)) {
        if (name.toLower() != wanted)
            continue;
        if (name == QuorvelFile::fileName) {
            found = name;
            break;
        }
        // With "quorvel.md" and "Quorvel.md" in the folder the second wins, as "Q" (U+0051) comes
        // before "q" (U+0071).
        if (!found || codePointLess(name, *found))
            found = name;
    }
    if (!found)
        return std::nullopt;
    // The path uses the name as it is spelled on disk, which a case-sensitive file system needs.
    return QDir(folder).filePath(*found);
}

std::optional<QuorvelFile> QuorvelFileOnDisk::read(const QString &folder)
{
    const std::optional<QString> path = file(folder);
    if (!path)
        return std::nullopt;
    const std::optional<QString> text = ProjectScanner::readText(*path);
    if (!text)
        return std::nullopt;
    return QuorvelFile::parse(*text);
}

Expected<bool, Error> QuorvelFileOnDisk::writeStatus(ProjectStatus status, const QString &folder)
{
    const std::optional<QString> path = file(folder);
    if (!path)
        return false;
    FileStamp stamp;
    const std::optional<QString> text = ProjectScanner::readText(*path, &stamp);
    if (!text)
        return unexpected(Error{QuorvelFile::StatusWriteError{}});
    const std::optional<QString> changed = QuorvelFile::settingStatus(status, *text);
    if (!changed)
        return unexpected(Error{QuorvelFile::StatusWriteError{QuorvelFile::StatusWriteError::notReadBack}});
    // A status that is already in the file gives the same text, so nothing is written and the
    // answer is still true.
    if (*changed != *text) {
        if (std::optional<Error> error = write(*path, *changed, stamp))
            return unexpected(*error);
    }
    return true;
}

// `edit` is called at most once and before this returns, so the callers' lambdas may capture
// locals by reference. An edit that gives nothing counts as no change and the call succeeds; a
// caller that must tell the two apart has to note it itself, as moveTask does.
Expected<QuorvelFile, Error> QuorvelFileOnDisk::changeFile(
    const QString &folder, const std::function<std::optional<QString>(const QString &)> &edit)
{
    const std::optional<QString> path = file(folder);
    if (!path)
        return unexpected(moveError(QuorvelFile::MoveError::noFile));
    // The stamp comes from the same read as the text. One taken later could belong to a version
    // this edit never saw, and the write would then overwrite it.
    FileStamp stamp;
    const std::optional<QString> text = ProjectScanner::readText(*path, &stamp);
    if (!text)
        return unexpected(moveError(QuorvelFile::MoveError::unreadable));
    const std::optional<QString> changed = edit(*text);
    if (!changed || *changed == *text)
        return QuorvelFile::parse(*text);
    if (std::optional<Error> error = write(*path, *changed, stamp))
        return unexpected(*error);
    return QuorvelFile::parse(*changed);
}

Expected<QuorvelFile, Error> QuorvelFileOnDisk::moveTask(const QString &task,
                                                         QuorvelFile::Section from,
                                                         QuorvelFile::Section to,
                                                         const std::optional<QString> &before,
                                                         const QString &folder)
{
    // Set inside the edit, because changeFile reports a refused edit as success.
    bool found = true;
    Expected<QuorvelFile, Error> result = changeFile(folder, [&](const QString &text) {
        std::optional<QString> moved = QuorvelFile::moving(task, from, to, before, text);
        found = moved.has_value();
        return moved;
    });
    // A move that could not be made is reported as `changed`, just like a lost race for the file.
    // `result` is tested first so that an error from changeFile is passed on as it is.
    if (result && !found)
        return unexpected(moveError(QuorvelFile::MoveError::changed));
    return result;
}

Expected<QuorvelFile, Error> QuorvelFileOnDisk::addTask(const QString &task, const QString &folder)
{
    // Cleaning comes before the file is looked up, so an unfit text is refused even in a folder
    // without a project file.
    const std::optional<QString> cleaned = QuorvelFile::newTaskText(task);
    if (!cleaned)
        return unexpected(Error{TextRefused{TextRefused::task}});
    return changeFile(folder, [&](const QString &text) {
        return QuorvelFile::adding(*cleaned, QuorvelFile::Section::next, text);
    });
}

Expected<std::optional<qsizetype>, Error>
QuorvelFileOnDisk::copyOpenTasks(const QString &sourceFolder, const QString &prefix,
                                 const QString &targetFolder)
{
    // The source is only read, so it needs no stamp; the stamp below guards the target alone.
    const std::optional<QuorvelFile> source = read(sourceFolder);
    if (!source)
        return std::optional<qsizetype>();
    const std::optional<QString> target = file(targetFolder);
    if (!target)
        return std::optional<qsizetype>();
    FileStamp stamp;
    const std::optional<QString> text = ProjectScanner::readText(*target, &stamp);
    if (!text)
        return unexpected(moveError(QuorvelFile::MoveError::unreadable));

    QString changed = *text;
    qsizetype added = 0;
    // Each addition works on the text the previous one left, and a task for which `adding` gives
    // nothing is not counted. All of them go out in one write below.
    for (const QuorvelFile::NewTask &task : QuorvelFile::tasksToCopy(*source, prefix)) {
        if (std::optional<QString> next = QuorvelFile::adding(task.text, task.section, changed)) {
            changed = std::move(*next);
            ++added;
        }
    }
    // With nothing to add the target is not written and the result is a count of 0, which differs
    // from the empty result for a missing file.
    if (added > 0) {
        if (std::optional<Error> error = write(*target, changed, stamp))
            return unexpected(*error);
    }
    return std::optional<qsizetype>(added);
}

Expected<QuorvelFile, Error> QuorvelFileOnDisk::addReminder(const Reminder &reminder,
                                                            const QString &folder)
{
    // Unlike addTask, this does not store a cleaned text in place of the one given; it refuses
    // before the file is touched.
    if (Reminder::newText(reminder.text) != reminder.text)
        return unexpected(Error{TextRefused{TextRefused::reminder}});
    return changeFile(folder, [&](const QString &text) {
        return QuorvelFile::addingReminder(reminder, text);
    });
}

Expected<QuorvelFile, Error> QuorvelFileOnDisk::removeReminder(const QString &key,
                                                               const QString &folder)
{
    // A key that matches nothing is no error here: whether the edit gives nothing or the same
    // text, changeFile returns the parsed file.
    return changeFile(folder, [&](const QString &text) {
        return QuorvelFile::removingReminder(key, text);
    });
}

Expected<QuorvelFile, Error> QuorvelFileOnDisk::rescheduleReminder(const QString &key,
                                                                   const QDateTime &date,
                                                                   const QString &folder)
{
    bool found = true;
    Expected<QuorvelFile, Error> result = changeFile(folder, [&](const QString &text) {
        std::optional<QString> moved = QuorvelFile::reschedulingReminder(key, date, text);
        found = moved.has_value();
        return moved;
    });
    // As in moveTask, the flag turns an edit that gave nothing into an error.
    if (result && !found)
        return unexpected(moveError(QuorvelFile::MoveError::changed));
    return result;
}

} // namespace quorvel
