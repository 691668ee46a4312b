// The documents at the top of a project folder: README, QUORVEL.md and todo files.

#include "QuorvelCore/Analysis/ProjectScanner.h"

#include "QuorvelCore/Detection/ProjectFileCandidates.h"
#include "QuorvelCore/ProjectFile/QuorvelFileOnDisk.h"
#include "QuorvelShared/Foundation/TextRules.h"
#include "QuorvelShared/Markdown/PlainText.h"

#include <algorithm>
#include <initializer_list>

namespace quorvel {

namespace {

constexpr qsizetype maxDescriptionLength = 300;
constexpr qsizetype maxOpenItemLength = 200;
constexpr qsizetype maxSourceLength = 80;

// The entry of the first candidate that some entry matches by its lower-cased name (the
// first such entry of the listing), or nothing. Later candidates are never a fallback.
std::optional<QString> findDocument(const QStringList &entries, std::initializer_list<QLatin1StringView> candidates)
{
    for (QLatin1StringView candidate : candidates) {
        for (const QString &entry : entries) {
            if (entry.size() == candidate.size() && entry.toLower() == candidate)
                return entry;
        }
    }
    return std::nullopt;
}

QString childPath(const QString &folder, const QString &name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// Calls `visit(number, line)` with every line outside fenced code blocks (numbered from 1,
// trimmed of blanks; the fence lines themselves left out) until it returns false. Lines end
// at the seven line breaks, CRLF counted once.
template<typename Visit> void forEachLineOutsideFences(const QString &text, Visit visit)
{
    bool inFence = false;
    qint64 number = 0;
    for (const QString &rawLine : splitAtLineBreaks(normalizedLineEndings(text))) {
        ++number;
        const QString line = trimmed(rawLine);
        if (line.startsWith(QLatin1String("```"))) {
            inFence = !inFence;
            continue;
        }
        if (!inFence && !visit(number, line))
            return;
    }
}

} // namespace

std::optional<QString> ProjectScanner::description(const QString &readme)
{
    static constexpr std::array<QLatin1StringView, 10> neverProse {QLatin1StringView("#"), QLatin1StringView("[!["),
        QLatin1StringView("!["), QLatin1StringView("<"), QLatin1StringView("|"), QLatin1StringView("---"),
        QLatin1StringView("==="), QLatin1StringView("- "), QLatin1StringView("* "), QLatin1StringView(">")};
    QStringList paragraph;
    forEachLineOutsideFences(readme, [&](qint64, const QString &line) {
        const bool isProse = !line.isEmpty()
            && std::none_of(
                neverProse.begin(), neverProse.end(), [&](QLatin1StringView p) { return line.startsWith(p); });
        if (isProse)
            paragraph.append(line);
        // The paragraph ends at the first line that is not prose.
        return isProse || paragraph.isEmpty();
    });
    const QString plain = PlainText::fromMarkdown(paragraph.join(u' '));
    if (plain.isEmpty())
        return std::nullopt;
    if (graphemePrefix(plain, maxDescriptionLength).size() == plain.size())
        return plain;
    return graphemePrefix(plain, maxDescriptionLength - 3) + QChar(0x2026);
}

QList<ProjectInsights::OpenItem> ProjectScanner::openItems(
    const QString &text, const QString &file, const QString &label)
{
    static constexpr std::array<QLatin1StringView, 3> markers {
        QLatin1StringView("- [ ]"), QLatin1StringView("* [ ]"), QLatin1StringView("+ [ ]")};
    QList<ProjectInsights::OpenItem> items;
    QString heading;
    forEachLineOutsideFences(text, [&](qint64 lineNumber, const QString &line) {
        if (line.startsWith(u'#')) {
            qsizetype marks = 0;
            while (marks < line.size() && line[marks] == u'#')
                ++marks;
            // An empty heading hides the one before it.
            heading = PlainText::fromMarkdown(trimmed(line.sliced(marks)));
            return true;
        }
        if (std::none_of(
                markers.begin(), markers.end(), [&](QLatin1StringView marker) { return line.startsWith(marker); }))
            return true;
        const QString itemText = PlainText::fromMarkdown(line.sliced(5));
        if (itemText.isEmpty())
            return true;
        QStringList where;
        if (!label.isEmpty())
            where.append(label);
        if (!heading.isEmpty())
            where.append(heading);
        items.append({graphemePrefix(itemText, maxOpenItemLength),
            graphemePrefix(where.join(QStringLiteral(" \u203A ")), maxSourceLength), file, lineNumber});
        return true;
    });
    return items;
}

void ProjectScanner::readDocuments(const QString &folder, ProjectInsights &into)
{
    const QStringList entries = ProjectFileCandidates::sortedEntryNames(folder);
    QList<ProjectInsights::OpenItem> items;

    if (const auto readme = findDocument(entries,
            {QLatin1StringView("readme.md"), QLatin1StringView("readme.markdown"), QLatin1StringView("readme.txt"),
                QLatin1StringView("readme")})) {
        if (auto text = readText(childPath(folder, *readme))) {
            into.description = description(*text);
            items += openItems(*text, *readme, QStringLiteral("README"));
            into.readme = std::move(*text);
        }
    }

    // The file that the project-file edits write, so that the scan shows what they wrote.
    into.file = QuorvelFileOnDisk::read(folder);

    for (QLatin1StringView candidate :
        {QLatin1StringView("todo.md"), QLatin1StringView("todo.txt"), QLatin1StringView("todo"),
            QLatin1StringView("roadmap.md"), QLatin1StringView("tasks.md"), QLatin1StringView("plan.md")}) {
        if (items.size() >= maxOpenItems)
            break;
        const auto name = findDocument(entries, {candidate});
        if (!name)
            continue;
        if (const auto text = readText(childPath(folder, *name)))
            items += openItems(*text, *name, *name);
    }

    if (items.size() > maxOpenItems)
        items.resize(maxOpenItems);
    into.openItems += items;
}

} // namespace quorvel
