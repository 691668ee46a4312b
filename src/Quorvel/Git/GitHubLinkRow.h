#pragma once

#include "QuorvelShared/GitHub/GitHubRepository.h"
#include "QuorvelShared/Projects/Project.h"

#include <QWidget>

#include <optional>

namespace quorvel {

class AppState;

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
};

} // namespace quorvel
