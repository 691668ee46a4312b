// The reminder edits of QuorvelFile.
#include "QuorvelShared/ProjectFile/QuorvelFile.h"

#include "QuorvelShared/Foundation/LocalTime.h"
#include "QuorvelShared/Foundation/TextRules.h"
#include "QuorvelShared/ProjectFile/ProjectFileEdits.h"
#include "QuorvelShared/ProjectFile/ProjectFileText.h"

#include <QTimeZone>

#include <algorithm>

namespace quorvel {

using namespace projectfile;

// Fills all its fields in one walk over the pieces of the lines. Positions are stored as indexes
// into the given list, so they hold only until a line is inserted or removed.
QuorvelFile::ReminderOutline::ReminderOutline(const QStringList &lines)
{
    const SplitText split(lines);
    bool inReminders = false;
    const QTimeZone zone = userTimeZone();
    unclosedFence = walkBody(
        split.pieces(),
        [&](qsizetype piece, const QString &line) {
            const QString name = headingName(line);
            // Set anew at each heading, so any other heading ends the section, and a later
            // Reminders heading opens it again. Entries of several such sections are collected
            // together.
            inReminders = name == u"reminders";
            // Only a line that holds nothing but its heading or reminder is a place to
            // insert at (another piece of the line could open a fence or a section).
            if (inReminders && !heading && split.isAlone(piece))
                heading = split.lineOf(piece);
            if (sectionFromRawValue(name) && !firstTaskHeading && split.isAlone(piece)) {
                firstTaskHeading = split.lineOf(piece);
                firstTaskMarker = headingMarker(line);
            }
        },
        [&](qsizetype piece, const QString &line) {
            if (!inReminders)
                return;
            // Overwritten by each later piece, so the last one wins, even when it lies in a second
            // Reminders section.
            if (split.isAlone(piece))
                lastLine = split.lineOf(piece);
            // A reminder that shares its line is still recorded: adding must see its key as taken,
            // and matchingEntries must be able to refuse the edit.
            if (std::optional<Reminder> found = reminder(line, zone))
                entries.append({split.lineOf(piece), std::move(*found), split.isAlone(piece)});
        });
}

bool QuorvelFile::isReminderLine(const QString &line)
{
    if (!startsWithBullet(line))
        return false;
    // Skips the bullet and its space. An open checkbox passes, so "- [ ] 2026-05-04 9:30 Call"
    // counts as a reminder line and "- [x] 2026-05-04 9:30 Call" does not.
    const QString rest = trimmed(line.mid(2));
    return !rest.startsWith(u"[x]") && !rest.startsWith(u"[X]");
}

namespace {

// How often a reminder's text is cleaned again before it is given up.
constexpr int maxLineCleaningRounds = 3;

// The reminder whose line "- <key>" reads back with the same key: the reminder itself,
// or one with its text cleaned again when Markdown in the text would change on reading.
std::optional<Reminder> readableReminder(Reminder reminder)
{
    // The rounds test the text as given, then after one and after two cleanings. Text that still
    // reads back differently is given up, so the loop ends even if cleaning never settles.
    for (int round = 0; round < maxLineCleaningRounds; ++round) {
        // The key must make one line, and read back as itself.
        const std::optional<Reminder> readBack = QuorvelFile::reminder(u"- "_qs + reminder.key);
        if (readBack && readBack->key == reminder.key && !hasLineBreak(reminder.key))
            return reminder;
        const std::optional<QString> text = Reminder::newText(reminder.text);
        if (!text)
            return std::nullopt;
        // Built anew so that the next round tests the key of the cleaned text, with the date and
        // the addressee kept.
        reminder = Reminder(reminder.date, *text, reminder.toClaude);
    }
    return std::nullopt;
}

// The entries with the key; nothing when one of them shares its line with other text,
// since removing or rewriting that line would change more than the reminder.
std::optional<QList<QuorvelFile::ReminderOutline::Entry>>
matchingEntries(const QuorvelFile::ReminderOutline &outline, const QString &key)
{
    // The same reminder can stand in the file more than once, so all its entries are gathered. An
    // empty list means the key was not found, which callers treat like a refusal.
    QList<QuorvelFile::ReminderOutline::Entry> matches;
    for (const QuorvelFile::ReminderOutline::Entry &entry : outline.entries) {
        if (entry.reminder.key != key)
            continue;
        if (!entry.isAlone)
            return std::nullopt;
        matches.append(entry);
    }
    return matches;
}

void removeLines(QStringList &lines, QList<qsizetype> indexes)
{
    // Removes from the bottom up, because each removal shifts the lines below it. For indexes 2
    // and 5, taking out 2 first would leave the second line at 4.
    std::sort(indexes.begin(), indexes.end(), std::greater<>());
    for (const qsizetype index : indexes)
        lines.removeAt(index);
}

QStringList sortedKeys(const QList<Reminder> &reminders)
{
    // Duplicates are dropped, so two lists compare equal when they hold the same reminders,
    // however often and in whatever order.
    QStringList keys;
    for (const Reminder &reminder : reminders)
        keys.append(reminder.key);
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

} // namespace

bool projectfile::remindersReadBack(const QString &before, const QString &after,
                                    const std::optional<QString> &removedKey,
                                    const std::optional<QString> &addedKey)
{
    QuorvelFile expected = readWithoutBounds(before);
    QuorvelFile result = readWithoutBounds(after);
    QStringList keys = sortedKeys(expected.reminders);
    // Removal must come before the addition. When a reminder is rescheduled to the time it already
    // has, both keys are equal, and the other order would drop the key that is expected to remain.
    if (removedKey)
        keys.removeAll(*removedKey);
    if (addedKey)
        keys.append(*addedKey);
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    if (sortedKeys(result.reminders) != keys)
        return false;
    // With the reminders compared by key, they are emptied on both sides so that the comparison of
    // the whole struct covers everything else, the unreadable reminder lines included.
    expected.reminders.clear();
    result.reminders.clear();
    return result == expected;
}

// Makes the edit without checking the whole result; the member function of the same name does
// that. On success `written` receives the key put into the file, which differs from the given one
// if the text had to be cleaned.
std::optional<QString> projectfile::addingReminder(const Reminder &reminder, const QString &text,
                                                   QString *written)
{
    const std::optional<Reminder> readable = readableReminder(reminder);
    if (!readable)
        return std::nullopt;
    QStringList lines = splitAtLineFeeds(text);
    const QuorvelFile::ReminderOutline outline(lines);
    for (const QuorvelFile::ReminderOutline::Entry &entry : outline.entries) {
        if (entry.reminder.key == readable->key)
            return std::nullopt;
    }
    const QString ending = lineEnding(lines);
    // The later join supplies only the line feed, so the line carries whatever the file puts
    // before it, such as a carriage return.
    const QString entry = u"- "_qs + readable->key + ending;
    if (outline.lastLine) {
        lines.insert(*outline.lastLine + 1, entry);
    } else if (outline.heading) {
        lines.insert(*outline.heading + 1, entry);
    } else if (outline.firstTaskHeading) {
        const qsizetype at = *outline.firstTaskHeading;
        // Three insertions at one index come out in reverse order. With the task heading at 4, the
        // new heading lands at 4, the reminder at 5, the blank line at 6, and the task heading
        // moves to 7.
        lines.insert(at, ending);
        lines.insert(at, entry);
        lines.insert(at, outline.firstTaskMarker + QStringLiteral(" Reminders") + ending);
    } else {
        // An open fence is passed along because a section appended inside it would be read as part
        // of the code block.
        appendSection(lines, outline.unclosedFence, QStringLiteral("##"),
                      QStringLiteral("Reminders"), entry, ending);
    }
    if (written)
        *written = readable->key;
    return lines.join(u'\n');
}

std::optional<QString> QuorvelFile::addingReminder(const Reminder &reminder, const QString &text)
{
    QString key;
    std::optional<QString> added = projectfile::addingReminder(reminder, text, &key);
    if (!added || !remindersReadBack(text, *added, std::nullopt, key))
        return std::nullopt;
    return added;
}

std::optional<QString> projectfile::removingReminder(const QString &key, const QString &text)
{
    QStringList lines = splitAtLineFeeds(text);
    const std::optional<QList<QuorvelFile::ReminderOutline::Entry>> matches =
        matchingEntries(QuorvelFile::ReminderOutline(lines), key);
    if (!matches || matches->isEmpty())
        return std::nullopt;
    QList<qsizetype> indexes;
    // Every copy goes, since a single one left behind would keep the key in the file and fail the
    // check in the member function.
    for (const QuorvelFile::ReminderOutline::Entry &entry : *matches)
        indexes.append(entry.index);
    removeLines(lines, indexes);
    return lines.join(u'\n');
}

std::optional<QString> QuorvelFile::removingReminder(const QString &key, const QString &text)
{
    std::optional<QString> removed = projectfile::removingReminder(key, text);
    if (!removed || !remindersReadBack(text, *removed, key, std::nullopt))
        return std::nullopt;
    return removed;
}

std::optional<QString> projectfile::reschedulingReminder(const QString &key, const QDateTime &date,
                                                         const QString &text, QString *movedKey)
{
    QStringList lines = splitAtLineFeeds(text);
    const QuorvelFile::ReminderOutline outline(lines);
    const std::optional<QList<QuorvelFile::ReminderOutline::Entry>> matches = matchingEntries(outline, key);
    if (!matches || matches->isEmpty())
        return std::nullopt;
    const Reminder &first = matches->first().reminder;
    const Reminder moved(date, first.text, first.toClaude);
    // The new time may give the key of a reminder already in the file. An unchanged key is
    // excluded, or the entry would match itself and be deleted.
    const bool mergesIntoAnother =
        moved.key != key
        && std::any_of(outline.entries.begin(), outline.entries.end(),
                       [&](const QuorvelFile::ReminderOutline::Entry &entry) {
                           return entry.reminder.key == moved.key;
                       });
    QList<qsizetype> removed;
    for (qsizetype match = mergesIntoAnother ? 0 : 1; match < matches->size(); ++match)
        removed.append((*matches)[match].index);
    if (!mergesIntoAnother) {
        // The rewrite comes before removeLines, while the indexes still fit the list.
        const qsizetype index = matches->first().index;
        lines[index] = QuorvelFile::line(lines[index], date);
        // A date the line cannot hold (a year of five digits) is no move.
        const std::optional<Reminder> readBack = QuorvelFile::reminder(trimmedWithLineBreaks(lines[index]));
        if (!readBack || readBack->key != moved.key)
            return std::nullopt;
    }
    removeLines(lines, removed);
    if (movedKey)
        *movedKey = moved.key;
    return lines.join(u'\n');
}

std::optional<QString> QuorvelFile::reschedulingReminder(const QString &key,
                                                         const QDateTime &date,
                                                         const QString &text)
{
    QString movedKey;
    std::optional<QString> moved = projectfile::reschedulingReminder(key, date, text, &movedKey);
    // The check holds for a merge too: the moved key is then already among the expected ones, and
    // duplicates are dropped.
    if (!moved || !remindersReadBack(text, *moved, key, movedKey))
        return std::nullopt;
    return moved;
}

// Steps over the bullet, an open checkbox, the day and the time, then replaces only the last two.
// In "- [ ] 2026-05-04 9:30 Call" the day starts at 6 and the time ends before 21, so "- [ ] " and
// " Call" stay.
QString QuorvelFile::line(const QString &line, const QDateTime &date)
{
    qsizetype position = 0;
    const auto skipWhiteSpace = [&] {
        while (position < line.size() && isTrimSpace(line[position].unicode()))
            ++position;
    };
    // Everything the reader trims before the bullet, line breaks included.
    while (position < line.size() && isTrimSpaceOrLineBreak(line[position].unicode()))
        ++position;
    // Clamped so that a line with fewer than two characters left cannot push the position past its
    // end.
    position = std::min(position + 2, line.size()); // the bullet and its space
    skipWhiteSpace();
    if (QStringView(line).mid(position).startsWith(u"[ ]")) {
        position += 3;
        skipWhiteSpace();
    }
    const qsizetype dayStart = position;
    while (position < line.size() && line[position] != u' ')
        ++position;
    while (position < line.size() && line[position] == u' ')
        ++position;
    // Stops at a carriage return as well, so a line that ends right after the time keeps its line
    // ending.
    while (position < line.size() && line[position] != u' ' && line[position] != u'\r')
        ++position;
    return line.left(dayStart) + Reminder::stamp(date) + line.mid(position);
}

} // namespace quorvel
