#pragma once

#include "QuorvelShared/Projects/Project.h"

#include <QWidget>

namespace quorvel {

class AppState;
struct GitSnapshot;

// The commit history of one folder of a project: the commits with their graph and badges,
// the working copy's changes above them while there are any, and the selected entry's
// detail beside the list. Only reads. GUI thread.
class CommitsView : public QWidget {
    Q_OBJECT
public:
    CommitsView(AppState &state, const Project &project, const ProjectFolder &folder, QWidget *parent = nullptr);
    ~CommitsView() override;

    // The working copy's changes counted on one line: "2 staged · 3 new"; empty when clean.
    static QString summary(const GitSnapshot &changes);
};

} // namespace quorvel
