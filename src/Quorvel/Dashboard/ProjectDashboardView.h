#pragma once

#include "Quorvel/Dashboard/DashboardState.h"
#include "QuorvelCore/Async/LoadCoalescer.h"
#include "QuorvelShared/Projects/Project.h"

#include <QFuture>
#include <map>
#include <QPointer>
#include <QScrollArea>

#include <functional>
#include <memory>

class QMenu;
class QVBoxLayout;

namespace quorvel {

class AppState;
class AdaptiveGrid;
class CoalescedUpdate;
class DashboardCard;
class UnavailablePage;

// Where the Dashboard's data come from: the state's Git inspector, Claude Code's history
// and GitHub by default; tests put in futures they finish themselves.
struct DashboardSources {
    std::function<QFuture<QList<ProjectGit::FolderInspection>>(const QList<ProjectFolder> &, const QUuid &mainID)>
        inspect;
    // Failures read as empty lists.
    std::function<QFuture<QList<GitCommit>>(const QStringList &folders, int limit)> recentCommits;
    std::function<QFuture<QList<QDateTime>>(const QStringList &folders, const QDateTime &since)> commitDates;
    std::function<QFuture<QList<ClaudeSession>>(const QStringList &folders)> sessions;
    std::function<QFuture<std::optional<ProjectVersion>>(const QString &folder)> versionTag;
    std::function<QFuture<GitHubResult<GitHubActivity>>(const GitHubRepository &)> gitHubActivity;

    static DashboardSources of(AppState &state);
};

// A project's Dashboard tab: the header, then the cards in their fixed order, each of which
// the user can hide, over what the page loads in the background. One load fetches only
// what the shown cards need; it runs when the page shows and again when the state's
// refresh generation moves on (at most one more queued while one runs, spaced a second
// apart), and afresh when a folder's path or usability or the needed data change, when
// nothing of the running load is kept. GitHub activity loads apart, one repository at a
// time, and replaces what is shown in one step. Nothing is kept for a page that closed.
// GUI thread.
class ProjectDashboardView : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int recentCommitsLimit = DashboardState::commitsLimit;
    static constexpr qint64 yearOfCommitsSeconds = 34'560'000;

    ProjectDashboardView(AppState &state, const Project &project, QWidget *parent = nullptr);
    ProjectDashboardView(AppState &state, const Project &project, DashboardSources sources,
                         QWidget *parent = nullptr);
    ~ProjectDashboardView() override;

    // The project as it stands in the library now.
    const Project &project() const { return m_project; }
    const DashboardState &data() const { return m_data; }
    // The main folder's recorded availability allows reading it.
    bool isFolderUsable() const;
    int loadsStarted() const { return m_loadsStarted; }
    bool isLoading() const { return m_load->isLoading(); }
    int gitHubLoadsStarted() const { return m_gitHubLoadsStarted; }

    // The part's widget as the page shows it (with its frame), or null while hidden.
    QWidget *partWidget(DashboardPart part) const;
    QWidget *header() const { return m_header; }
    QWidget *folderNotFoundCard() const;
    QWidget *allHiddenView() const;
    // The part's context menu, as the page builds it.
    QMenu *makePartMenu(DashboardPart part, QWidget *parent);
    // The menu last opened for a part (tests).
    QMenu *openPartMenu() const;

    // Takes in pending changes of what the page shows now (tests).
    void flush();

signals:
    // A load has taken in all its results (or dropped them, when it was abandoned).
    void loadFinished();

protected:
    void showEvent(QShowEvent *event) override;
    // Shift+F10 that nothing inside a part took opens the part's menu.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Load;

    void build();
    void inputsChanged();
    // What a load depends on besides the refresh generation: every folder's path and
    // usability and the needed data; a change of it makes a running load stale.
    QString loadFreshKey() const;
    QString gitHubFreshKey() const;
    QFuture<bool> startLoad();
    void assignArrived(const std::shared_ptr<Load> &load);
    QFuture<QMap<QString, GitHubResult<GitHubActivity>>> startGitHubLoad();
    void showParts();
    void showPartsNow();
    QWidget *makePart(DashboardPart part);
    void updatePart(DashboardPart part, QWidget *widget);
    void hidePart(DashboardPart part);

    AppState &m_state;
    Project m_project;
    DashboardSources m_sources;
    DashboardState m_data;

    LoadCoalescer<bool> *m_load;
    LoadCoalescer<QMap<QString, GitHubResult<GitHubActivity>>> *m_gitHubLoad;
    int m_loadsStarted = 0;
    int m_gitHubLoadsStarted = 0;
    // Loads numbered below this one belong to what the page showed before: their results
    // are dropped.
    int m_freshFrom = 0;
    // What the last load and GitHub load were for: a change of the key starts afresh, one
    // of the generation alone asks for one more.
    QString m_lastLoadFreshKey;
    qint64 m_lastLoadGeneration = -1;
    QString m_lastGitHubFreshKey;
    qint64 m_lastGitHubGeneration = -1;
    bool m_started = false;

    QVBoxLayout *m_column = nullptr;
    QWidget *m_header = nullptr;
    DashboardCard *m_folderNotFound = nullptr;
    QWidget *m_gridHolder = nullptr;
    AdaptiveGrid *m_grid = nullptr;
    UnavailablePage *m_allHidden = nullptr;
    std::map<DashboardPart, QWidget *> m_parts;
    CoalescedUpdate *m_update = nullptr;
    QPointer<QMenu> m_openMenu;
};

} // namespace quorvel
