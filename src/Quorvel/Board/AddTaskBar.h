#pragma once

#include "QuorvelCore/Library/FolderAvailability.h"
#include "QuorvelShared/Projects/Project.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quorvel {

class AppState;
class CoalescedUpdate;
class SegmentedPicker;

// The Scheduled page's strip for a new task: a field for its text, a picker of the projects
// that may receive it, Today or This Week, and Add, which writes the task under Next in the
// project's QUORVEL.md and puts it on the Smart Schedule plan (AppState::addScheduledTask),
// with the message of a failed add under the row. The bar decides which projects are
// offered, which one is preselected (remembered in `scheduledAddProject`), and when Add can
// be used; the text rules are the state's. Return adds from the field, and from the pickers
// and the button while Add can be used. GUI thread.
class AddTaskBar : public QWidget {
    Q_OBJECT
public:
    // `boardProject`: the project the page is filtered to, if any.
    AddTaskBar(AppState &state, const std::optional<QUuid> &boardProject, QWidget *parent = nullptr);

    // Whether a project may receive a task: neither shipped nor archived, its main folder
    // usable (there or moved), and a QUORVEL.md found by its last scan.
    static bool offers(const Project &project, const FolderAvailability &availability, bool scannedFile);
    // The project to preselect among the offered ones: the page's filter, else the one
    // remembered, else the first offered; none when no project is offered.
    static std::optional<QUuid> preferredProject(const std::optional<QUuid> &boardProject,
        const std::optional<QUuid> &lastProject, const QList<Project> &offered);

    // The offered projects, in library order.
    QList<Project> projects() const;
    // Chooses the preferred project among `offered`.
    void chooseProject(const QList<Project> &offered);
    // Adds the typed text, as typed, to the chosen project; nothing without a chosen
    // project or while an add is under way.
    void add();

    const std::optional<QUuid> &boardProject() const { return m_boardProject; }
    // A new filter chooses again.
    void setBoardProject(const std::optional<QUuid> &project);
    // The chosen identifier; it may name a project no longer offered until the next choice.
    const std::optional<QUuid> &projectID() const { return m_projectID; }
    // The offered project `projectID` names.
    std::optional<Project> chosenProject() const;
    QString text() const;
    bool today() const { return m_today; }
    const std::optional<QString> &problem() const { return m_problem; }
    bool isAdding() const { return m_isAdding; }

    // Takes pending changes of the library and the scans over now (tests).
    void flush();

    // Parts, for tests.
    QLineEdit *taskField() const { return m_field; }
    QComboBox *projectPicker() const { return m_picker; }
    SegmentedPicker *whenPicker() const { return m_when; }
    QPushButton *addButton() const { return m_add; }
    QLabel *problemText() const { return m_problemText; }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void setProjectID(const std::optional<QUuid> &projectID);
    void showProjects(const QList<Project> &offered);
    void showAddButton();
    void showProblem();
    void finishAdding(const std::optional<QString> &answer);

    AppState &m_state;
    std::optional<QUuid> m_boardProject;
    std::optional<QUuid> m_projectID;
    bool m_today = true;
    std::optional<QString> m_problem;
    bool m_isAdding = false;
    // The offered identifiers last seen: a change while none is chosen chooses again.
    QList<QUuid> m_offeredIDs;

    QLineEdit *m_field;
    QComboBox *m_picker;
    SegmentedPicker *m_when;
    QPushButton *m_add;
    QWidget *m_problemLine;
    QLabel *m_problemSymbol;
    QLabel *m_problemText;
    CoalescedUpdate *m_update;
};

} // namespace quorvel
