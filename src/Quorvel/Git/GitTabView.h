#pragma once

#include "QuorvelShared/Projects/Project.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace quorvel {

class AppState;
class SegmentedPicker;

// A project's GitHub tab: the commits of the folder shown or the project's pull requests,
// issues and checks, as the application-wide section choice says. While the folder cannot
// be used the commits give way to a way to find it again. GUI thread.
class GitTabView : public QWidget {
    Q_OBJECT
public:
    GitTabView(AppState &state, const Project &project, const ProjectFolder &folder, bool folderIsUsable,
        QWidget *parent = nullptr);

    SegmentedPicker *sectionPicker() const { return m_picker; }
    // The page under the picker: the history, the activity or the missing-folder page.
    QWidget *content() const { return m_content; }

private:
    void showSection();

    AppState &m_state;
    Project m_project;
    ProjectFolder m_folder;
    bool m_folderIsUsable;
    SegmentedPicker *m_picker;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_content;
};

} // namespace quorvel
