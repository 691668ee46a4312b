// The task edits of QuorvelFile.
#include "QuorvelShared/ProjectFile/QuorvelFile.h"

#include "QuorvelShared/Foundation/TextRules.h"
#include "QuorvelShared/ProjectFile/ProjectFileText.h"

#include <algorithm>

namespace quorvel {

using namespace projectfile;

QuorvelFile::Outline::Outline(const QStringList &lines)
{
    bool inFence = false;
    std::optional<Section> section;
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
            section = sectionFromRawValue(headingName(line));
            if (section && !headings.count(*section))
                headings[*section] = index;
            continue;
        }
        if (!section)
            continue;
        if (const std::optional<Item> found = item(line, index))
            items.append({index, *section, found->text});
    }
}

namespace {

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

// Appends a new section holding `entry` at the end, at the level of the file's first
// task heading.
void appendTaskSection(QStringList &lines, const QuorvelFile::Outline &outline,
                       QuorvelFile::Section section, const QString &entry, const QString &ending)
{
    QString marker = QStringLiteral("##");
    if (!outline.headings.empty()) {
        const auto first = std::min_element(
            outline.headings.begin(), outline.headings.end(),
            [](const auto &a, const auto &b) { return a.second < b.second; });
        marker = headingMarker(lines[first->second]);
    }
    appendSection(lines, outline.unclosedFence, marker, title(section), entry, ending);
}

} // namespace

QString QuorvelFile::rewritten(const QString &line, Section section)
{
    QString body = line;
    const bool carriageReturn = body.endsWith(u'\r');
    if (carriageReturn)
        body.chop(1);
    qsizetype indentation = 0;
    while (indentation < body.size() && (body[indentation] == u' ' || body[indentation] == u'\t'))
        ++indentation;
    QString bullet = QStringLiteral("-");
    QString rest;
    if (indentation < body.size()) {
        const qsizetype bulletLength =
            body[indentation].isHighSurrogate() && indentation + 1 < body.size() ? 2 : 1;
        bullet = body.mid(indentation, bulletLength);
        rest = trimmed(body.mid(indentation + bulletLength + 1));
    }
    for (const QStringView box : {u"[ ]", u"[x]", u"[X]"}) {
        if (rest.startsWith(box))
            rest = trimmed(rest.mid(3));
    }
    return body.left(indentation) + bullet + u' ' + checkbox(section) + rest
        + (carriageReturn ? QStringLiteral("\r") : QString());
}

std::optional<QString> QuorvelFile::moving(const QString &task, Section from, Section to,
                                           const std::optional<QString> &before,
                                           const QString &text)
{
    QStringList lines = splitAtLineFeeds(text);
    const Outline outline(lines);
    const auto found = std::find_if(outline.items.begin(), outline.items.end(),
                                    [&](const Outline::Entry &entry) {
                                        return entry.section == from && entry.text == task;
                                    });
    if (found == outline.items.end())
        return std::nullopt;
    const QString removed = lines.takeAt(found->index);
    const QString moved = rewritten(removed, to);

    const Outline remaining(lines);
    QList<Outline::Entry> targets;
    for (const Outline::Entry &entry : remaining.items) {
        if (entry.section == to)
            targets.append(entry);
    }
    const auto beforeEntry =
        before && *before != task
            ? std::find_if(targets.begin(), targets.end(),
                           [&](const Outline::Entry &entry) { return entry.text == *before; })
            : targets.end();
    if (beforeEntry != targets.end()) {
        lines.insert(beforeEntry->index, moved);
    } else if (!targets.isEmpty()) {
        lines.insert(targets.last().index + 1, moved);
    } else if (remaining.headings.count(to)) {
        lines.insert(remaining.headings.at(to) + 1, moved);
    } else {
        const QString ending = removed.endsWith(u'\r') ? QStringLiteral("\r") : QString();
        appendTaskSection(lines, remaining, to, moved, ending);
    }
    return lines.join(u'\n');
}

std::optional<QString> QuorvelFile::adding(const QString &task, Section section,
                                           const QString &text)
{
    QStringList lines = splitAtLineFeeds(text);
    const Outline outline(lines);
    const QuorvelFile file = parse(text);
    for (const QList<Item> &open : {file.ongoing(), file.upcoming(), file.openBlockers()}) {
        for (const Item &item : open) {
            if (item.text == task)
                return std::nullopt;
        }
    }
    const QString ending = lines[0].endsWith(u'\r') ? QStringLiteral("\r") : QString();
    const QString entry = rewritten(u"- "_qs + task + ending, section);

    std::optional<qsizetype> lastEntry;
    for (const Outline::Entry &candidate : outline.items) {
        if (candidate.section == section)
            lastEntry = candidate.index;
    }
    if (lastEntry)
        lines.insert(*lastEntry + 1, entry);
    else if (outline.headings.count(section))
        lines.insert(outline.headings.at(section) + 1, entry);
    else
        appendTaskSection(lines, outline, section, entry, ending);
    return lines.join(u'\n');
}

QString QuorvelFile::adding(const QList<NewTask> &tasks, const QString &text)
{
    QString result = text;
    for (const NewTask &task : tasks) {
        if (std::optional<QString> added = adding(task.text, task.section, result))
            result = std::move(*added);
    }
    return result;
}

std::optional<QString> QuorvelFile::newTaskText(const QString &text)
{
    const QString cleaned = trimmed(text);
    const qsizetype length = graphemeCount(cleaned);
    if (length < 1 || length > maxItemLength || !RunCommand::isPlainText(cleaned))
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
            const QString text = trimmed(shortenedWithEllipsis(full, maxItemLength));
            const qsizetype length = graphemeCount(text);
            if (length >= 1 && length <= maxItemLength && RunCommand::isPlainText(text))
                tasks.append({text, section});
        }
    }
    return tasks;
}

} // namespace quorvel
