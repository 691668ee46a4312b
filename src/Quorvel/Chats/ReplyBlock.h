#pragma once

#include "QuorvelCore/Agents/ClaudeMessage.h"
#include "QuorvelShared/Agents/CodingAgent.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QWidget>

#include <optional>

namespace quorvel {

class LocalizedSearch;

// One reply of the agent: its header, the work row ("Show work · 3 steps · …") that opens
// the list of steps, and the answer drawn as Markdown. Whether the work shows belongs to the
// reader: the row's click reports `openToggled`, and `setOpen` shows the state. GUI thread.
class ReplyBlock : public QWidget {
    Q_OBJECT
public:
    ReplyBlock(CodingAgent agent, const std::optional<ClaudeMessage> &answer, const QList<ClaudeMessage> &work,
               QWidget *parent = nullptr);

    bool isOpen() const { return m_open; }
    // Shows the work list open or closed, without telling the reader.
    void setOpen(bool open);

    // The find bar's highlights: a message of the reply is marked when its id is in
    // `matchSet` and it contains the search itself; `search` is null for a blank find text.
    // Read during the call only.
    void setFind(const LocalizedSearch *search, const QSet<qint64> &matchSet,
                 const std::optional<qint64> &currentMatchID);

    // The earliest date among the answer and the work.
    static std::optional<QDateTime> date(const std::optional<ClaudeMessage> &answer,
                                         const QList<ClaudeMessage> &work);

signals:
    // The work row was clicked: the new state.
    void openToggled(bool open);

private:
    bool m_open = false;
};

} // namespace quorvel
