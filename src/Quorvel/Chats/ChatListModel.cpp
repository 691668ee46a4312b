/*
 * Serves loaded chats to views as a flat list filtered by a search. m_found holds indexes into
 * m_chats, one per row, so both must change inside the same model reset. A caller may let the
 * model filter on its own thread, or run the static filter elsewhere and hand the result back
 * through setFound or the three-argument setChats. Running tabs, outside ids and links change
 * without a reset, through statesChanged, which reports the rows that differ. Summary lines are
 * built on demand and cached in m_details.
 */
#include "Quorvel/Chats/ChatListModel.h"

#include "QuorvelCore/Text/LocalizedSearch.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>

namespace quorvel {

ChatListModel::ChatListModel(const ChatListPolicy &policy, const QUuid &projectID, QObject *parent)
    : QAbstractListModel(parent)
    , m_policy(policy)
    , m_projectID(projectID)
    , m_now([] { return QDateTime::currentDateTimeUtc(); })
    , m_zone(QTimeZone::systemTimeZone())
{
}

void ChatListModel::setClock(std::function<QDateTime()> now, const QTimeZone &zone, const QByteArray &locale)
{
    m_now = std::move(now);
    m_zone = zone;
    m_locale = locale;
    // Cached lines contain ages worked out with the previous clock, zone and locale.
    m_details.clear();
    // Without rows there is no last index to name, so nothing is emitted.
    if (!m_found.isEmpty())
        emit dataChanged(index(0), index(int(m_found.size()) - 1), {detailsRole});
}

void ChatListModel::setChats(const QList<ChatListRow> &chats)
{
    beginResetModel();
    m_loaded = true;
    ++m_chatsVersion;
    m_chats = chats;
    m_details.clear();
    refilter();
    endResetModel();
}

// The indexes in `found` are stored unchecked, so they must come from filtering this same list:
// row access uses them directly on m_chats.
void ChatListModel::setChats(const QList<ChatListRow> &chats, const QString &search, const QList<qsizetype> &found)
{
    beginResetModel();
    m_loaded = true;
    ++m_chatsVersion;
    m_chats = chats;
    m_details.clear();
    m_search = search;
    m_found = found;
    endResetModel();
}

const ClaudeSession *ChatListModel::chat(const QString &id) const
{
    for (const ChatListRow &row : m_chats) {
        if (row.chat.id == id)
            return &row.chat;
    }
    return nullptr;
}

bool ChatListModel::removeChats(const QString &id)
{
    if (!chat(id))
        return false;
    beginResetModel();
    ++m_chatsVersion;
    m_chats.removeIf([&id](const ChatListRow &row) { return row.chat.id == id; });
    // The cache is keyed by position in m_chats. Removing the chat at 2 moves the one at 3 to 2,
    // where it would otherwise show the removed chat's line.
    m_details.clear();
    refilter();
    endResetModel();
    return true;
}

void ChatListModel::setSearch(const QString &text)
{
    if (text == m_search)
        return;
    beginResetModel();
    m_search = text;
    refilter();
    endResetModel();
}

namespace {

// Threads of their own for the search, since its callers may run on the application's workers.
QThreadPool &chatListFilterPool()
{
    // Made at the first search and kept until the process ends; threads idle for 5 seconds expire,
    // so a quiet list holds none.
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
        made->setExpiryTimeout(5000);
        return made;
    }();
    return *pool;
}

// Chats per part: 300 chats make parts starting at 0, 128 and 256, the last with 44 chats.
constexpr qsizetype chatListFilterChunk = 128;

} // namespace

QList<qsizetype> ChatListModel::filter(
    const QList<ChatListRow> &chats, const QString &search, const std::function<bool()> &superseded)
{
    QList<qsizetype> found;
    const QString needle = trimmedWithLineBreaks(search);
    if (needle.isEmpty()) {
        found.reserve(chats.size());
        for (qsizetype i = 0; i < chats.size(); ++i)
            found.append(i);
        return found;
    }
    // One search per part, each on its own thread.
    QList<std::pair<qsizetype, QList<qsizetype>>> parts;
    for (qsizetype start = 0; start < chats.size(); start += chatListFilterChunk)
        parts.append(std::pair {start, QList<qsizetype>()});
    const QLocale locale;
    // Each call writes only to its own part, so the results need no lock. `superseded` is called
    // from several threads at once and must allow that. The call blocks until the parts are done,
    // which keeps the captured references valid.
    QtConcurrent::blockingMap(&chatListFilterPool(), parts, [&](std::pair<qsizetype, QList<qsizetype>> &part) {
        const LocalizedSearch localized(needle, locale);
        const qsizetype end = std::min(part.first + chatListFilterChunk, chats.size());
        for (qsizetype i = part.first; i < end; ++i) {
            if (superseded && superseded())
                return;
            if (chats[i].chat.matches(localized))
                part.second.append(i);
        }
    });
    // Parts are joined in list order, whichever finished first, so the indexes ascend and rows
    // keep the order of the load.
    for (const auto &part : parts)
        found += part.second;
    return found;
}

// The result must belong to the current chats; a caller that filtered on another thread compares
// chatsVersion() first. The cached details stay, since a new search moves no chat within m_chats.
void ChatListModel::setFound(const QString &search, const QList<qsizetype> &found)
{
    beginResetModel();
    m_search = search;
    m_found = found;
    endResetModel();
}

void ChatListModel::refilter()
{
    m_found = filter(m_chats, m_search);
}

int ChatListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_found.size());
}

QVariant ChatListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_found.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return ChatListPolicy::shownTitle(foundChat(index.row()).title);
    case Qt::ToolTipRole:
        return m_policy.rowHelp;
    case Qt::AccessibleTextRole:
        return ChatListPolicy::shownTitle(foundChat(index.row()).title);
    case Qt::AccessibleDescriptionRole:
    case detailsRole:
        return details(index.row());
    case idRole:
        return foundChat(index.row()).id;
    default:
        return {};
    }
}

QString ChatListModel::details(int row) const
{
    return bothDetails(row).first;
}

QString ChatListModel::paintedDetails(int row) const
{
    return bothDetails(row).second;
}

const std::pair<QString, QString> &ChatListModel::bothDetails(int row) const
{
    // Keyed by the chat's index rather than the row, so a line survives a change of search.
    const qsizetype at = m_found[row];
    const auto cached = m_details.constFind(at);
    if (cached != m_details.constEnd())
        return *cached;
    const ChatListRow &chat = m_chats[at];
    const bool linked = t3Link(chat.chat).has_value();
    const QDateTime now = m_now();
    const char *locale = m_locale.isEmpty() ? nullptr : m_locale.constData();
    const QString written = m_policy.rowDetails(chat.chat, chat.folderName, linked, now, m_zone, locale);
    const QString painted = m_policy.rowDetails(
        chat.chat, chat.folderName, linked, now, m_zone, locale, ChatListPolicy::DetailsText::painted);
    // The reference points into the cache and may not outlive its next change; details and
    // paintedDetails copy their half at once. The age stays as worked out here until the cache is
    // cleared.
    return *m_details.insert(at, {written, painted});
}

std::optional<RunningChat> ChatListModel::running(const ClaudeSession &chat) const
{
    return m_policy.running(chat.id, m_projectID, m_tabs, m_outside);
}

std::optional<QUrl> ChatListModel::t3Link(const ClaudeSession &chat) const
{
    if (!m_policy.hasT3Code)
        return std::nullopt;
    const auto link = m_t3Links.constFind(chat.id.toLower());
    return link == m_t3Links.constEnd() ? std::nullopt : std::optional(*link);
}

void ChatListModel::setRunningTabs(const QList<RunningClaude> &tabs)
{
    if (tabs == m_tabs)
        return;
    statesChanged([&] { m_tabs = tabs; });
}

bool ChatListModel::setOutside(const QSet<QString> &ids)
{
    if (ids == m_outside)
        return false;
    statesChanged([&] { m_outside = ids; });
    return true;
}

void ChatListModel::setT3Links(const QHash<QString, QUrl> &links)
{
    if (links == m_t3Links)
        return;
    // The summary line names the link, so the cache is emptied within the change, before
    // dataChanged makes views read the rows again.
    statesChanged([&] {
        m_t3Links = links;
        m_details.clear();
    });
}

// `change` must leave m_chats and m_found alone, because the states taken before it are compared
// row by row with those after. One range covers the differences: if rows 2 and 9 changed, 2 to 9
// are reported. chatStatesChanged follows even when no row differs, since the chat concerned may
// be hidden by the search.
void ChatListModel::statesChanged(const std::function<void()> &change)
{
    QList<std::optional<RunningChat>> running;
    QList<std::optional<QUrl>> links;
    running.reserve(m_found.size());
    links.reserve(m_found.size());
    for (qsizetype at : m_found) {
        running.append(this->running(m_chats[at].chat));
        links.append(t3Link(m_chats[at].chat));
    }
    change();
    int first = -1;
    int last = -1;
    for (int row = 0; row < m_found.size(); ++row) {
        const ClaudeSession &chat = m_chats[m_found[row]].chat;
        if (running[row] != this->running(chat) || links[row] != t3Link(chat)) {
            if (first < 0)
                first = row;
            last = row;
        }
    }
    if (first >= 0)
        emit dataChanged(index(first), index(last));
    emit chatStatesChanged();
}

} // namespace quorvel
