#pragma once

#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <set>

namespace quorvel {

class Settings;

// The tabs of a project's workspace, in the order every list of tabs shows them. The
// raw values are the stored form ("overview" is the Dashboard, "claude" the Chats tab).
enum class WorkspaceTab { overview, code, claude, gitHub, diagrams, database };
// The two sections of the GitHub tab: one folder's commits, or the linked repositories'
// pull requests, issues and checks.
enum class GitSection { commits, activity };

const std::array<WorkspaceTab, 6> &allWorkspaceTabs();
const std::array<GitSection, 2> &allGitSections();

// The case name; exact, case-sensitive readings give nothing for any other text.
QString rawValue(WorkspaceTab tab);
QString rawValue(GitSection section);
std::optional<WorkspaceTab> workspaceTabFromRawValue(const QString &text);
std::optional<GitSection> gitSectionFromRawValue(const QString &text);
// A stored tab: a raw value, or the old "commits" (which was the GitHub tab's commits).
std::optional<WorkspaceTab> workspaceTabFromSaved(const QString &text);

// "Dashboard", "Code", "Chats", "GitHub", "Diagrams", "Database".
QString title(WorkspaceTab tab);
// The symbol name of the tab (see the application's symbol table).
QString systemImage(WorkspaceTab tab);
// The line shown beside the title on the Pages settings page.
QString detail(WorkspaceTab tab);
// Every tab but the Dashboard can be hidden.
bool canHide(WorkspaceTab tab);
// Whether the tab shows one of the project's folders at a time.
bool showsOneFolder(WorkspaceTab tab, GitSection section);
// "Commits", "Pull Requests".
QString title(GitSection section);

// The tabs the user has hidden. The Dashboard is never among them: every way in drops
// the tabs that cannot be hidden. A plain value, stored under "hiddenWorkspaceTabs"
// (and read from the older "showsCodeTab" while that key is absent).
class WorkspaceTabLayout {
public:
    static const QString hiddenKey;
    static const QString oldShowsCodeTabKey;

    WorkspaceTabLayout() = default;
    explicit WorkspaceTabLayout(std::set<WorkspaceTab> hidden);
    // Reads the stored layout; names of nothing are skipped; nothing is written.
    explicit WorkspaceTabLayout(const Settings &settings);
    // Writes the hidden tabs' raw values, sorted; the old key is left alone.
    void save(Settings &settings) const;

    const std::set<WorkspaceTab> &hidden() const { return m_hidden; }
    void setHidden(std::set<WorkspaceTab> hidden);

    bool shows(WorkspaceTab tab) const { return !m_hidden.contains(tab); }
    // Every tab in order, without the hidden ones; always begins with the Dashboard.
    QList<WorkspaceTab> shown() const;
    // The tab itself, or the Dashboard when it is hidden.
    WorkspaceTab visible(WorkspaceTab tab) const { return shows(tab) ? tab : WorkspaceTab::overview; }

    friend bool operator==(const WorkspaceTabLayout &, const WorkspaceTabLayout &) = default;

private:
    std::set<WorkspaceTab> m_hidden;
};

} // namespace quorvel
