#pragma once

#include "QuorvelCore/Git/GitCommit.h"
#include "QuorvelShared/Git/GitSnapshot.h"
#include "QuorvelShared/Projects/Project.h"

#include <QWidget>

#include <optional>

class QCheckBox;
class QFont;
class QListView;
class QSplitter;
class QStackedWidget;
class QStyle;
class QVBoxLayout;

namespace quorvel {

class AppState;
class CommitListModel;
class CommitRowDelegate;
template<typename T> class LoadCoalescer;

// The commit history of one folder of a project: the commits with their graph and badges,
// the working copy's changes above them while there are any, and the selected entry's
// detail beside the list. Only reads. GUI thread.
//
// Loads run one at a time: a raised refresh generation queues one more, at most one a
// second; "All branches", more commits and a folder moved to another path start afresh,
// dropping what the running load brings. A load that finds the same list changes nothing
// on screen; otherwise the selection follows its entry and the list keeps its place.
class CommitsView : public QWidget {
    Q_OBJECT
public:
    CommitsView(AppState &state, const Project &project, const ProjectFolder &folder, QWidget *parent = nullptr);
    ~CommitsView() override;

    // The working copy's changes counted on one line: "2 staged · 3 new"; empty when clean.
    static QString summary(const GitSnapshot &changes);

    // Below this width the list sits above the detail, from it on beside it.
    static constexpr int sideBySideWidth = 640;
    // Beside the detail, the list is at least this wide; it opens wide enough for a subject
    // of `subjectCharacters` characters beside one lane, or at the width the user last
    // dragged it to, which is kept in the settings under `listWidthKey`.
    static constexpr int minimumListWidth = 240;
    static constexpr int subjectCharacters = 60;
    static const QString listWidthKey;
    // The list's first width for its font: one lane and a subject of 60 average characters
    // with the row's insets and the scroll bar.
    static int subjectListWidth(const QFont &font, const QStyle *style);

    // What the list pane shows, in the order it is decided.
    enum class HistoryState { problem, loading, empty, listed };
    HistoryState historyState() const;

    // The view's state: the last loaded commits (none before the first load succeeded), the
    // working copy while it has changes, the last load's failure, the selected entry (a
    // hash or "uncommitted") and how many commits a load asks for.
    const std::optional<QList<GitCommit>> &commits() const { return m_commits; }
    const std::optional<GitSnapshot> &changes() const { return m_changes; }
    const std::optional<QString> &problem() const { return m_problem; }
    const std::optional<QString> &selection() const { return m_selection; }
    int limit() const { return m_limit; }
    const ProjectFolder &folder() const { return m_folder; }
    bool isLoading() const;

    CommitListModel *model() const { return m_model; }
    CommitRowDelegate *delegate() const { return m_delegate; }
    QListView *listView() const { return m_list; }
    QSplitter *splitter() const { return m_split; }
    QCheckBox *allBranchesBox() const { return m_allBranches; }
    // The detail pane's content: the changes, a commit, or the "Choose a commit" page.
    QWidget *detailView() const { return m_detail; }

    // What the more row does: 300 more commits, read again from the newest.
    void showMoreCommits();
    // Selects an entry as a click on its row does; an entry not listed is ignored.
    void select(const QString &id);

signals:
    // A load's result is on screen (also when it failed or changed nothing).
    void historyLoaded();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Load;

    void buildListPane();
    void applySplit(bool force);
    // The list's width beside the detail: the user's, else room for a subject.
    int listWidth() const;
    void startFresh();
    void libraryChanged();
    void apply(const Load &load);
    void showHistory();
    void showSelectionInList();
    void listSelectionChanged();
    void showDetail();
    void setDetail(QWidget *detail);
    void activated(const QModelIndex &index);

    AppState &m_state;
    Project m_project;
    ProjectFolder m_folder;

    std::optional<QList<GitCommit>> m_commits;
    std::optional<GitSnapshot> m_changes;
    std::optional<QString> m_problem;
    std::optional<QString> m_selection;
    int m_limit;
    // The refresh generation of the load that brought `m_changes`.
    qint64 m_changesGeneration = 0;

    LoadCoalescer<Load> *m_load = nullptr;
    QSplitter *m_split = nullptr;
    QWidget *m_listPane = nullptr;
    QCheckBox *m_allBranches = nullptr;
    QStackedWidget *m_history = nullptr;
    QWidget *m_problemPage = nullptr;
    QString m_problemShown;
    QWidget *m_loadingPage = nullptr;
    QWidget *m_emptyPage = nullptr;
    QListView *m_list = nullptr;
    CommitListModel *m_model = nullptr;
    CommitRowDelegate *m_delegate = nullptr;
    QWidget *m_detailPane = nullptr;
    QVBoxLayout *m_detailLayout = nullptr;
    QWidget *m_detail = nullptr;
    // What `m_detail` shows: "uncommitted", a hash, or nothing for the "Choose a commit" page.
    std::optional<QString> m_detailShows;
    std::optional<Qt::Orientation> m_orientation;
    // The split's sizes were set before the view had its first real width.
    bool m_splitBeforeShown = true;
    bool m_settingSelection = false;
};

} // namespace quorvel
