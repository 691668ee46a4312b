#pragma once

#include "QuorvelShared/Agents/CodingAgent.h"
#include "QuorvelShared/Projects/Project.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QMenu;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace quorvel {

class AppState;
class ClaudeActivityLabel;
class TerminalHost;
class TerminalTabBar;

// The terminal side panel of a project's page: a toolbar (title, the selected tab's agent
// state, dictation, starting a coding agent, another terminal, more actions, hiding), the
// dictation bar, the tab bar when there is more than one tab or a run tab, and the selected
// tab's terminal, or the ended or empty states. It keeps nothing of its own: everything is
// read from the application state and its terminal sessions, and rebuilt (once per turn of
// the event loop) when they change. GUI thread.
class ClaudeTerminalPanel : public QWidget {
    Q_OBJECT
public:
    ClaudeTerminalPanel(const Project &project, AppState &state, QWidget *parent = nullptr);

    // What the lower part shows.
    enum class Content { ended, terminal, noTerminal, opening };
    Content content() const { return m_content; }
    // The More menu as it is built when opened.
    void fillMoreMenu(QMenu &menu);
    void startAgent(CodingAgent agent);
    void restart(const QUuid &tabID);
    void close(const QUuid &tabID);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void scheduleRebuild();
    void rebuild();
    QWidget *emptyState(const QString &title, const QList<QPair<QString, std::function<void()>>> &buttons);

    Project m_project;
    QPointer<AppState> m_state;
    QTimer *m_rebuild;
    QWidget *m_activitySlot;
    ClaudeActivityLabel *m_activity = nullptr;
    QToolButton *m_start;
    QToolButton *m_newTerminal;
    QToolButton *m_more;
    QWidget *m_tabBarArea;
    TerminalTabBar *m_tabBar = nullptr;
    QStackedWidget *m_lower;
    TerminalHost *m_host;
    QWidget *m_endedState = nullptr;
    QWidget *m_noTerminalState = nullptr;
    QWidget *m_openingState;
    Content m_content = Content::opening;
};

} // namespace quorvel
