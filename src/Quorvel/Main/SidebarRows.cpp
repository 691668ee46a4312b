/*
 * Decides what the sidebar and its menus contain, as plain values computed from the arguments
 * alone, without touching widgets or the state. `sidebarRows` lays out the whole list from top to
 * bottom, and its order is the order on screen; the other functions supply the count, symbols,
 * titles and messages that go with it.
 */
#include "Quorvel/Main/SidebarRows.h"

namespace quorvel {

QList<SidebarRow> sidebarRows(const SidebarInput &input)
{
    using Kind = SidebarRow::Kind;
    QList<SidebarRow> rows;
    // At most seven rows surround the projects: two pages, two headers, the empty line, the add
    // row and Ideas.
    rows.reserve(input.visibleProjects.size() + 8);
    if (!input.projects.isEmpty()) {
        rows.append({Kind::page, SidebarItem::today(), QStringLiteral("Today"), QStringLiteral("sun.max"), 0, {}});
        rows.append({Kind::page, SidebarItem::board(), QStringLiteral("Board"), QStringLiteral("rectangle.split.3x1"), 0, {}});
    }
    rows.append({Kind::header, std::nullopt, QStringLiteral("Projects"), {}, 0, {}});
    // The full list decides first: no projects at all reads "No projects yet", while three
    // projects all hidden by search or filter read "No matching projects".
    if (input.projects.isEmpty())
        rows.append({Kind::emptyLine, std::nullopt, QStringLiteral("No projects yet"), {}, 0, {}});
    else if (input.visibleProjects.isEmpty())
        rows.append({Kind::emptyLine, std::nullopt, QStringLiteral("No matching projects"), {}, 0, {}});
    rows.append({Kind::addProject, std::nullopt, QStringLiteral("New Project"), QStringLiteral("plus.circle"), 0, {}});
    for (const Project &project : input.visibleProjects) {
        SidebarRow row {Kind::project, SidebarItem::project(project.id), {}, {}, 0, {}};
        // Both lookups run once per visible project; hidden ones cost nothing.
        row.project = ProjectRowModel::make(project, input.availability(project.id), input.insights(project));
        row.text = row.project.name;
        rows.append(std::move(row));
    }
    rows.append({Kind::header, std::nullopt, QStringLiteral("Planning"), {}, 0, {}});
    // Counted over all projects, not the visible ones, so a search does not change the badge.
    rows.append({Kind::page, SidebarItem::ideas(), QStringLiteral("Ideas"), QStringLiteral("lightbulb"),
                 ideasCount(input.projects, input.inboxIdeas), {}});
    return rows;
}

int ideasCount(const QList<Project> &projects, qsizetype inboxIdeas)
{
    // Three inbox ideas and five projects, two of them with the status idea, give 5.
    qsizetype count = inboxIdeas;
    for (const Project &project : projects)
        count += project.status == ProjectStatus::idea ? 1 : 0;
    return int(count);
}

QString statusFilterSymbol(const std::optional<ProjectStatus> &filter)
{
    return filter ? QStringLiteral("line.3.horizontal.decrease.circle.fill")
                  : QStringLiteral("line.3.horizontal.decrease.circle");
}

QString statusFilterToolTip(const std::optional<ProjectStatus> &filter)
{
    return filter ? QStringLiteral("Showing %1 projects").arg(label(*filter)) : QStringLiteral("Filter by status");
}

QString startAgentTitle(CodingAgent agent)
{
    // Any agent but `codex` gets the second title, so a new one needs its own case here.
    return agent == CodingAgent::codex ? QStringLiteral("Start Codex") : QStringLiteral("Start Claude");
}

QList<SidebarMenuEntry> sidebarMenuEntries(const Project &project, CodingAgent agent, const QString &terminalName,
                                           bool t3CodeInstalled)
{
    using Kind = SidebarMenuEntry::Kind;
    QList<SidebarMenuEntry> entries {
        {Kind::start, startAgentTitle(agent)},
        {Kind::openInFileManager, QStringLiteral("Open in File Manager")},
        {Kind::openInTerminal, QStringLiteral("Open in ") + terminalName},
    };
    if (t3CodeInstalled)
        entries.append({Kind::openInT3Code, QStringLiteral("Open in T3 Code")});
    if (!project.linkedRepositories().isEmpty())
        entries.append({Kind::openOnGitHub, QStringLiteral("Open on GitHub")});
    // The divider's title stays empty because the menu turns it into a separator. Without T3 Code
    // and linked repositories the list has six entries, with both eight.
    entries.append({Kind::divider, {}});
    entries.append({Kind::addFolder, QStringLiteral("Add Folder to Project…")});
    entries.append({Kind::remove, QStringLiteral("Remove from Quorvel…")});
    return entries;
}

QString restoreMessage(const QString &backupFileName, qsizetype backupProjects, qsizetype backupIdeas,
                       qsizetype currentProjects, qsizetype currentIdeas)
{
    // One `arg` call with all five strings replaces the markers in a single pass. Chained calls
    // would also replace a "%2" that happens to stand in the backup's file name, which is why the
    // numbers are turned into strings first.
    return QStringLiteral("“%1” has %2 projects and %3 inbox ideas. They will replace your current %4 projects and %5 "
                          "ideas. A copy of your current library is kept first, and no project folders are changed.")
        .arg(backupFileName, QString::number(backupProjects), QString::number(backupIdeas),
             QString::number(currentProjects), QString::number(currentIdeas));
}

} // namespace quorvel
