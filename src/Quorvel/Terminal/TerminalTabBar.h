#pragma once

#include "QuorvelShared/Projects/Project.h"

#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QScrollArea;
class QTimer;

namespace quorvel {

class TerminalSessions;

// The strip of a project's terminal tabs in the terminal panel: each tab can be selected
// and closed (stop, then remove; nothing is asked), shows its title, a play icon for a run
// tab and its agent's dot. Scrolls sideways without a scroll bar when the tabs are wider
// than the panel. Keeps nothing of its own: rebuilt from the terminal sessions' changes,
// once per turn of the event loop. GUI thread.
class TerminalTabBar : public QWidget {
    Q_OBJECT
public:
    TerminalTabBar(const Project &project, TerminalSessions &sessions, QWidget *parent = nullptr);

    // Closes a tab as its close button does.
    void closeTab(const QUuid &tabID);

private:
    void scheduleRebuild();
    void rebuild();

    Project m_project;
    QPointer<TerminalSessions> m_sessions;
    QScrollArea *m_scroll;
    QWidget *m_row;
    QHBoxLayout *m_rowLayout;
    QTimer *m_rebuild;
};

} // namespace quorvel
