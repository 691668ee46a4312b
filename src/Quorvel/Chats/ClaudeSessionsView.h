#pragma once

#include "QuorvelShared/Agents/CodingAgent.h"
#include "QuorvelShared/Projects/Project.h"

#include <QWidget>

class QVBoxLayout;

namespace quorvel {

class AppState;
class ChatListView;
class SegmentedPicker;
template<typename T> class LoadCoalescer;

// A project's Chats tab: the Claude Code sessions or the Codex CLI chats of the project,
// with a switch between the two only where it helps (the project has Codex chats, or the
// chosen coding agent is Codex). The switch's choice belongs to the tab: it starts from the
// coding-agent setting and never changes it. Whether the project has Codex chats is checked
// off the GUI thread while the tab shows, again after each refresh. GUI thread.
class ClaudeSessionsView : public QWidget {
    Q_OBJECT
public:
    ClaudeSessionsView(AppState &state, const Project &project, QWidget *parent = nullptr);
    ~ClaudeSessionsView() override;

    // What the tab shows for the coding-agent setting, whether the project has Codex chats
    // and the agent picked on the tab (the setting until the user picks): the switch only for
    // a project with Codex chats or the setting Codex; without it, always Claude.
    struct Choice {
        bool showsSwitch = false;
        CodingAgent agent = CodingAgent::claude;
        friend bool operator==(const Choice &, const Choice &) = default;
    };
    static Choice choice(CodingAgent setting, bool hasCodexChats, CodingAgent picked);

    // Null while the switch is hidden.
    SegmentedPicker *agentSwitch() const;
    ChatListView *list() const { return m_list; }
    CodingAgent agent() const { return m_agent; }
    bool hasCodexChats() const { return m_hasCodexChats; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString checkKey() const;
    void requestCheck();
    void apply();
    void pick(CodingAgent agent);

    AppState &m_state;
    const Project m_project;
    CodingAgent m_agent;
    bool m_hasCodexChats = false;
    QWidget *m_switchRow;
    SegmentedPicker *m_switch;
    QVBoxLayout *m_layout;
    ChatListView *m_list = nullptr;
    LoadCoalescer<bool> *m_check;
    QString m_lastKey;
};

} // namespace quorvel
