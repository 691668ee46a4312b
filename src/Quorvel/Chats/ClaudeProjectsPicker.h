#pragma once

#include <QDialog>
#include <QWidget>

#include <functional>

namespace quorvel {

class AppState;

// The folders of Claude Code's history that no project holds yet, to add with tick
// boxes. It reports how many it lists once loaded (`onLoaded`) and how many were added
// (`onAdded`); with none it shows nothing when `hidesWhenEmpty`, else a line saying so.
// This version finds no folders in the history.
class ClaudeProjectsPicker : public QWidget {
    Q_OBJECT
public:
    ClaudeProjectsPicker(AppState &state, std::function<void(int)> onAdded, std::function<void(int)> onLoaded,
                         bool hidesWhenEmpty, QWidget *parent = nullptr);
};

// The sheet that adds projects found in Claude Code's history; closing it clears the
// state's `showsClaudeProjects`.
class ClaudeProjectsSheet : public QDialog {
    Q_OBJECT
public:
    explicit ClaudeProjectsSheet(AppState &state, QWidget *parent = nullptr);
};

} // namespace quorvel
