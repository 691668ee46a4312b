#pragma once

#include "Quorvel/Style/Style.h"
#include "QuorvelShared/GitHub/GitHubActivity.h"
#include "QuorvelShared/Projects/Project.h"

#include <QAbstractButton>
#include <QTextDocument>

#include <optional>

class QPushButton;
class QTimeZone;

// The rows of a repository's activity sections: a pull request or issue, the latest
// Actions run, the line of a pull request's reviewers and the notice for a permission the
// GitHub App lacks. Outside text (titles, logins, team and workflow names, branches) is
// shown as plain text. GUI thread.
namespace quorvel {

class AppState;

// A button whose whole rectangle is clickable and whose label is made of other widgets,
// laid out by its own layout; clicks on them reach the button.
class ActivityRowButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ActivityRowButton(QWidget *parent = nullptr);

    // Lets clicks on the label's widgets through to the button; call once they are made.
    void letClicksThrough();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
};

// "Reviewers: ", then each reviewer's name (with " (team)" for a team) and its state word
// in the state's colour, as one wrapped line of small secondary text.
class ReviewersLine : public QWidget {
    Q_OBJECT
public:
    // A piece of the line: plain text, or a state word to colour.
    struct Run {
        QString text;
        std::optional<GitHubActivity::Reviewer::State> state;
        friend bool operator==(const Run &, const Run &) = default;
    };
    static QList<Run> runs(const QList<GitHubActivity::Reviewer> &reviewers);
    static QString word(GitHubActivity::Reviewer::State state);
    // The colour of a state word; none is the secondary text colour.
    static std::optional<NamedColor> color(GitHubActivity::Reviewer::State state);

    explicit ReviewersLine(const QList<GitHubActivity::Reviewer> &reviewers, QWidget *parent = nullptr);

    QString text() const { return m_document.toPlainText(); }
    // The line as laid out, with its colours.
    const QTextDocument &document() const { return m_document; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void fill();

    QList<Run> m_runs;
    QTextDocument m_document;
};

// The row of the latest Actions run: opens the run's page.
class RunRow : public ActivityRowButton {
    Q_OBJECT
public:
    RunRow(AppState &state, const GitHubActivity::WorkflowRun &run, QWidget *parent = nullptr);

    // The workflow's name, the branch when set, and when the run started, joined by " · ".
    static QString details(const GitHubActivity::WorkflowRun &run, const QDateTime &now, const QTimeZone &zone,
        const char *locale = nullptr);
    static QString symbol(GitHubActivity::WorkflowRun::Outcome::Kind kind);
    // The outcome's colour; none is the secondary text colour.
    static std::optional<NamedColor> color(GitHubActivity::WorkflowRun::Outcome::Kind kind);
};

// A pull request or an issue: the row that opens it and, for pull requests, "Review with
// Claude", which follows whether the project's main folder can be used.
class ActivityItemRow : public QWidget {
    Q_OBJECT
public:
    ActivityItemRow(AppState &state, const Project &project, const GitHubActivity::Item &item, const QString &icon,
        const std::optional<GitHubRepository> &reviewIn, QWidget *parent = nullptr);

    ActivityRowButton *openButton() const { return m_open; }
    // None for issues.
    QPushButton *reviewButton() const { return m_review; }

private:
    void updateReviewButton();

    AppState &m_state;
    Project m_project;
    ActivityRowButton *m_open;
    QPushButton *m_review = nullptr;
};

// What to do when the GitHub App lacks a permission: the sentence, the advice and a way to
// the installations page.
class PermissionNeeded : public QWidget {
    Q_OBJECT
public:
    PermissionNeeded(AppState &state, const QString &permission, QWidget *parent = nullptr);

    static QString sentence(const QString &permission);
    // `/settings/installations` on GitHub's web site.
    static QUrl installationsPage(const QUrl &webBase);
};

} // namespace quorvel
