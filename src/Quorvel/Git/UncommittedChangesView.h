#pragma once

#include "QuorvelShared/Git/GitSnapshot.h"
#include "QuorvelShared/Projects/Project.h"

#include <QWidget>

namespace quorvel {

class AppState;

// The working copy's changes of a folder: its branch and counts, then the staged and not
// staged diffs and the files Git does not track yet. GUI thread.
class UncommittedChangesView : public QWidget {
    Q_OBJECT
public:
    // `changes` comes from the history load of `generation` (the state's refresh generation
    // it ran for); the diffs are read again when either differs from the last ones.
    UncommittedChangesView(AppState &state, const Project &project, const ProjectFolder &folder,
        const GitSnapshot &changes, qint64 generation, QWidget *parent = nullptr);
    ~UncommittedChangesView() override;

    void setChanges(const GitSnapshot &changes, qint64 generation);
};

} // namespace quorvel
