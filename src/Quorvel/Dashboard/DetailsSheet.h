#pragma once

#include "QuorvelShared/Projects/Project.h"

#include <QDialog>

class QPushButton;

namespace quorvel {

class AppState;
class ProjectDetailView;

// The project's details form in a window-modal sheet over the Dashboard, with "Done"
// (Return) to close it; Escape closes it too. Edits go into the library as they are made,
// so closing never loses one. At least 560 by 560, first shown at 640 by 720. GUI thread.
class DetailsSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int minimumSide = 560;
    static constexpr QSize idealSize {640, 720};

    DetailsSheet(AppState &state, const Project &project, QWidget *parent = nullptr);

    ProjectDetailView *detailView() const { return m_details; }
    QPushButton *doneButton() const { return m_done; }

private:
    ProjectDetailView *m_details;
    QPushButton *m_done;
};

} // namespace quorvel
