#pragma once

#include "QuorvelCore/GitHub/GitHubError.h"
#include "QuorvelShared/GitHub/GitHubActivity.h"
#include "QuorvelShared/Projects/Project.h"

#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QTimeZone;
class QVBoxLayout;

namespace quorvel {

class AppState;
class Spinner;

// One linked repository on a project's GitHub activity page: a Loading section until its
// first result, a Problem section with Try Again for a failed fetch, or its latest CI run,
// open pull requests, open issues and a footer with Refresh. Redraws from its inputs: the
// page makes a new one for a new result and tells it when its load runs. GUI thread.
class RepositoryActivitySections : public QWidget {
    Q_OBJECT
public:
    using Result = GitHubResult<GitHubActivity>;

    // `name` prefixes every header ("<folder> · <owner/name>") when the page shows two or
    // more repositories; `activity` is none until the first result.
    RepositoryActivitySections(AppState &state, const Project &project, const GitHubRepository &repository,
        const std::optional<QString> &name, const std::optional<Result> &activity, bool isLoading,
        QWidget *parent = nullptr);

    // The page's load started or ended: the footer's progress and Refresh follow.
    void setLoading(bool isLoading);

    const GitHubRepository &repository() const { return m_repository; }
    // The section headers in order.
    QStringList headers() const;

    // "<name>: <text>", or the text alone without a name.
    static QString title(const std::optional<QString> &name, const QString &text);
    // The header of a pull-request or issue section: " (30 most recently updated)" follows
    // the title once the loaded list holds 30 or more items (the most GitHub is asked for).
    static QString itemsHeader(const QString &title, const GitHubActivity::Part<QList<GitHubActivity::Item>> &part);
    // "#<number>", the author, "updated <relative time>" and "draft", each when it applies,
    // joined by " · ".
    static QString itemDetails(
        const GitHubActivity::Item &item, const QDateTime &now, const QTimeZone &zone, const char *locale = nullptr);
    // " as @<login>" when two or more accounts are signed in and one is known for the
    // repository; else empty.
    static QString viaAccount(const QStringList &logins, const std::optional<QString> &account);
    // "Updated <short time> from GitHub<via>. Read-only."
    static QString footerText(
        const QDateTime &loadedAt, const QString &via, const QTimeZone &zone, const char *locale = nullptr);

private:
    QVBoxLayout *addSection(const QString &header);
    void addLoading();
    void addProblem(const GitHubError &error);
    void addActivity(const GitHubActivity &activity);
    void itemsSection(const QString &header, const GitHubActivity::Part<QList<GitHubActivity::Item>> &part,
        const QString &empty, const QString &icon, const std::optional<GitHubRepository> &reviewIn);
    QLabel *secondaryText(const QString &text);
    QString viaAccount(const GitHubRepository &repository) const;

    AppState &m_state;
    Project m_project;
    GitHubRepository m_repository;
    std::optional<QString> m_name;
    QVBoxLayout *m_layout;
    QStringList m_headers;
    Spinner *m_footerSpinner = nullptr;
    QPushButton *m_refresh = nullptr;
};

} // namespace quorvel
