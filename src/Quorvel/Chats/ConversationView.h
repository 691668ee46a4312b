#pragma once

#include "Quorvel/Chats/ChatFindState.h"
#include "Quorvel/Chats/RunningChat.h"
#include "Quorvel/Main/FindBar.h"
#include "QuorvelCore/Agents/ClaudeMessage.h"
#include "QuorvelCore/Agents/ClaudeSession.h"
#include "QuorvelShared/Agents/CodingAgent.h"
#include "QuorvelShared/Foundation/Expected.h"
#include "QuorvelShared/Projects/Project.h"

#include <QSet>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QFrame;
class QLabel;
class QStackedWidget;
class QTimeZone;
class QToolButton;

namespace quorvel {

class AppState;
class ChatTurnList;
class ChatTurnModel;
class ClampedLabel;
class RunningLabel;
class Spinner;
struct FileReadError;
template<typename T> class LoadCoalescer;

// The reader of one recorded chat, in place of its list: a header (back, title and details,
// Resume or the running label and Show Terminal, T3 Code, Find, Copy, Trash), the find bar,
// and the conversation as turns, read off the GUI thread and built only near the viewport.
//
// The chat is read again when the list hands it in with another id or a later last
// activity; until the new read ends the old messages stay (another chat shows the spinner
// instead). The find bar's state and the open work lists outlive such reloads; the work
// lists close when the chat is another one. GUI thread.
class ConversationView : public QWidget, private FindBar::Target {
    Q_OBJECT
public:
    using Action = std::function<void()>;

    // `trash` empty: no Trash button (Codex chats).
    ConversationView(AppState &state, const Project &project, CodingAgent agent, const ClaudeSession &session,
        const std::optional<RunningChat> &running, const std::optional<QUrl> &t3Link, Action close, Action trash,
        QWidget *parent = nullptr);
    ~ConversationView() override;

    // The list hands the chat in again after each reload and each change of its running
    // state or link; a newer last activity, or another chat, reads it again.
    void setChat(
        const ClaudeSession &session, const std::optional<RunningChat> &running, const std::optional<QUrl> &t3Link);

    const ClaudeSession &session() const { return m_session; }

    // The most messages a chat is read up to, from its beginning.
    static constexpr qint64 messageLimit = 2000;

    // "Started Jun 1, 2025, 10:00 AM · last used yesterday · 3 prompts · main · model": the
    // start in the abbreviated date and short time, the last use relative to `now`, the
    // prompt count, the branch when there is one and each model. Pure.
    static QString details(
        const ClaudeSession &session, const QDateTime &now, const QTimeZone &zone, const char *locale = nullptr);
    // What the reader says about a chat file it could not read.
    static QString readErrorText(const QString &path, const FileReadError &error);
    // The chat's first `limit` messages from its agent's file, or why it can't be read in
    // the reader's words. Blocks on the file: call it on a worker.
    static Expected<QList<ClaudeMessage>, QString> readMessages(
        CodingAgent agent, const ClaudeSession &session, qint64 limit = messageLimit);

    // The read: none while the first read runs.
    enum class ReadState { loading, read, failed };
    ReadState readState() const { return m_readState; }
    // The messages of the last good read (none after a failure).
    const QList<ClaudeMessage> &messages() const;
    // The failed read's text; empty otherwise.
    const QString &errorText() const { return m_error; }
    bool isLoading() const;

    // The find bar and what it found.
    const ChatFindState &find() const { return m_find; }
    // Opens the find bar with the focus in its field (the Find button, Ctrl+F).
    void openFind();
    // Turn ids of the replies whose work list is open.
    const QSet<qint64> &openWork() const { return m_openWork; }

    // Resume, or the copy of the chat as Markdown (only once it was read).
    void resume();
    void copyChat();

    FindBar *findBar() const { return m_findBar; }
    ChatTurnModel *turnModel() const { return m_model; }
    ChatTurnList *turnList() const { return m_list; }
    QToolButton *backButton() const { return m_back; }
    ClampedLabel *titleLabel() const { return m_title; }
    QLabel *detailsLabel() const { return m_details; }
    QToolButton *resumeButton() const { return m_resume; }
    RunningLabel *runningLabel() const { return m_runningLabel; }
    QToolButton *showTerminalButton() const { return m_showTerminal; }
    QToolButton *t3CodeButton() const { return m_t3; }
    QToolButton *findButton() const { return m_findButton; }
    QToolButton *copyButton() const { return m_copy; }
    // Null without a trash action.
    QToolButton *trashButton() const { return m_trash; }
    // What shows under the header: the spinner, the notice of a failed read, or the turns.
    QWidget *shownContent() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    struct Read {
        bool ok = false;
        QList<ClaudeMessage> messages;
        QString error;
    };

    // FindBar::Target
    void findOpened() override;
    void findTextChanged(const QString &text) override;
    void findStep(int delta) override;
    void findClosed() override;
    QString findCountText() const override;
    bool hasFindMatches() const override;

    static QString loadKey(const ClaudeSession &session);
    void loaded(const Read &read);
    // The notice of a failed read goes.
    void dropUnavailable();
    void showHeader();
    void applyIcons();
    void updateMatches();
    // After every change of the find state: the highlights, and a turn to show when the
    // current match changed.
    void findChanged();
    void goToMatch(qint64 messageID);
    QWidget *makeTurn(int row, QWidget *parent);
    void applyFind(int row, QWidget *widget) const;
    void setWorkOpen(qint64 turnID, bool open);

    AppState &m_state;
    Project m_project;
    CodingAgent m_agent;
    ClaudeSession m_session;
    std::optional<RunningChat> m_running;
    std::optional<QUrl> m_t3Link;
    Action m_close;
    Action m_trashAction;

    ReadState m_readState = ReadState::loading;
    QString m_error;
    ChatFindState m_find;
    QSet<qint64> m_openWork;
    // The current match the view last went to.
    std::optional<qint64> m_shownMatchID;
    QString m_loadKey;
    LoadCoalescer<Read> *m_load = nullptr;

    QToolButton *m_back;
    ClampedLabel *m_title;
    QLabel *m_details;
    QToolButton *m_resume;
    RunningLabel *m_runningLabel;
    QToolButton *m_showTerminal;
    QToolButton *m_t3;
    QToolButton *m_findButton;
    QToolButton *m_copy;
    QToolButton *m_trash = nullptr;
    QWidget *m_findRow;
    QFrame *m_divider;
    FindBar *m_findBar;
    QStackedWidget *m_content;
    Spinner *m_spinner;
    QWidget *m_unavailable = nullptr;
    ChatTurnModel *m_model;
    ChatTurnList *m_list;
};

} // namespace quorvel
