#pragma once

#include "QuorvelShared/Projects/Project.h"

#include <QWidget>

namespace quorvel {

class AppState;

// The Git status of a project's main folder. While the folder cannot be used it reads
// nothing and says that the status will follow once the folder is found.
class GitStatusView : public QWidget {
    Q_OBJECT
public:
    GitStatusView(AppState &state, const Project &project, bool folderIsUsable, QWidget *parent = nullptr);
};

} // namespace quorvel
