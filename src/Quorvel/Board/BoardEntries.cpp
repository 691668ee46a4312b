/*
 * Works out what the Board shows: which projects, in what order and tint, and which cards a
 * section gets. projects builds the ranked entries, visibleEntries narrows them to one project,
 * and cards flattens them for a section, entry by entry, so that a project's cards stay together
 * as BoardColumn::setCards expects. The column's rules for its count and colour depend on their
 * arguments alone.
 */
#include "Quorvel/Board/BoardEntries.h"

#include "Quorvel/Board/BoardColumn.h"
#include "Quorvel/Board/BoardView.h"

#include "QuorvelCore/Library/ProjectLibrary.h"

#include <algorithm>

namespace quorvel {

namespace {

// The place of a status in the Board's order; none for statuses the Board never shows.
std::optional<int> boardStatusRank(ProjectStatus status)
{
    switch (status) {
    case ProjectStatus::active: return 0;
    case ProjectStatus::planning: return 1;
    case ProjectStatus::paused: return 2;
    case ProjectStatus::idea: return 3;
    case ProjectStatus::shipped: return 4;
    case ProjectStatus::archived: return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

const std::array<NamedColor, 8> &BoardView::tints()
{
    static const std::array<NamedColor, 8> colors {NamedColor::blue,   NamedColor::purple, NamedColor::pink,
                                                   NamedColor::orange, NamedColor::teal,   NamedColor::green,
                                                   NamedColor::indigo, NamedColor::brown};
    return colors;
}

QList<BoardEntry> BoardView::projects(const ProjectLibrary &library, const QHash<QString, ProjectInsights> &byPath)
{
    struct Ranked {
        BoardEntry entry;
        bool high = false;
        int status = 0;
    };
    std::vector<Ranked> ranked;
    const QList<Project> &all = library.projects();
    for (qsizetype index = 0; index < all.size(); ++index) {
        const Project &project = all[index];
        const std::optional<int> status = boardStatusRank(project.status);
        // This tests whether a rank exists, not its value, so active with rank 0 passes and
        // archived is dropped.
        if (!status || !library.availability(project.id).isUsable())
            continue;
        const auto found = byPath.constFind(project.folderPath);
        // A project without insights for its folder path, or whose insights hold no file, has no
        // tasks to show and is left out.
        if (found == byPath.constEnd() || !found->file)
            continue;
        const bool high = found->file->priority == QuorvelFile::Priority::high;
        // The tint follows the project's place in the library, not its rank, so a changed priority
        // or status does not recolour its cards. It repeats after eight: index 9 gets the second
        // colour, purple.
        ranked.push_back({BoardEntry {project, *found->file, tints()[size_t(index % 8)]}, high, *status});
    }
    // High priority comes before status, so a paused project of high priority precedes an active
    // one without it. Being stable, the sort keeps library order among equals.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked &a, const Ranked &b) {
        if (a.high != b.high)
            return a.high;
        return a.status < b.status;
    });
    QList<BoardEntry> entries;
    entries.reserve(qsizetype(ranked.size()));
    for (Ranked &item : ranked)
        entries.append(std::move(item.entry));
    return entries;
}

QList<BoardCard> BoardView::cards(QuorvelFile::Section in, const QList<BoardEntry> &from)
{
    QList<BoardCard> result;
    for (const BoardEntry &entry : from) {
        const QList<QuorvelFile::Item> &items = entry.file.items(in);
        const auto add = [&](const QuorvelFile::Item &item) {
            result.append(BoardCard {entry.project, in, item, entry.tint});
        };
        // Done is read from the end of the file's list, so the last items come first and are the
        // ones that remain when the column shows only its first cards.
        if (in == QuorvelFile::Section::done)
            std::for_each(items.crbegin(), items.crend(), add);
        else
            std::for_each(items.cbegin(), items.cend(), add);
    }
    return result;
}

QList<BoardEntry> BoardView::visibleEntries(const QList<BoardEntry> &entries, const std::optional<QUuid> &projectFilter)
{
    if (!projectFilter)
        return entries;
    QList<BoardEntry> shown;
    for (const BoardEntry &entry : entries) {
        // Entries are copied with their tint, so a filtered project keeps its colour; an id that
        // matches none gives an empty list.
        if (entry.project.id == *projectFilter)
            shown.append(entry);
    }
    return shown;
}

qsizetype BoardColumn::shownCount(QuorvelFile::Section section, qsizetype cardCount, bool showsAll)
{
    if (section != QuorvelFile::Section::done || showsAll)
        return cardCount;
    // 30 cards give 12, and 5 give 5.
    return std::min<qsizetype>(cardCount, doneShownAtFirst);
}

NamedColor BoardColumn::sectionColor(QuorvelFile::Section section)
{
    switch (section) {
    case QuorvelFile::Section::now: return NamedColor::blue;
    case QuorvelFile::Section::next: return NamedColor::gray;
    case QuorvelFile::Section::blocked: return NamedColor::orange;
    case QuorvelFile::Section::done: return NamedColor::green;
    }
    return NamedColor::gray;
}

} // namespace quorvel
