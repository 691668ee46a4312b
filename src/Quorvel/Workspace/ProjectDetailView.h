#pragma once

#include "QuorvelCore/Library/FolderAvailability.h"
#include "QuorvelShared/Projects/Project.h"

#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace quorvel {

class AppState;
class CoalescedUpdate;

// What the folder problem says for an availability that makes the folder unusable; none
// for a usable folder.
struct FolderProblem {
    QString title;
    QString explanation;
    friend bool operator==(const FolderProblem &, const FolderProblem &) = default;
};
std::optional<FolderProblem> folderProblem(const FolderAvailability &availability);

// Why a project's main folder cannot be used, with "Locate Folder…" (unless the folder is
// there but cannot be opened), "Check Again" and "Remove Project…". GUI thread.
class FolderProblemView : public QWidget {
    Q_OBJECT
public:
    FolderProblemView(AppState &state, const Project &project, QWidget *parent = nullptr);

    // Shows the problem of an unusable availability.
    void show(const FolderAvailability &availability);
    QLabel *titleLabel() const { return m_title; }
    QLabel *explanationLabel() const { return m_explanation; }

private:
    QLabel *m_title;
    QLabel *m_explanation;
    QPushButton *m_locate = nullptr;
};

// The form that edits a project's name, description and status, shows where its main
// folder lies with buttons that open it, a folder problem while the folder cannot be used,
// and the folder's Git status. Edits go into the library keystroke by keystroke; the
// fields show the library's values, or the values the form was built with once the
// project has left the library. It keeps nothing of its own. GUI thread.
class ProjectDetailView : public QWidget {
    Q_OBJECT
public:
    ProjectDetailView(AppState &state, const Project &project, QWidget *parent = nullptr);

    QLineEdit *nameField() const { return m_name; }
    QPlainTextEdit *descriptionField() const { return m_description; }
    QComboBox *statusPicker() const { return m_status; }
    QLabel *pathLabel() const { return m_path; }
    QPushButton *terminalButton() const { return m_terminal; }
    FolderProblemView *problemView() const { return m_problem; }
    QWidget *gitSection() const { return m_git; }
    // Runs a pending update now (tests).
    void flush();

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void fitDescription();
    void showPath();
    // The library's project, or the form's own once it has left the library.
    Project current() const;

    AppState &m_state;
    const Project m_project;
    QLineEdit *m_name;
    QLabel *m_path;
    QPushButton *m_fileManager;
    QPushButton *m_terminal;
    FolderProblemView *m_problem;
    QComboBox *m_status;
    QPlainTextEdit *m_description;
    QVBoxLayout *m_gitLayout;
    QWidget *m_git = nullptr;
    std::optional<bool> m_gitUsable;
    CoalescedUpdate *m_update;
};

} // namespace quorvel
