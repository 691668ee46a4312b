#pragma once

#include "QuorvelCore/Agents/ChatTurn.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>

namespace quorvel {

// The turns of one chat as a list model, one row per turn in chat order, for the reader's
// turn list. Handed the messages again after a reload, it keeps the rows of the leading turns
// that did not change and reports only the rest as changed, removed or inserted, so that a
// view keeps what it built for them. GUI thread.
class ChatTurnModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        // ChatTurn::id() of the row's turn.
        TurnIDRole = Qt::UserRole + 1,
    };

    explicit ChatTurnModel(QObject *parent = nullptr);

    // The chat's messages in order; the turns are made from them.
    void setMessages(const QList<ClaudeMessage> &messages);
    const QList<ClaudeMessage> &messages() const { return m_messages; }
    const QList<ChatTurn> &turns() const { return m_turns; }
    const ChatTurn &turn(int row) const { return m_turns.at(row); }

    // The row of the first turn that holds the message; -1 when none does.
    int rowOfMessage(qint64 messageID) const;
    // The row of the turn with that id; -1 when none has it.
    int rowOfTurn(qint64 turnID) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<ClaudeMessage> m_messages;
    QList<ChatTurn> m_turns;
    // Message id → row, and turn id → row.
    QHash<qint64, int> m_messageRows;
    QHash<qint64, int> m_turnRows;
};

} // namespace quorvel
