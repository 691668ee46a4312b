/*
 * Describes the tabs of a project's workspace and keeps the set of those the user has hidden. Free
 * functions give each tab its stored text, heading, symbol and settings line, and find a tab again
 * from its stored text. WorkspaceTabLayout loads, saves and applies the hidden set. Whatever the
 * source of that set, it passes through setHidden(), which takes out tabs that must stay visible;
 * shown() and visible() rely on this to have the overview tab to fall back on.
 */
#include "QuorvelCore/Pages/WorkspaceTabs.h"

#include "QuorvelShared/Foundation/Settings.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QStringList>

#include <algorithm>

namespace quorvel {

const QString WorkspaceTabLayout::hiddenKey = QStringLiteral("hiddenWorkspaceTabs");
const QString WorkspaceTabLayout::oldShowsCodeTabKey = QStringLiteral("showsCodeTab");

const std::array<WorkspaceTab, 6> &allWorkspaceTabs()
{
    // This order is the one shown() returns. The overview tab has to stay first for the list to
    // begin with it.
    static constexpr std::array<WorkspaceTab, 6> all {WorkspaceTab::overview, WorkspaceTab::code,
        WorkspaceTab::claude, WorkspaceTab::gitHub, WorkspaceTab::diagrams, WorkspaceTab::database};
    return all;
}

const std::array<GitSection, 2> &allGitSections()
{
    static constexpr std::array<GitSection, 2> all {GitSection::commits, GitSection::activity};
    return all;
}

QString rawValue(WorkspaceTab tab)
{
    switch (tab) {
    case WorkspaceTab::overview: return QStringLiteral("overview");
    case WorkspaceTab::code: return QStringLiteral("code");
    case WorkspaceTab::claude: return QStringLiteral("claude");
    case WorkspaceTab::gitHub: return QStringLiteral("gitHub");
    case WorkspaceTab::diagrams: return QStringLiteral("diagrams");
    case WorkspaceTab::database: return QStringLiteral("database");
    }
    return {};
}

QString rawValue(GitSection section)
{
    // A value other than activity counts as commits.
    return section == GitSection::activity ? QStringLiteral("activity") : QStringLiteral("commits");
}

std::optional<WorkspaceTab> workspaceTabFromRawValue(const QString &text)
{
    for (WorkspaceTab tab : allWorkspaceTabs()) {
        if (rawValue(tab) == text)
            return tab;
    }
    return std::nullopt;
}

std::optional<GitSection> gitSectionFromRawValue(const QString &text)
{
    for (GitSection section : allGitSections()) {
        if (rawValue(section) == text)
            return section;
    }
    return std::nullopt;
}

std::optional<WorkspaceTab> workspaceTabFromSaved(const QString &text)
{
    // Tested first because "commits" is not the raw value of a tab and the lookup below would find
    // nothing. It is also the raw value of a GitSection, so the caller must know which kind of
    // text it holds.
    if (text == QLatin1String("commits"))
        return WorkspaceTab::gitHub;
    return workspaceTabFromRawValue(text);
}

// Headings can differ from the stored texts: overview reads "Dashboard" and claude reads "Chats".
QString title(WorkspaceTab tab)
{
    switch (tab) {
    case WorkspaceTab::overview: return QStringLiteral("Dashboard");
    case WorkspaceTab::code: return QStringLiteral("Code");
    case WorkspaceTab::claude: return QStringLiteral("Chats");
    case WorkspaceTab::gitHub: return QStringLiteral("GitHub");
    case WorkspaceTab::diagrams: return QStringLiteral("Diagrams");
    case WorkspaceTab::database: return QStringLiteral("Database");
    }
    return {};
}

QString systemImage(WorkspaceTab tab)
{
    switch (tab) {
    case WorkspaceTab::overview: return QStringLiteral("square.grid.2x2");
    case WorkspaceTab::code: return QStringLiteral("doc.text");
    case WorkspaceTab::claude: return QStringLiteral("sparkles");
    case WorkspaceTab::gitHub: return QStringLiteral("arrow.triangle.pull");
    case WorkspaceTab::diagrams: return QStringLiteral("point.3.connected.trianglepath.dotted");
    case WorkspaceTab::database: return QStringLiteral("cylinder.split.1x2");
    }
    return {};
}

QString detail(WorkspaceTab tab)
{
    switch (tab) {
    case WorkspaceTab::overview: return QStringLiteral("Always shown");
    case WorkspaceTab::code: return QStringLiteral("Browse and edit the project’s files");
    case WorkspaceTab::claude: return QStringLiteral("Claude Code and Codex chats in this project");
    case WorkspaceTab::gitHub: return QStringLiteral("Commits, pull requests, issues, and CI");
    case WorkspaceTab::diagrams: return QStringLiteral("Mermaid diagrams from ARCHITECTURE.md");
    case WorkspaceTab::database: return QStringLiteral("Tables from SQL, Prisma, and Entity Framework files");
    }
    return {};
}

bool canHide(WorkspaceTab tab)
{
    return tab != WorkspaceTab::overview;
}

// The section matters only for the gitHub tab, where commits gives true and activity gives false;
// for the other tabs it is ignored.
bool showsOneFolder(WorkspaceTab tab, GitSection section)
{
    switch (tab) {
    case WorkspaceTab::code:
    case WorkspaceTab::diagrams:
    case WorkspaceTab::database:
        return true;
    case WorkspaceTab::gitHub:
        return section == GitSection::commits;
    case WorkspaceTab::overview:
    case WorkspaceTab::claude:
        return false;
    }
    return false;
}

QString title(GitSection section)
{
    return section == GitSection::activity ? QStringLiteral("Pull Requests") : QStringLiteral("Commits");
}

WorkspaceTabLayout::WorkspaceTabLayout(std::set<WorkspaceTab> hidden)
{
    // Goes through setHidden() instead of initialising m_hidden directly, so that a set containing
    // overview is corrected here too.
    setHidden(std::move(hidden));
}

WorkspaceTabLayout::WorkspaceTabLayout(const Settings &settings)
{
    std::set<WorkspaceTab> hidden;
    // A stored list decides alone, even when it is empty; the old key is looked at only when there
    // is no list.
    if (const std::optional<QStringList> stored = settings.stringListValue(hiddenKey)) {
        for (const QString &text : *stored) {
            if (const std::optional<WorkspaceTab> tab = workspaceTabFromRawValue(text))
                hidden.insert(*tab);
        }
    } else if (settings.boolValue(oldShowsCodeTabKey) == false) {
        // Carries the old switch over in memory. After the next save() the new key exists and the
        // old one no longer has a say.
        hidden.insert(WorkspaceTab::code);
    }
    setHidden(std::move(hidden));
}

void WorkspaceTabLayout::save(Settings &settings) const
{
    QStringList names;
    for (WorkspaceTab tab : m_hidden)
        names.append(rawValue(tab));
    // The set is in declaration order, so code and claude come out as code, claude and are stored
    // as "claude", "code". The list is written even when nothing is hidden, which keeps the old
    // key from being consulted again.
    std::sort(names.begin(), names.end(), codePointLess);
    settings.setStringList(hiddenKey, names);
}

void WorkspaceTabLayout::setHidden(std::set<WorkspaceTab> hidden)
{
    // Works on the parameter's own copy, so m_hidden does not hold a forbidden tab even for a
    // moment.
    std::erase_if(hidden, [](WorkspaceTab tab) { return !canHide(tab); });
    m_hidden = std::move(hidden);
}

QList<WorkspaceTab> WorkspaceTabLayout::shown() const
{
    QList<WorkspaceTab> tabs;
    // With claude and database hidden this gives overview, code, gitHub, diagrams.
    for (WorkspaceTab tab : allWorkspaceTabs()) {
        if (shows(tab))
            tabs.append(tab);
    }
    return tabs;
}

} // namespace quorvel
