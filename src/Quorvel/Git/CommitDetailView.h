#pragma once

#include "Quorvel/Git/ChangedFilesView.h"
#include "Quorvel/Git/ChangesPane.h"
#include "Quorvel/Main/Pages.h"
#include "Quorvel/Main/Spinner.h"
#include "QuorvelCore/Git/GitCommit.h"
#include "QuorvelCore/Git/GitHistoryError.h"
#include "QuorvelShared/Projects/Project.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quorvel {

class AppState;
struct GitCommitDetail;

// One commit of the history: its subject, badges, hash, author and date, a note for merges,
// a way to its page on GitHub, and under them the message's body with the changed files,
// read from Git when shown. The history makes a new view for each commit it shows, so a
// view reads its commit once. GUI thread.
class CommitDetailView : public QWidget {
    Q_OBJECT
public:
    CommitDetailView(AppState &state, const Project &project, const ProjectFolder &folder, const GitCommit &commit,
        QWidget *parent = nullptr);
    ~CommitDetailView() override;

    // The commit message without its subject line, trimmed at both ends.
    static QString body(const GitCommitDetail &detail);
    // "Merge of " and the first 7 characters of each parent joined by " + "; empty for a
    // commit with fewer than two parents.
    static QString mergeNote(const GitCommit &commit);
    // The commit's page on GitHub: the folder's linked repository's page with "commit" and
    // the full hash; none without a linked repository or with a hash that is not one.
    static std::optional<QUrl> webPage(const ProjectFolder &folder, const GitCommit &commit);
    // The date as the header shows it: day, abbreviated month, year, hour and minute.
    static QString dateText(const QDateTime &date, const QTimeZone &zone, const char *locale = nullptr);

    const GitCommit &commit() const { return m_commit; }
    // The folder as the library holds it now: a link made, changed or taken away changes
    // the way to GitHub at once.
    void setFolder(const ProjectFolder &folder);
    // Opens the commit's page in the browser; an alert when the browser can't.
    void openOnGitHub();

    // Seams for tests and benchmarks.
    QLabel *subjectLabel() const { return m_subject; }
    QLabel *hashLabel() const { return m_hash; }
    QLabel *authorLabel() const { return m_author; }
    QLabel *dateLabel() const { return m_date; }
    // Null for a commit that is not a merge.
    QLabel *mergeLabel() const { return m_merge; }
    // Null for a commit without refs.
    QWidget *badgeRow() const { return m_badges; }
    // Null without a linked repository.
    QPushButton *gitHubButton() const { return m_gitHub; }
    // Each is there only in its state: loading, loaded, failed.
    Spinner *spinner() const { return m_pane->spinner(); }
    ChangedFilesView *changedFiles() const { return m_pane->changedFiles(); }
    UnavailablePage *failure() const { return m_pane->failure(); }
    // The failure's description; empty unless the load failed.
    const QString &failureText() const { return m_pane->failureText(); }

signals:
    // The commit's detail or its failure is on screen.
    void loaded();

private:
    void showOutcome(const GitHistoryResult<GitCommitDetail> &result);
    // Adds or takes away the GitHub button as the folder's link allows.
    void showGitHubButton();

    AppState &m_state;
    ProjectFolder m_folder;
    GitCommit m_commit;

    QVBoxLayout *m_layout;
    QLabel *m_subject;
    QWidget *m_badges = nullptr;
    QLabel *m_hash;
    QLabel *m_author;
    QLabel *m_date;
    QLabel *m_merge = nullptr;
    QHBoxLayout *m_caption = nullptr;
    QPushButton *m_gitHub = nullptr;
    ChangesPane *m_pane;
};

} // namespace quorvel
