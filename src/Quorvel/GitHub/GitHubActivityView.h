#pragma once

#include "QuorvelCore/GitHub/GitHubError.h"
#include "QuorvelShared/GitHub/GitHubActivity.h"
#include "QuorvelShared/Projects/Project.h"

#include <QFuture>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

template<typename T> class QPromise;
class QScrollArea;
class QVBoxLayout;

namespace quorvel {

class AppState;
class GitHubAccounts;
class RepositoryActivitySections;
template<typename T> class LoadCoalescer;

// A project's GitHub activity: for each linked repository its latest CI run, open pull
// requests and open issues; or how to link a repository or sign in. Follows the project's
// links, the signed-in accounts and the GitHub refresh generation; loads run one at a time,
// fetching the repositories one after another, and a request during a load (a refresh, a
// sign-in, a new link) is served by one more load with the links as they are then. A
// repository's last result stays on screen while it is fetched again. GUI thread.
class GitHubActivityView : public QWidget {
    Q_OBJECT
public:
    using Result = GitHubResult<GitHubActivity>;
    enum class Page { notLinked, signedOut, signedIn };

    GitHubActivityView(AppState &state, const Project &project, QWidget *parent = nullptr);
    ~GitHubActivityView() override;

    Page page() const { return m_page; }
    // Each repository's last result, by full name; entries are never removed.
    const QHash<QString, Result> &activities() const { return m_activities; }
    bool isLoading() const { return m_isLoading; }
    // The sections shown, in the order of the links.
    QList<RepositoryActivitySections *> sections() const;

    // What the loads follow: the linked full names, the signed-in logins and the
    // generation, joined by "|".
    static QString loadKey(const QStringList &fullNames, const QStringList &logins, qint64 generation);
    // The header prefix of a linked repository's sections: "<folder> · <owner/name>" when
    // the project links two or more repositories, none for one.
    static std::optional<QString> sectionName(const Project::LinkedRepository &link, qsizetype linkCount);
    // "Sign in to see pull requests, issues, and CI results for <names>."
    static QString signInSentence(const QStringList &fullNames);

private:
    void follow(GitHubAccounts *accounts);
    void projectChanged();
    void refresh();
    void rebuild();
    void showResult(const QString &fullName);
    void setLoading(bool isLoading);
    QFuture<bool> startLoad();
    void fetch(QList<GitHubRepository> repositories, qsizetype index, std::shared_ptr<QPromise<bool>> done);

    AppState &m_state;
    Project m_project;
    QPointer<GitHubAccounts> m_accounts;
    QHash<QString, Result> m_activities;
    bool m_isLoading = false;
    Page m_page = Page::notLinked;
    // What the page was last built for and what the last load was asked for.
    QString m_shownKey;
    QString m_loadKey;
    LoadCoalescer<bool> *m_load;
    QScrollArea *m_scroll;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_sectionsLayout = nullptr;
    QHash<QString, RepositoryActivitySections *> m_sections;
};

} // namespace quorvel
