#pragma once

#include "Quorvel/Dashboard/DashboardState.h"
#include "QuorvelCore/Git/ProjectGit.h"
#include "QuorvelShared/GitHub/GitHubActivity.h"
#include "QuorvelShared/Projects/Project.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace quorvel {

class AppState;
class CoalescedUpdate;
class DashboardCard;
class GitHubAccounts;

// The Dashboard's GitHub card: for every repository linked to a folder of the project, its
// open pull requests and issues and its latest Actions run, taken from the page's results;
// otherwise the GitHub repository the folder's remote names, with a button that links it;
// and, for projects with several folders, the repositories the other folders' remotes name
// that nothing links yet. It runs no Git or network request of its own: the page hands it
// its loaded state, and it reads the project (by its identifier), the folders' recorded
// availability, the signed-in accounts and the workspace's tabs at each redraw. Every
// change goes through the library or the application state. GUI thread.
class GitHubCard : public QWidget {
    Q_OBJECT
public:
    // One linked repository's section.
    struct Section {
        enum class State { signedOut, loading, failed, loaded };
        GitHubRepository repository;
        // The folder's name, shown only when the project links two or more repositories.
        QString folderName;
        State state = State::signedOut;
        // What a failed load is shown with.
        QString error;
        std::optional<GitHubActivity> activity;
        friend bool operator==(const Section &, const Section &) = default;
    };
    // Everything the card shows, top to bottom.
    struct Content {
        QList<Section> sections;
        // The sign-in text and "Open Settings…", with at least one link while signed out.
        bool showsSignIn = false;
        // In place of the sign-in text in a build that offers no sign-in: what the
        // Settings window's GitHub page says there.
        bool showsNoSignIn = false;
        // "Details", with at least one link while the GitHub tab is shown.
        bool showsDetails = false;
        // "This folder’s Git remote is …" with "Link …" (one folder, nothing linked).
        std::optional<GitHubRepository> remoteRepository;
        // "No GitHub repository found …", or empty.
        QString nothingFound;
        // The repositories other folders' remotes name and nothing links yet.
        QList<Project::LinkedRepository> unlinkedRemotes;
        friend bool operator==(const Content &, const Content &) = default;
    };

    GitHubCard(AppState &state, const Project &project, QWidget *parent = nullptr);

    // The page's state after each load or GitHub result.
    void setData(const DashboardState &data);
    // What the card shows now.
    const Content &content() const { return m_content; }
    DashboardCard *frame() const { return m_frame; }

    // The project's usable folders that link nothing, in order, each with the GitHub
    // repository its remote names, when no link and no earlier folder names it (letter case
    // ignored); none for a project without extra folders. Taken from the page's inspections.
    static QList<Project::LinkedRepository> unlinkedRemotes(const Project &project,
        const QList<ProjectFolder> &usableFolders, const QList<ProjectGit::FolderInspection> &inspections);
    // What the card shows for the project, the page's state, the usable folders, whether
    // GitHub is signed in, whether the workspace shows its GitHub tab and whether the build
    // offers a sign-in.
    static Content contentFor(const Project &project, const DashboardState &data,
        const QList<ProjectFolder> &usableFolders, bool signedIn, bool showsGitHubTab, bool signInOffered = true);

private:
    Project currentProject() const;
    void watchAccounts();
    void refresh();
    void rebuild();
    void linkAll(const QList<Project::LinkedRepository> &pairs);
    void openSettings();
    void showDetails();

    AppState &m_state;
    Project m_project;
    DashboardState m_data;
    Content m_content;
    bool m_built = false;
    DashboardCard *m_frame;
    QWidget *m_body;
    QPointer<GitHubAccounts> m_accounts;
    QMetaObject::Connection m_loginsConnection;
    CoalescedUpdate *m_update;
};

} // namespace quorvel
