#pragma once

#include "QuorvelCore/GitHub/GitHubAPI.h"
#include "QuorvelShared/GitHub/GitHubRepository.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;

namespace quorvel {

class AppState;
class GitHubAccounts;
class RepositoryProjects;
class Spinner;
struct Project;

// The small form in which the user names the GitHub repository to link to a project: an
// owner/name pair or an address typed or pasted into the field, or one of the repositories
// the signed-in accounts share with the application, picked from the list under it. It
// changes nothing itself: it hands the repository to `link`, or gives up through `cancel`.
// Down moves from the field into the list, Return links, Escape cancels. GUI thread.
class ChooseRepositoryForm : public QWidget {
    Q_OBJECT
public:
    using Link = std::function<void(const GitHubRepository &)>;
    using Cancel = std::function<void()>;

    // `projectID` is the project being linked, left out of the "Linked to" hints.
    ChooseRepositoryForm(AppState &state, const QUuid &projectID, const std::optional<GitHubRepository> &initial,
        Link link, Cancel cancel, QWidget *parent = nullptr);
    ~ChooseRepositoryForm() override;

    // The line under the field.
    struct Status {
        QString text;
        bool isWarning = false;
        friend bool operator==(const Status &, const Status &) = default;
    };
    static Status status(const QString &input);
    // The pair the empty field's caption shows.
    static QString samplePair();

    // Positions in `repositories` of those offered for the field's text: every one until
    // the text (blanks trimmed) is neither empty nor `initial`'s full name, then those whose
    // full name or summary holds it, letter case ignored.
    static QList<qsizetype> suggestions(const QList<GitHubRemoteRepository> &repositories, const QString &input,
        const std::optional<GitHubRepository> &initial);

    // What stands at the trailing end of a suggestion, and its tooltip. `linked` is the
    // first other project linked to the repository.
    enum class MarkKind { none, checkmark, linkedProject };
    struct Mark {
        MarkKind kind = MarkKind::none;
        QString text;
        QString toolTip;
        friend bool operator==(const Mark &, const Mark &) = default;
    };
    static Mark mark(
        const GitHubRemoteRepository &remote, const std::optional<GitHubRepository> &initial, const Project *linked);

    // The suggestion list's roles for a row's mark (MarkKind as a number) and its text.
    static constexpr int markKindRole = Qt::UserRole + 2;
    static constexpr int markTextRole = Qt::UserRole + 3;

    // The line standing for an empty suggestion list.
    static QString emptyText(bool isLoading, bool hasRepositories);

    QLineEdit *field() const { return m_field; }
    QListView *suggestionList() const { return m_list; }
    // Links what the field names; nothing when it names no repository.
    void submit();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followAccounts();
    void inputChanged();
    void refreshSection();
    void chooseRepositories();
    void openSettings();
    void linkRow(int row);

    class Model;

    AppState &m_state;
    QUuid m_projectID;
    std::optional<GitHubRepository> m_initial;
    Link m_link;
    Cancel m_cancel;
    QPointer<GitHubAccounts> m_accounts;
    RepositoryProjects *m_projects;
    bool m_shown = false;

    QLineEdit *m_field;
    QLabel *m_status;
    QStackedWidget *m_section;
    Spinner *m_spinner;
    QListView *m_list;
    Model *m_model;
    QLabel *m_empty;
    QPushButton *m_choose;
    QPushButton *m_linkButton;
};

} // namespace quorvel
