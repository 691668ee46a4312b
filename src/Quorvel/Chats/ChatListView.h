#pragma once

#include "Quorvel/Chats/ChatListModel.h"
#include "Quorvel/Chats/ConversationView.h"
#include "QuorvelCore/Agents/ClaudeMessage.h"
#include "QuorvelShared/Foundation/Expected.h"
#include "QuorvelShared/Projects/Project.h"

#include <QFuture>
#include <QWidget>

#include <atomic>
#include <memory>
#include <optional>

class QLineEdit;
class QListView;
class QMenu;
class QStackedWidget;
class QVBoxLayout;

namespace quorvel {

class AppState;
class Spinner;
template<typename T> class LoadCoalescer;

// The chat list of one agent in a project's Chats tab: a spinner until the first load, then
// the agent's empty state, or a search field over the found chats (a model painted by
// ChatRowDelegate) or the no-results page; a chat opens in the reader in place of the list.
// The load is keyed by the project's folders and the refresh generation: a new key loads at
// once, a raised generation loads spaced; it runs while the page is shown and again at each
// showing. Running marks follow the terminals' agents. What differs between the agents (the
// reads, resuming, starting, the trash) comes from the subclass and its ChatListPolicy.
// GUI thread.
class ChatListView : public QWidget {
    Q_OBJECT
public:
    ~ChatListView() override;

    enum class Showing { loading, empty, chats, noResults, reader };
    Showing showing() const;

    ChatListModel &model() const { return *m_model; }
    // Whether the list shows what the search field's text finds (the search runs off the GUI
    // thread).
    bool isSearchSettled() const;
    QLineEdit *searchField() const { return m_search; }
    QListView *listView() const { return m_list; }
    ConversationView *reader() const { return m_reader; }
    const std::optional<QString> &openSessionID() const { return m_openSessionID; }

    // Opens the first loaded chat with this id in the reader (nothing for an unknown id).
    void openChat(const QString &id);
    // Back to the list.
    void closeReader();
    // The chat's menu, built now from its running state and link; the caller owns it.
    QMenu *makeRowMenu(const ClaudeSession &chat);
    // The terminals' running agents; the view follows TerminalSessions by itself.
    void setRunningTabs(const QList<RunningClaude> &tabs);
    // Loads again (as a raised refresh generation does).
    void reload();

    static constexpr int refreshSpacingMs = 500;

protected:
    ChatListView(AppState &state, const Project &project, const ChatListPolicy &policy, QWidget *parent);

    // The project as the library has it now (its folders may have changed).
    Project currentProject() const;
    QStringList usablePaths(const Project &project) const;

    // Reads the chats of the usable folders, off the GUI thread.
    virtual QFuture<QList<ChatListRow>> startLoad(const Project &project, const QStringList &usablePaths) = 0;
    // After a load's chats are in the model.
    virtual void loaded() { }
    virtual void resume(const ClaudeSession &chat) = 0;
    // The empty state's button.
    virtual void start() = 0;
    // Reads the chat's first 2000 messages off the GUI thread; the error as the user reads it.
    virtual QFuture<Expected<QList<ClaudeMessage>, QString>> readChat(const ClaudeSession &chat) = 0;
    // Asks to move the chat to the Trash (lists that can).
    virtual void requestTrash(const ClaudeSession &) { }
    // The page came on screen or left it: tasks that run only while it shows.
    virtual void pageShown() { }
    virtual void pageHidden() { }
    // The list region came on screen.
    virtual void listShown() { }

    // Where a list puts what stands under its chats.
    QVBoxLayout *footerLayout() const { return m_footer; }
    // The reader shows this chat, or the list shows; drops chats with this id.
    void removeChats(const QString &id);

    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    AppState &m_state;
    const Project m_project;
    ChatListModel *m_model;

private:
    QString loadKey() const;
    void requestLoad();
    struct Loaded {
        QList<ChatListRow> chats;
        QString search;
        QList<qsizetype> found;
    };
    void deliver(const Loaded &loaded);
    void searchChanged();
    void showContent();
    void showRowMenu(const QModelIndex &index, const QPoint &globalPosition);
    void updateReader();
    void copyMarkdown(const ClaudeSession &chat);

    QStackedWidget *m_stack;
    QWidget *m_loadingPage;
    QWidget *m_listRegion;
    QStackedWidget *m_content;
    QWidget *m_emptyPage;
    QWidget *m_searchArea;
    QStackedWidget *m_results;
    QWidget *m_noResults = nullptr;
    QLineEdit *m_search;
    QListView *m_list;
    QVBoxLayout *m_footer;
    ConversationView *m_reader = nullptr;
    std::optional<QString> m_openSessionID;
    LoadCoalescer<Loaded> *m_load;
    // The search of the loaded chats, off the GUI thread, the newest text winning.
    struct Found {
        QString search;
        quint64 chatsVersion = 0;
        QList<qsizetype> found;
    };
    LoadCoalescer<Found> *m_filter;
    // Raised by each keystroke: a search of an older text stops early.
    std::shared_ptr<std::atomic<quint64>> m_searchNumber = std::make_shared<std::atomic<quint64>>(0);
    QString m_lastKey;
    bool m_shownBefore = false;
};

} // namespace quorvel
