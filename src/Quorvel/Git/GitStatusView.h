#pragma once

#include "QuorvelCore/Git/GitInspection.h"
#include "QuorvelShared/Projects/Project.h"

#include <QDateTime>
#include <QWidget>

#include <optional>

class QGridLayout;
class QLabel;
class QPushButton;
class QTimeZone;
class QVBoxLayout;

namespace quorvel {

class AppState;
class CoalescedUpdate;
class GitHubLinkRow;
class Spinner;
template<typename T> class LoadCoalescer;

// The Git status of a project's main folder, read-only: branch, upstream, working tree,
// last commit and changed files, or why there is none; under it the GitHub repository link
// row fed with the repository the folder's remotes point to, and when the status was read,
// with a way to read it again. One inspection per RefreshKey: the folder's path, whether it
// can be used, the state's refresh generation and the Refresh presses. A new key drops the
// answer of the inspection under way; an earlier answer stays on screen until the next one
// arrives. An unusable folder is never inspected. Follows the library (a relocated folder)
// and the refresh generation. GUI thread.
class GitStatusView : public QWidget {
    Q_OBJECT
public:
    // What one inspection is for: a change of any field reads the status again.
    struct RefreshKey {
        // The main folder's path, cleaned ("/a/b/" and "/a/b" are the same folder).
        QString path;
        bool usable = false;
        qint64 generation = 0;
        int manual = 0;

        static RefreshKey make(const QString &folderPath, bool usable, qint64 generation, int manual);
        friend bool operator==(const RefreshKey &, const RefreshKey &) = default;
    };

    GitStatusView(AppState &state, const Project &project, bool folderIsUsable, QWidget *parent = nullptr);
    ~GitStatusView() override;

    // Whether the project's folder can be read now; an unusable folder drops the inspection
    // under way, a usable one reads the status again.
    void setFolderIsUsable(bool usable);

    const RefreshKey &refreshKey() const { return m_key; }
    bool isLoading() const { return m_isLoading; }
    // The answer shown (when the folder is usable) and when it arrived.
    const std::optional<GitInspection> &inspection() const { return m_inspection; }
    QPushButton *refreshButton() const { return m_refresh; }
    GitHubLinkRow *linkRow() const { return m_linkRow; }
    // Applies a pending change of the library or the refresh generation now.
    void flush();

    // The texts of the rows, worked out from a snapshot alone.
    // "main", or "Detached HEAD" with " at " and the head commit's first seven characters.
    static QString branchDescription(const GitSnapshot &snapshot);
    // "No upstream branch", "2 ahead of origin/main", "2 ahead, 3 behind origin/main", …
    static QString upstreamDescription(const GitSnapshot &snapshot);
    // "Clean", or the non-zero counts among conflicted, staged, modified and untracked.
    static QString workingTreeDescription(const GitSnapshot &snapshot);
    // The line under the last commit's subject: its short hash and how long ago it was made.
    static QString lastCommitCaption(
        const GitCommitSummary &commit, const QDateTime &now, const QTimeZone &zone, const char *locale);
    // The line after the first eight changed files, for `count` files in all.
    static QString moreFilesText(qsizetype count);
    // The footer's sentence for a status read at `checkedAt`.
    static QString footerText(const QDateTime &checkedAt, const QTimeZone &zone, const char *locale);

    static constexpr qsizetype shownFileCount = 8;

protected:
    void changeEvent(QEvent *event) override;

private:
    struct Loaded;

    void followLibrary();
    void updateKey();
    void store(const GitInspection &inspection);
    void showState();
    QWidget *content(const GitInspection &inspection);
    QWidget *repository(const GitSnapshot &snapshot);
    QWidget *failure(const GitInspectionError &error);

    AppState &m_state;
    Project m_project;
    bool m_usable;
    int m_manualRefreshes = 0;
    RefreshKey m_key;
    std::optional<GitInspection> m_inspection;
    QDateTime m_checkedAt;
    bool m_isLoading = false;
    // Whether a load was asked for since the view was made.
    bool m_requested = false;
    // Whether the changed files are listed; kept across reloads.
    bool m_filesOpen = false;
    LoadCoalescer<Loaded> *m_load;
    CoalescedUpdate *m_update;

    QVBoxLayout *m_layout;
    QLabel *m_waiting;
    QWidget *m_firstLoad;
    QWidget *m_content = nullptr;
    GitHubLinkRow *m_linkRow;
    QWidget *m_footer;
    QLabel *m_footerText;
    Spinner *m_footerSpinner;
    QPushButton *m_refresh;
};

} // namespace quorvel
