#pragma once

#include "QuorvelCore/Git/GitCommit.h"
#include "QuorvelShared/Projects/Project.h"

#include <QWidget>

namespace quorvel {

class AppState;
struct GitCommitDetail;

// One commit of the history: its subject, badges, hash, author and date, a note for merges,
// a way to its page on GitHub, and under them the message's body with the changed files,
// read from Git when shown. GUI thread.
class CommitDetailView : public QWidget {
    Q_OBJECT
public:
    CommitDetailView(AppState &state, const Project &project, const ProjectFolder &folder, const GitCommit &commit,
        QWidget *parent = nullptr);
    ~CommitDetailView() override;

    // The commit message without its subject line, trimmed at both ends.
    static QString body(const GitCommitDetail &detail);
};

} // namespace quorvel
