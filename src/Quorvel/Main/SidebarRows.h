#pragma once

#include "Quorvel/App/AppStateTypes.h"
#include "Quorvel/Main/ProjectRow.h"
#include "QuorvelShared/Agents/CodingAgent.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// What the sidebar shows, worked out as plain values from the library and the state: its
// rows in order, the status filter's look, the context menu of a project row and the
// restore question. Pure; the sidebar's widgets show these values.
namespace quorvel {

struct SidebarRow {
    enum class Kind {
        // Today, Board or Ideas: a symbol and a title; Ideas has a count badge.
        page,
        // "Projects" (with the status filter at its trailing edge) or "Planning".
        header,
        // "No projects yet" or "No matching projects"; never selected.
        emptyLine,
        // "New Project": adds a project folder; never selected.
        addProject,
        project,
    };
    Kind kind = Kind::page;
    // What the row selects; none for rows that cannot be selected.
    std::optional<SidebarItem> item;
    QString text;
    QString symbol;
    // A count shown at the trailing edge; 0 shows none.
    int badge = 0;
    // For project rows.
    ProjectRowModel project;

    friend bool operator==(const SidebarRow &, const SidebarRow &) = default;
};

struct SidebarInput {
    // The library's projects and the ones the search and filter keep, both in library order.
    QList<Project> projects;
    QList<Project> visibleProjects;
    qsizetype inboxIdeas = 0;
    std::function<FolderAvailability(const QUuid &folderID)> availability;
    std::function<std::optional<ProjectInsights>(const Project &)> insights;
};

// Today and Board while the library has projects; the Projects section (its empty line,
// the add row, a row per visible project); the Planning section with Ideas.
QList<SidebarRow> sidebarRows(const SidebarInput &input);
// Ideas' badge: the inbox ideas plus the projects whose status is idea.
int ideasCount(const QList<Project> &projects, qsizetype inboxIdeas);

// The status filter button's symbol and tooltip.
QString statusFilterSymbol(const std::optional<ProjectStatus> &filter);
QString statusFilterToolTip(const std::optional<ProjectStatus> &filter);

// "Start Claude" or "Start Codex".
QString startAgentTitle(CodingAgent agent);

// The context menu of a project row, in order.
struct SidebarMenuEntry {
    enum class Kind { start, openInFileManager, openInTerminal, openInT3Code, openOnGitHub, divider, addFolder, remove };
    Kind kind;
    QString title;
    friend bool operator==(const SidebarMenuEntry &, const SidebarMenuEntry &) = default;
};
QList<SidebarMenuEntry> sidebarMenuEntries(const Project &project, CodingAgent agent, const QString &terminalName,
                                           bool t3CodeInstalled);

// The question before a backup replaces the library. The words do not follow the numbers
// ("1 projects").
QString restoreMessage(const QString &backupFileName, qsizetype backupProjects, qsizetype backupIdeas,
                       qsizetype currentProjects, qsizetype currentIdeas);

} // namespace quorvel
