#pragma once

#include "Quorvel/Dashboard/DashboardTint.h"
#include "QuorvelCore/Pages/WorkspaceTabs.h"
#include "QuorvelCore/Today/NextSteps.h"
#include "QuorvelShared/Projects/Project.h"

#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

namespace quorvel {

class AppState;
class ClampedLabel;

// One suggestion of the What's next card: the symbol of its kind in the kind's tint, its
// title and, when it has one, its detail (each at most two lines), and the one button the
// kind offers: resume the last Claude session, open the failing CI run, bring up the
// terminal, view the pull requests or browse the code. "View" and "Code" show only while
// their workspace tab does, read again whenever the tab settings change. GUI thread.
class NextStepRow : public QWidget {
    Q_OBJECT
public:
    // What a row's button does.
    enum class Action { resume, openRun, terminal, viewPullRequests, browseCode };
    struct Look {
        QString symbol;
        DashboardTint tint = DashboardTint::secondary;
        friend bool operator==(const Look &, const Look &) = default;
    };
    struct Button {
        QString title;
        Action action = Action::terminal;
        friend bool operator==(const Button &, const Button &) = default;
    };

    // The symbol and tint of a kind.
    static Look look(NextStep::Kind::Case kind);
    // The button of a kind with the workspace tabs as they are shown; none for kinds that
    // have none, and for "View" and "Code" while their tab is hidden.
    static std::optional<Button> button(NextStep::Kind::Case kind, const WorkspaceTabLayout &tabs);
    // Carries the button's action out for the step in the project: Resume types
    // `claude --resume <session>` into the project's terminal; Open asks the browser for the
    // run's page (a failure becomes the window's alert); Terminal shows the terminal panel;
    // View shows the GitHub tab on its pull requests; Code shows the Code tab.
    static void perform(AppState &state, const Project &project, const NextStep &step, Action action);

    NextStepRow(AppState &state, const Project &project, const NextStep &step, QWidget *parent = nullptr);

    const NextStep &step() const { return m_step; }
    void setProject(const Project &project) { m_project = project; }
    QLabel *symbolLabel() const { return m_symbol; }
    ClampedLabel *titleLabel() const { return m_title; }
    ClampedLabel *detailLabel() const { return m_detail; }
    // The button while the row offers one, else null.
    QPushButton *actionButton() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyle();
    void followTabs();

    AppState &m_state;
    Project m_project;
    NextStep m_step;
    QLabel *m_symbol;
    ClampedLabel *m_title;
    ClampedLabel *m_detail;
    QPushButton *m_button;
    std::optional<Button> m_shownButton;
};

} // namespace quorvel
