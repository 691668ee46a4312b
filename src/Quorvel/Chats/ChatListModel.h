#pragma once

#include "Quorvel/Chats/ChatListPolicy.h"

#include <QAbstractListModel>
#include <QHash>
#include <QUrl>

#include <functional>
#include <optional>
#include <utility>

namespace quorvel {

// One loaded chat and, in a project with several folders, the name of the folder it ran in.
struct ChatListRow {
    ClaudeSession chat;
    std::optional<QString> folderName;
    friend bool operator==(const ChatListRow &, const ChatListRow &) = default;
};

// The chats of a list and the ones its search finds: one model row per found chat, in the
// order of the load. It knows where each chat runs (the tabs' agents and, for Claude, the
// outside processes) and its T3 Code link, and tells views of a change of either through
// dataChanged on the rows concerned. GUI thread.
class ChatListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { detailsRole = Qt::UserRole + 1, idRole };

    ChatListModel(const ChatListPolicy &policy, const QUuid &projectID, QObject *parent = nullptr);

    const ChatListPolicy &policy() const { return m_policy; }

    // The clock, zone and ICU locale of the rows' relative ages (tests fix them).
    void setClock(std::function<QDateTime()> now, const QTimeZone &zone, const QByteArray &locale = {});

    // ---- The loaded chats -------------------------------------------------------------
    bool isLoaded() const { return m_loaded; }
    const QList<ChatListRow> &chats() const { return m_chats; }
    // The chats, searched here with the current search text.
    void setChats(const QList<ChatListRow> &chats);
    // The chats and what filter() found in them for the text.
    void setChats(const QList<ChatListRow> &chats, const QString &search, const QList<qsizetype> &found);
    // The first loaded chat with this id.
    const ClaudeSession *chat(const QString &id) const;
    // Drops every chat with this id; whether there was one.
    bool removeChats(const QString &id);

    // ---- Search -------------------------------------------------------------------------
    // The search text as typed; a text of only white space and line breaks finds every chat.
    const QString &search() const { return m_search; }
    // Filters at once, on this thread.
    void setSearch(const QString &text);
    // The indexes into `chats` of the chats the text finds, in order: one search made for the
    // text (after trimming white space and line breaks; an empty text finds every chat), run
    // over parts of the list on several threads at once. Any thread.
    // `superseded`, when given, is asked now and then: once it holds, the filter stops early
    // with a partial result that its caller drops.
    static QList<qsizetype> filter(
        const QList<ChatListRow> &chats, const QString &search, const std::function<bool()> &superseded = {});
    // The chats a filter of `chats()` found for the text (from filter()).
    void setFound(const QString &search, const QList<qsizetype> &found);
    // Counts the loads and removals, so that a filter of older chats is told apart.
    quint64 chatsVersion() const { return m_chatsVersion; }

    // ---- Rows (the found chats) -------------------------------------------------------------
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    const ClaudeSession &foundChat(int row) const { return m_chats[m_found[row]].chat; }
    // A row's summary line as written, and as the row paints it.
    QString details(int row) const;
    QString paintedDetails(int row) const;

    // ---- Running state and links ----------------------------------------------------------------
    void setRunningTabs(const QList<RunningClaude> &tabs);
    // Lower-case ids of chats whose Claude Code runs outside the application. Whether it
    // changed anything.
    bool setOutside(const QSet<QString> &ids);
    const QSet<QString> &outside() const { return m_outside; }
    // Links keyed by lower-case chat id.
    void setT3Links(const QHash<QString, QUrl> &links);
    std::optional<RunningChat> running(const ClaudeSession &chat) const;
    std::optional<QUrl> t3Link(const ClaudeSession &chat) const;

signals:
    // The running state or link of some chat changed (the reader follows it).
    void chatStatesChanged();

private:
    void refilter();
    // Emits dataChanged over the rows whose running state or link differs from `before`.
    void statesChanged(const std::function<void()> &change);

    ChatListPolicy m_policy;
    QUuid m_projectID;
    bool m_loaded = false;
    QList<ChatListRow> m_chats;
    QList<qsizetype> m_found;
    QString m_search;
    quint64 m_chatsVersion = 0;
    QList<RunningClaude> m_tabs;
    QSet<QString> m_outside;
    QHash<QString, QUrl> m_t3Links;
    std::function<QDateTime()> m_now;
    QTimeZone m_zone;
    QByteArray m_locale;
    // The summary lines of the loaded chats as written and as painted, made when first shown.
    mutable QHash<qsizetype, std::pair<QString, QString>> m_details;
    const std::pair<QString, QString> &bothDetails(int row) const;
};

} // namespace quorvel
