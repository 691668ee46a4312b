/*
 * Turns a message list into rows and tells views the smallest tail that differs from the rows
 * before. setMessages() compares old and new turns from the start, edits the rows between the
 * matching begin and end calls, then rebuilds the two id lookups. The lookups are therefore
 * current only once it returns, not while its signals are being handled.
 */
#include "Quorvel/Chats/ChatTurnModel.h"

#include <algorithm>

namespace quorvel {

ChatTurnModel::ChatTurnModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void ChatTurnModel::setMessages(const QList<ClaudeMessage> &messages)
{
    QList<ChatTurn> turns = ChatTurn::turns(messages);
    const int oldCount = int(m_turns.size());
    const int newCount = int(turns.size());
    // The leading turns that stay as they were, then those that kept their id but changed
    // (the last reply of a chat that goes on grows).
    int same = 0;
    // Old turns 1, 2, 3 against 1, 2, a longer 3 and a new 4 give same = 2 and changed = 3: row 2
    // is reported as changed and row 3 as inserted. From the first differing id on, all old rows
    // are removed, even if a later id matches.
    while (same < std::min(oldCount, newCount) && m_turns.at(same) == turns.at(same))
        ++same;
    int changed = same;
    while (changed < std::min(oldCount, newCount) && m_turns.at(changed).id() == turns.at(changed).id())
        ++changed;

    m_messages = messages;
    if (changed < oldCount) {
        beginRemoveRows({}, changed, oldCount - 1);
        m_turns.erase(m_turns.begin() + changed, m_turns.end());
        endRemoveRows();
    }
    for (int row = same; row < changed; ++row)
        m_turns[row] = turns.at(row);
    if (changed < newCount) {
        beginInsertRows({}, changed, newCount - 1);
        m_turns.append(turns.mid(changed));
        endInsertRows();
    }
    // Every row is in place before a view hears of the changed ones.
    if (same < changed)
        emit dataChanged(index(same), index(changed - 1));

    m_messageRows.clear();
    m_turnRows.clear();
    m_messageRows.reserve(messages.size());
    m_turnRows.reserve(m_turns.size());
    for (int row = 0; row < int(m_turns.size()); ++row) {
        const ChatTurn &turn = m_turns.at(row);
        m_turnRows.insert(turn.id(), row);
        for (const ClaudeMessage &message : turn.messages()) {
            // The first turn holding a message keeps it.
            if (!m_messageRows.contains(message.id))
                m_messageRows.insert(message.id, row);
        }
    }
}

int ChatTurnModel::rowOfMessage(qint64 messageID) const
{
    return m_messageRows.value(messageID, -1);
}

int ChatTurnModel::rowOfTurn(qint64 turnID) const
{
    return m_turnRows.value(turnID, -1);
}

int ChatTurnModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_turns.size());
}

QVariant ChatTurnModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_turns.size()))
        return {};
    if (role == TurnIDRole)
        return m_turns.at(index.row()).id();
    return {};
}

} // namespace quorvel
