// The task edits of QuorvelFile.
#include "QuorvelShared/ProjectFile/QuorvelFile.h"

#include "QuorvelShared/Foundation/TextRules.h"
#include "QuorvelShared/Markdown/PlainText.h"
#include "QuorvelShared/ProjectFile/ProjectFileEdits.h"
#include "QuorvelShared/ProjectFile/ProjectFileText.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace quorvel {

using namespace projectfile;

// Walks the body once and records line numbers, so an outline fits only the lines it was built
// from: after a line is taken out or put in, a new one is needed. `section` carries the current
// heading from the first callback to the second.
QuorvelFile::Outline::Outline(const QStringList &lines)
{
    const SplitText split(lines);
    std::optional<Section> section;
    bool markerFound = false;
    unclosedFence = walkBody(
        split.pieces(),
        [&](qsizetype piece, const QString &line) {
            // A heading that names no known section clears `section`, so the items below it are
            // left out until the next known heading.
            section = sectionFromRawValue(headingName(line));
            if (!section)
                return;
            if (!markerFound) {
                marker = headingMarker(line);
                markerFound = true;
            }
            // Only a heading alone on its line is a place to insert after.
            if (split.isAlone(piece))
                headings.try_emplace(*section, split.lineOf(piece));
        },
        [&](qsizetype piece, const QString &line) {
            if (!section)
                return;
            if (const std::optional<Item> found = item(line, piece))
                items.append({split.lineOf(piece), *section, found->text, split.isAlone(piece)});
        });
}

namespace {

// The box comes with its trailing space, ready to stand before the text. Blocked items get none:
// they are plain bullets, and moving checks for exactly that.
QString checkbox(QuorvelFile::Section section)
{
    switch (section) {
    case QuorvelFile::Section::now:
    case QuorvelFile::Section::next: return QStringLiteral("[ ] ");
    case QuorvelFile::Section::blocked: return QString();
    case QuorvelFile::Section::done: return QStringLiteral("[x] ");
    }
    return QString();
}

QString title(QuorvelFile::Section section)
{
    QString name = QuorvelFile::rawValue(section);
    name[0] = name[0].toUpper();
    return name;
}

// How the reader takes a line that an edit writes.
std::optional<QuorvelFile::Item> readAlone(const QString &line)
{
    return QuorvelFile::item(trimmedWithLineBreaks(line), 0);
}

// True when `longer` is `shorter` with `inserted` put in at one place.
bool isOneInsertion(const QList<QuorvelFile::Item> &longer, const QList<QuorvelFile::Item> &shorter,
                    const QuorvelFile::Item &inserted)
{
    if (longer.size() != shorter.size() + 1)
        return false;
    // `at` can reach shorter.size() but not pass it, and `longer` has one item more, so longer[at]
    // exists. With [a, b] and [a, x, b] it stops at 1, where x must stand, and b is then compared
    // one place further on.
    qsizetype at = 0;
    while (at < shorter.size() && longer[at] == shorter[at])
        ++at;
    if (!(longer[at] == inserted))
        return false;
    for (; at < shorter.size(); ++at) {
        if (!(longer[at + 1] == shorter[at]))
            return false;
    }
    return true;
}

// How often a new text is made plain again before it is given up.
constexpr int maxTaskCleaningRounds = 3;

// A text that starts with a character joining what stands before it (a combining mark, a
// joiner, a variation selector) would merge with the space after the bullet.
bool startsWithJoiningCharacter(const QString &text)
{
    // Position 1 lies between the space and the text; if no grapheme boundary is there, the first
    // character has joined the space.
    const QString spaced = u' ' + text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, spaced);
    finder.setPosition(1);
    return !finder.isAtBoundary();
}

} // namespace

// Keeps the indentation, bullet and carriage return and changes only what lies between: "  * [ ]
// Fix it\r" for done becomes "  * [x] Fix it\r". A blank line gets the bullet "-".
QString QuorvelFile::rewritten(const QString &line, Section section)
{
    QString body = line;
    const bool carriageReturn = body.endsWith(u'\r');
    if (carriageReturn)
        body.chop(1);
    // The indentation is everything the reader trims before the bullet.
    qsizetype indentation = 0;
    while (indentation < body.size() && isTrimSpaceOrLineBreak(body[indentation].unicode()))
        ++indentation;
    QString bullet = QStringLiteral("-");
    QString rest;
    if (indentation < body.size()) {
        // A bullet stored as a surrogate pair takes two code units; cutting it in half would leave
        // a broken character.
        const qsizetype bulletLength =
            body[indentation].isHighSurrogate() && indentation + 1 < body.size() ? 2 : 1;
        bullet = body.mid(indentation, bulletLength);
        rest = trimmed(body.mid(indentation + bulletLength + 1));
    }
    // Each box is tried once in this order, so "[ ] [x] a" loses both boxes and "[x] [ ] a" only
    // the first. moving reads the new line back and gives up if the text has changed.
    for (const QStringView box : {u"[ ]", u"[x]", u"[X]"}) {
        if (rest.startsWith(box))
            rest = trimmed(rest.mid(3));
    }
    return body.left(indentation) + bullet + u' ' + checkbox(section) + rest
        + (carriageReturn ? QStringLiteral("\r") : QString());
}

// `before` names the task to stand in front of. When it is absent, not found among the target
// items, or the moved task itself, the task goes after the last of those items.
std::optional<QString> projectfile::moving(const QString &task, QuorvelFile::Section from,
                                           QuorvelFile::Section to,
                                           const std::optional<QString> &before, const QString &text)
{
    using Entry = QuorvelFile::Outline::Entry;
    QStringList lines = splitAtLineFeeds(text);
    const QuorvelFile::Outline outline(lines);
    // The first entry with this text decides: if it shares its line the move is refused, even when
    // a later duplicate stands alone.
    const auto found = std::find_if(outline.items.begin(), outline.items.end(), [&](const Entry &entry) {
        return entry.section == from && entry.text == task;
    });
    // A task that shares its line with other text cannot be moved alone.
    if (found == outline.items.end() || !found->isAlone)
        return std::nullopt;
    // Taking the line out moves the lines below it up by one, so the first outline no longer fits.
    // It is built again before a place is looked up, which also keeps a move within one section
    // right.
    const QString removed = lines.takeAt(found->index);
    const QString moved = QuorvelFile::rewritten(removed, to);
    // A task whose text begins like a checkbox ("[x] a") reads differently once its box
    // changes; it cannot be moved without changing its text.
    const std::optional<QuorvelFile::Item> readBack = readAlone(moved);
    // For "- [ ] [x] a" moved to done the new line is "- [x] a", which reads as "a" instead of
    // "[x] a", so the move is refused.
    if (!readBack || readBack->text != task || readBack->isCheckbox != (to != QuorvelFile::Section::blocked)
        || readBack->isDone != (to == QuorvelFile::Section::done))
        return std::nullopt;

    const QuorvelFile::Outline remaining(lines);
    // Only a line that holds nothing but its item is a place to insert before or after.
    QList<Entry> targets;
    for (const Entry &entry : remaining.items) {
        if (entry.section == to && entry.isAlone)
            targets.append(entry);
    }
    const auto beforeEntry =
        before && *before != task
            ? std::find_if(targets.begin(), targets.end(),
                           [&](const Entry &entry) { return entry.text == *before; })
            : targets.end();
    // The places are tried in turn: before the named task, after the last target, below the first
    // heading of the section that is alone on its line, and at last in a new section.
    if (beforeEntry != targets.end()) {
        lines.insert(beforeEntry->index, moved);
    } else if (!targets.isEmpty()) {
        lines.insert(targets.last().index + 1, moved);
    } else if (remaining.headings.count(to)) {
        lines.insert(remaining.headings.at(to) + 1, moved);
    } else {
        const QString ending = removed.endsWith(u'\r') ? QStringLiteral("\r") : QString();
        appendSection(lines, remaining.unclosedFence, remaining.marker, title(to), moved, ending);
    }
    return lines.join(u'\n');
}

// Takes the task out of the old reading, demands exactly one new item in the target list, then
// levels that list so the final comparison covers the rest. Moving a from [a, b] to [c] expects
// [b] and accepts [a, c] or [c, a]: the position isn't checked.
bool projectfile::moveReadsBack(const QString &before, const QString &after, const QString &task,
                                QuorvelFile::Section from, QuorvelFile::Section to)
{
    QuorvelFile expected = readWithoutBounds(before);
    // A reference into `expected`, so the erase also counts when `from` and `to` are the same
    // section.
    QList<QuorvelFile::Item> &source = expected.items(from);
    const auto found = std::find_if(source.begin(), source.end(),
                                    [&](const QuorvelFile::Item &item) { return item.text == task; });
    if (found == source.end())
        return false;
    source.erase(found);
    QuorvelFile result = readWithoutBounds(after);
    const QuorvelFile::Item moved{task, to != QuorvelFile::Section::blocked,
                                  to == QuorvelFile::Section::done, 0};
    if (!isOneInsertion(result.items(to), expected.items(to), moved))
        return false;
    result.items(to) = expected.items(to);
    return result == expected;
}

// Returns only a text that moveReadsBack accepts; otherwise the caller gets nothing and the old
// text stands.
std::optional<QString> QuorvelFile::moving(const QString &task, Section from, Section to,
                                           const std::optional<QString> &before,
                                           const QString &text)
{
    std::optional<QString> moved = projectfile::moving(task, from, to, before, text);
    if (!moved || !moveReadsBack(text, *moved, task, from, to))
        return std::nullopt;
    return moved;
}

std::optional<QString> projectfile::adding(const QString &task, QuorvelFile::Section section,
                                           const QString &text)
{
    // The new task must make one line.
    if (hasLineBreak(task))
        return std::nullopt;
    QStringList lines = splitAtLineFeeds(text);
    const QString ending = lineEnding(lines);
    // A box typed with the task is replaced by the section's own: "[x] a" added to next gives "- [
    // ] a".
    const QString entry = QuorvelFile::rewritten(u"- "_qs + task + ending, section);
    // The task as the board will show it: a text that is nothing once plain adds nothing,
    // and one that reads like an open task is not added twice.
    const std::optional<QuorvelFile::Item> added = readAlone(entry);
    if (!added)
        return std::nullopt;
    // The comparison covers all three lists, whichever section is asked for, so a task already
    // blocked isn't added to next.
    const QuorvelFile file = readWithoutBounds(text);
    for (const QList<QuorvelFile::Item> &open : {file.ongoing(), file.upcoming(), file.openBlockers()}) {
        for (const QuorvelFile::Item &item : open) {
            if (item.text == added->text)
                return std::nullopt;
        }
    }

    const QuorvelFile::Outline outline(lines);
    // The loop runs on without a break, so the last item alone on its line wins and the new task
    // goes below it.
    std::optional<qsizetype> lastEntry;
    for (const QuorvelFile::Outline::Entry &candidate : outline.items) {
        if (candidate.section == section && candidate.isAlone)
            lastEntry = candidate.index;
    }
    if (lastEntry)
        lines.insert(*lastEntry + 1, entry);
    else if (outline.headings.count(section))
        lines.insert(outline.headings.at(section) + 1, entry);
    else
        appendSection(lines, outline.unclosedFence, outline.marker, title(section), entry, ending);
    return lines.join(u'\n');
}

bool projectfile::additionReadsBack(const QString &before, const QString &after, const QString &task,
                                    QuorvelFile::Section section)
{
    const std::optional<QuorvelFile::Item> added = readAlone(QuorvelFile::rewritten(u"- "_qs + task, section));
    if (!added)
        return false;
    const QuorvelFile expected = readWithoutBounds(before);
    QuorvelFile result = readWithoutBounds(after);
    if (!isOneInsertion(result.items(section), expected.items(section), *added))
        return false;
    // With the one allowed difference undone, the two readings must compare equal.
    result.items(section) = expected.items(section);
    return result == expected;
}

std::optional<QString> QuorvelFile::adding(const QString &task, Section section,
                                           const QString &text)
{
    std::optional<QString> added = projectfile::adding(task, section, text);
    if (!added || !additionReadsBack(text, *added, task, section))
        return std::nullopt;
    return added;
}

QString QuorvelFile::adding(const QList<NewTask> &tasks, const QString &text)
{
    QString result = text;
    for (const NewTask &task : tasks) {
        // Each task is added to the text as left by the ones before, so a repeat within the list
        // is refused like an existing one. A refused task is skipped and the others are still
        // tried.
        if (std::optional<QString> added = adding(task.text, task.section, result))
            result = std::move(*added);
    }
    return result;
}

std::optional<QString> QuorvelFile::newTaskText(const QString &text)
{
    // Made plain until it stays the same, so that the line written for it reads back with
    // this text, and the board compares texts as it shows them.
    QString cleaned = trimmed(text);
    bool stable = false;
    // A round must change nothing for the text to count as stable, so with three rounds at most
    // two may change it.
    for (int round = 0; round < maxTaskCleaningRounds && !stable; ++round) {
        const QString next = trimmed(PlainText::fromMarkdown(cleaned));
        stable = next == cleaned;
        cleaned = next;
    }
    // Counts characters as the user sees them, not code units. A text that is too long is refused
    // here, while tasksToCopy shortens it.
    const qsizetype length = graphemeCount(cleaned);
    if (!stable || length < 1 || length > maxItemLength || !RunCommand::isPlainText(cleaned)
        || startsWithJoiningCharacter(cleaned))
        return std::nullopt;
    return cleaned;
}

QList<QuorvelFile::NewTask> QuorvelFile::tasksToCopy(const QuorvelFile &file,
                                                     const QString &prefix)
{
    const QString lead = trimmed(prefix);
    QList<NewTask> tasks;
    const std::pair<Section, QList<Item>> groups[] = {{Section::now, file.ongoing()},
                                                      {Section::next, file.upcoming()},
                                                      {Section::blocked, file.openBlockers()}};
    for (const auto &[section, items] : groups) {
        for (const Item &item : items) {
            const QString full = lead.isEmpty() ? item.text : lead + QStringLiteral(": ") + item.text;
            // The prefix counts towards the limit: "App" and "Fix it" give "App: Fix it", and that
            // whole text is what gets shortened.
            const QString text = trimmed(shortenedWithEllipsis(full, maxItemLength));
            const qsizetype length = graphemeCount(text);
            // An item that still fails is left out without stopping the others.
            if (length >= 1 && length <= maxItemLength && RunCommand::isPlainText(text))
                tasks.append({text, section});
        }
    }
    return tasks;
}

} // namespace quorvel
