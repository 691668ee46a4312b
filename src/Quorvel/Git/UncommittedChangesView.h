#pragma once

#include "Quorvel/Git/ChangedFilesView.h"
#include "Quorvel/Git/ChangesPane.h"
#include "Quorvel/Main/Pages.h"
#include "Quorvel/Main/Spinner.h"
#include "QuorvelCore/Git/GitCommitDetail.h"
#include "QuorvelCore/Git/GitHistoryError.h"
#include "QuorvelShared/Git/GitSnapshot.h"
#include "QuorvelShared/Projects/Project.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace quorvel {

class AppState;
template<typename T> class LoadCoalescer;

// The working copy's changes of a folder: its branch and counts, then the staged and not
// staged diffs and the files Git does not track yet. GUI thread.
class UncommittedChangesView : public QWidget {
    Q_OBJECT
public:
    // `changes` comes from the history load of `generation` (the state's refresh generation
    // it ran for); the diffs are read again when either differs from the last ones.
    UncommittedChangesView(AppState &state, const Project &project, const ProjectFolder &folder,
        const GitSnapshot &changes, qint64 generation, QWidget *parent = nullptr);
    ~UncommittedChangesView() override;

    // A snapshot of a later history load. The header follows at once; the diffs are read
    // again unless both the snapshot and the generation are the last ones, and the previous
    // diffs (or failure) stay on screen until the new ones arrive.
    void setChanges(const GitSnapshot &changes, qint64 generation);

    // The paths of the snapshot's untracked files, in its order.
    static QStringList newFiles(const GitSnapshot &changes);
    const GitSnapshot &changes() const { return m_changes; }

    // Seams for tests.
    QLabel *branchLabel() const { return m_branch; }
    QLabel *summaryLabel() const { return m_summary; }
    // Each is there only in its state: before the first outcome, with diffs, after a failure.
    Spinner *spinner() const { return m_pane->spinner(); }
    ChangedFilesView *changedFiles() const { return m_pane->changedFiles(); }
    UnavailablePage *failure() const { return m_pane->failure(); }
    const QString &failureText() const { return m_pane->failureText(); }
    bool isLoading() const;

signals:
    // A diff read's outcome is on screen.
    void loaded();

private:
    void showHeader();
    void showOutcome(const GitHistoryResult<GitCommitDetail> &result);

    AppState &m_state;
    ProjectFolder m_folder;
    GitSnapshot m_changes;
    qint64 m_generation;
    // The last outcome shown.
    std::optional<GitCommitDetail> m_detail;

    LoadCoalescer<GitHistoryResult<GitCommitDetail>> *m_load;
    QVBoxLayout *m_layout;
    QLabel *m_branch;
    QLabel *m_summary;
    ChangesPane *m_pane;
};

} // namespace quorvel
