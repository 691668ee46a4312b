#pragma once

#include "Quorvel/Dashboard/DashboardTint.h"
#include "QuorvelCore/Analysis/ProjectInsights.h"
#include "QuorvelShared/ProjectFile/QuorvelFile.h"
#include "QuorvelShared/Projects/Project.h"
#include "QuorvelShared/Projects/TaskProgress.h"

#include <QList>
#include <QWidget>

#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace quorvel {

class AppState;
class PlanTaskRow;
class Spinner;
struct DashboardState;

// What the Plan card shows of a project: a spinner before the project's first scan, the
// plan of its QUORVEL.md once a scan parsed one, and the offer to set the file up when a
// scan found none.
enum class PlanCardForm { loading, plan, setUp };
PlanCardForm planCardForm(const ProjectInsights *insights);

// One listed section of the plan: its title, the section its tasks are in, its symbol and
// tint, and its open tasks in file order.
struct PlanSection {
    QString title;
    QuorvelFile::Section section = QuorvelFile::Section::next;
    QString systemImage;
    DashboardTint tint = DashboardTint::secondary;
    QList<QuorvelFile::Item> items;
    friend bool operator==(const PlanSection &, const PlanSection &) = default;
};

// The plan of a parsed project file: the progress over its checkbox tasks (none without
// one), then the open tasks of Blocked, Now and Next (its first five) as sections, each
// left out when it has none, and whether nothing at all is open. Done tasks are never
// listed. Pure.
struct PlanContent {
    static constexpr qsizetype maxNextItems = 5;

    std::optional<TaskProgress> progress;
    QList<PlanSection> sections;
    bool nothingOpen = false;

    static PlanContent of(const QuorvelFile &file);
    // "1 of 3 done".
    static QString progressText(const TaskProgress &progress);
    friend bool operator==(const PlanContent &, const PlanContent &) = default;
};

// The content of the Dashboard's Plan card (the page frames it as "Plan" with the symbol
// "list.bullet.clipboard"): what QUORVEL.md says is blocked, in progress and next, with a
// progress bar and a chat button on every task; or, for a project without the file, what
// the file is and two ways to have Claude Code write it, which wait while the main folder
// can't be used. Below the plan, while Git lists the main folder's QUORVEL.md as untracked,
// a link keeps it out of Git on this computer. The page hands it the project, its scan and
// the two facts of its Git state whenever one changes; the folder's availability it
// follows itself. GUI thread.
class PlanCard : public QWidget {
    Q_OBJECT
public:
    static const QString title;
    static const QString systemImage;

    PlanCard(AppState &state, const Project &project, QWidget *parent = nullptr);

    // `isRepository`: the main folder is in a Git repository;
    // `statusFileIsUntracked`: Git lists the main folder's QUORVEL.md as untracked.
    void setData(const Project &project, const std::optional<ProjectInsights> &insights, bool isRepository,
        bool statusFileIsUntracked);
    // The same, with both facts read from the page's loaded state: the main folder's own
    // inspection decides whether it is a repository.
    void setData(
        const Project &project, const std::optional<ProjectInsights> &insights, const DashboardState &dashboard);

    PlanCardForm form() const { return m_form; }
    const PlanContent &content() const { return m_content; }
    Spinner *spinner() const { return m_spinner; }
    QProgressBar *progressBar() const { return m_progress; }
    QLabel *progressLabel() const { return m_progressLabel; }
    const QList<PlanTaskRow *> &rows() const { return m_rows; }
    QLabel *nothingOpenLabel() const { return m_nothingOpen; }
    QLabel *footer() const { return m_footer; }
    QPushButton *keepOutOfGitLink() const { return m_keepOut; }
    QLabel *setUpText() const { return m_setUpText; }
    QPushButton *setUpButton() const { return m_setUp; }
    QPushButton *setUpOnlyHereButton() const { return m_setUpOnlyHere; }

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildPlan();
    QWidget *buildSetUp();
    void showContent(const PlanContent &content);
    void followAvailability();
    void restyle();

    AppState &m_state;
    Project m_project;
    PlanCardForm m_form = PlanCardForm::loading;
    PlanContent m_content;
    bool m_contentShown = false;

    Spinner *m_spinner;
    QWidget *m_plan;
    QWidget *m_progressBox;
    QProgressBar *m_progress;
    QLabel *m_progressLabel;
    QWidget *m_sections;
    QVBoxLayout *m_sectionsLayout;
    QList<QWidget *> m_sectionBoxes;
    QList<PlanTaskRow *> m_rows;
    QLabel *m_nothingOpen;
    QLabel *m_footer;
    QPushButton *m_keepOut;
    QWidget *m_setUpBox;
    QLabel *m_setUpText;
    QWidget *m_setUpButtons;
    QPushButton *m_setUp;
    QPushButton *m_setUpOnlyHere;
};

} // namespace quorvel
