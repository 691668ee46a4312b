#pragma once

#include "QuorvelShared/Projects/Project.h"

#include <QWidget>

namespace quorvel {

class AppState;

// A project's GitHub activity: for each linked repository its latest CI run, open pull
// requests and open issues; or how to link a repository or sign in. GUI thread.
class GitHubActivityView : public QWidget {
    Q_OBJECT
public:
    GitHubActivityView(AppState &state, const Project &project, QWidget *parent = nullptr);
    ~GitHubActivityView() override;
};

} // namespace quorvel
