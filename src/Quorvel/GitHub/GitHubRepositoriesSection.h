#pragma once

#include "Quorvel/GitHub/RepositoryListModel.h"

#include <QPointer>
#include <QTimeZone>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;

namespace quorvel {

class AppState;
class GitHubAccounts;
class RepositoryProjects;
class RepositoryRow;
class Spinner;

// The repositories the signed-in accounts share with the GitHub App: counted in the
// header, narrowed by a filter once there are 9 or more, grouped by account when several
// are signed in, each with its link to a project of the library. Reloads when shown and
// when the accounts change, unless the list is fresh; "Refresh" always reloads. GUI thread.
class GitHubRepositoriesSection : public QWidget {
    Q_OBJECT
public:
    GitHubRepositoriesSection(AppState &state, GitHubAccounts &accounts, QWidget *parent = nullptr);
    ~GitHubRepositoriesSection() override;

    // Positions of the repositories whose full name or summary holds the search text
    // (blanks trimmed; letter case ignored); every one for an empty search.
    static QList<qsizetype> filtered(const QList<GitHubRemoteRepository> &repositories, const QString &search);
    // The list's rows: with fewer than two logins the repositories in order; otherwise for
    // each login its repositories under an "@login" caption, captions only above rows.
    static QList<RepositoryListModel::Entry> entries(const QList<GitHubRemoteRepository> &repositories,
        const QList<qsizetype> &shown, const QStringList &logins,
        const std::function<std::optional<QString>(const GitHubRepository &)> &accountOf);
    // The lines over the rows: none, "No matches.", "Loading repositories…", or the two
    // lines of an empty list.
    static QStringList statusLines(qsizetype count, qsizetype shown, bool isLoading);
    static QString footer(const QDateTime &loadedAt, const QTimeZone &zone, const char *locale = nullptr);

    // "Repositories (n)" with the spinner and Refresh: placed above the list, or taken by a
    // settings page as its section's header.
    QWidget *headerRow() const { return m_headerRow; }
    QLineEdit *filterField() const { return m_filter; }
    QListView *list() const { return m_list; }
    RepositoryRow *rows() const { return m_rows; }
    RepositoryListModel *model() const { return m_model; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadIfStale();
    void refresh();
    void refreshRows();
    void fitList();

    AppState &m_state;
    QPointer<GitHubAccounts> m_accounts;
    RepositoryProjects *m_projects;
    QWidget *m_headerRow;
    QLabel *m_header;
    Spinner *m_spinner;
    QPushButton *m_refresh;
    QLineEdit *m_filter;
    QLabel *m_status;
    QLabel *m_hint;
    QListView *m_list;
    RepositoryListModel *m_model;
    RepositoryRow *m_rows;
    QLabel *m_footer;
    int m_viewportWidth = -1;
};

} // namespace quorvel
