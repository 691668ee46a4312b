// The reminder edits of QuorvelFile.
#include "QuorvelShared/ProjectFile/QuorvelFile.h"

#include "QuorvelShared/Foundation/TextRules.h"
#include "QuorvelShared/Foundation/LocalTime.h"
#include "QuorvelShared/ProjectFile/ProjectFileText.h"

#include <QTimeZone>

#include <algorithm>

namespace quorvel {

using namespace projectfile;

QuorvelFile::ReminderOutline::ReminderOutline(const QStringList &lines)
{
    bool inFence = false;
    bool inReminders = false;
    const QTimeZone zone = userTimeZone();
    for (qsizetype index = editBodyStart(lines); index < lines.size(); ++index) {
        const QString line = trimmedWithLineBreaks(lines[index]);
        if (const std::optional<QString> fence = fenceRun(line)) {
            inFence = !inFence;
            unclosedFence = inFence ? fence : std::nullopt;
            continue;
        }
        if (inFence)
            continue;
        if (line.startsWith(u'#')) {
            const QString name = headingName(line);
            inReminders = name == u"reminders";
            if (inReminders && !heading)
                heading = index;
            if (sectionFromRawValue(name) && !firstTaskHeading)
                firstTaskHeading = index;
            continue;
        }
        if (!inReminders || line.isEmpty())
            continue;
        lastLine = index;
        if (std::optional<Reminder> found = reminder(line, zone))
            entries.append({index, std::move(*found)});
    }
}

namespace {

// How often a reminder's text is cleaned again before it is given up.
constexpr int maxCleaningRounds = 3;

// The reminder whose line "- <key>" reads back with the same key: the reminder itself,
// or one with its text cleaned again when Markdown in the text would change on reading.
std::optional<Reminder> readableReminder(Reminder reminder)
{
    for (int round = 0; round < maxCleaningRounds; ++round) {
        const std::optional<Reminder> readBack = QuorvelFile::reminder(u"- "_qs + reminder.key);
        if (readBack && readBack->key == reminder.key)
            return reminder;
        const std::optional<QString> text = Reminder::newText(reminder.text);
        if (!text)
            return std::nullopt;
        reminder = Reminder(reminder.date, *text, reminder.toClaude);
    }
    return std::nullopt;
}

void removeLines(QStringList &lines, QList<qsizetype> indexes)
{
    std::sort(indexes.begin(), indexes.end(), std::greater<>());
    for (const qsizetype index : indexes)
        lines.removeAt(index);
}

} // namespace

std::optional<QString> QuorvelFile::addingReminder(const Reminder &reminder, const QString &text)
{
    const std::optional<Reminder> written = readableReminder(reminder);
    if (!written)
        return std::nullopt;
    QStringList lines = splitAtLineFeeds(text);
    const ReminderOutline outline(lines);
    for (const ReminderOutline::Entry &entry : outline.entries) {
        if (entry.reminder.key == written->key)
            return std::nullopt;
    }
    const QString ending = lines[0].endsWith(u'\r') ? QStringLiteral("\r") : QString();
    const QString entry = u"- "_qs + written->key + ending;
    if (outline.lastLine) {
        lines.insert(*outline.lastLine + 1, entry);
    } else if (outline.heading) {
        lines.insert(*outline.heading + 1, entry);
    } else if (outline.firstTaskHeading) {
        const qsizetype at = *outline.firstTaskHeading;
        const QString marker = headingMarker(lines[at]);
        lines.insert(at, ending);
        lines.insert(at, entry);
        lines.insert(at, marker + QStringLiteral(" Reminders") + ending);
    } else {
        appendSection(lines, outline.unclosedFence, QStringLiteral("##"),
                      QStringLiteral("Reminders"), entry, ending);
    }
    return lines.join(u'\n');
}

std::optional<QString> QuorvelFile::removingReminder(const QString &key, const QString &text)
{
    QStringList lines = splitAtLineFeeds(text);
    const ReminderOutline outline(lines);
    QList<qsizetype> matches;
    for (const ReminderOutline::Entry &entry : outline.entries) {
        if (entry.reminder.key == key)
            matches.append(entry.index);
    }
    if (matches.isEmpty())
        return std::nullopt;
    removeLines(lines, matches);
    return lines.join(u'\n');
}

std::optional<QString> QuorvelFile::reschedulingReminder(const QString &key,
                                                         const QDateTime &date,
                                                         const QString &text)
{
    QStringList lines = splitAtLineFeeds(text);
    const ReminderOutline outline(lines);
    QList<const ReminderOutline::Entry *> matches;
    for (const ReminderOutline::Entry &entry : outline.entries) {
        if (entry.reminder.key == key)
            matches.append(&entry);
    }
    if (matches.isEmpty())
        return std::nullopt;
    const Reminder &first = matches.first()->reminder;
    const Reminder moved(date, first.text, first.toClaude);
    const bool mergesIntoAnother =
        moved.key != key
        && std::any_of(outline.entries.begin(), outline.entries.end(),
                       [&](const ReminderOutline::Entry &entry) {
                           return entry.reminder.key == moved.key;
                       });
    QList<qsizetype> removed;
    for (qsizetype match = mergesIntoAnother ? 0 : 1; match < matches.size(); ++match)
        removed.append(matches[match]->index);
    if (!mergesIntoAnother)
        lines[matches.first()->index] = line(lines[matches.first()->index], date);
    removeLines(lines, removed);
    return lines.join(u'\n');
}

QString QuorvelFile::line(const QString &line, const QDateTime &date)
{
    qsizetype position = 0;
    const auto skipWhiteSpace = [&] {
        while (position < line.size() && isTrimSpace(line[position].unicode()))
            ++position;
    };
    skipWhiteSpace();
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
    while (position < line.size() && line[position] != u' ' && line[position] != u'\r')
        ++position;
    return line.left(dayStart) + Reminder::stamp(date) + line.mid(position);
}

} // namespace quorvel
