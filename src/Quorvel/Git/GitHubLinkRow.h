#pragma once

#include "Quorvel/Main/Popover.h"
#include "QuorvelShared/GitHub/GitHubRepository.h"
#include "QuorvelShared/Projects/Project.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

namespace quorvel {

class AppState;
class ChooseRepositoryForm;

// The line of the Git status panel naming the GitHub repository a project is linked to,
// with ways to link one, change or drop the link, and open it on GitHub. `detected` is the
// repository the main folder's remotes point to. Follows the library. GUI thread.
class GitHubLinkRow : public QWidget {
    Q_OBJECT
public:
    GitHubLinkRow(AppState &state, const Project &project, const std::optional<GitHubRepository> &detected,
        QWidget *parent = nullptr);
    ~GitHubLinkRow() override;

    void setDetected(const std::optional<GitHubRepository> &detected);

    // What the row shows for the main folder's link and the detected repository.
    enum class Case { linked, detected, notLinked };
    struct Note {
        QString text;
        bool isWarning = false;
        friend bool operator==(const Note &, const Note &) = default;
    };
    struct Presentation {
        Case shown = Case::notLinked;
        std::optional<Note> note;
        // The title of the button that links the detected repository instead.
        std::optional<QString> switchTitle;
        friend bool operator==(const Presentation &, const Presentation &) = default;
    };
    static Presentation presentation(
        const std::optional<GitHubRepository> &linked, const std::optional<GitHubRepository> &detected);

    // Whether the repository chooser is open, and opening it.
    bool isChoosing() const { return m_chooser != nullptr; }
    void choose();
    // The open chooser's form, else null.
    ChooseRepositoryForm *chooser() const;

private:
    void projectsChanged();
    void rebuild();
    void link(const std::optional<GitHubRepository> &repository);
    QWidget *repositoryName(const GitHubRepository &repository, bool secondary);

    AppState &m_state;
    Project m_project;
    std::optional<GitHubRepository> m_detected;
    QLabel *m_label;
    // The labelled line's content, under which the chooser opens.
    QWidget *m_content;
    QLabel *m_note;
    QWidget *m_switchLine;
    QPushButton *m_switch;
    QPointer<Popover> m_chooser;
};

} // namespace quorvel
