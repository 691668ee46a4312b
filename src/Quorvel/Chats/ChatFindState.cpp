/*
 * Finds the typed text in a chat's messages and keeps a current match to step through. Changes of
 * text and messages meet in updateMatches, which rebuilds the id list and its set together; the
 * other methods read that list and clamp the index to it. After the messages change, updateMatches
 * has to run again, or the ids still describe the earlier list.
 */
#include "Quorvel/Chats/ChatFindState.h"

#include "QuorvelCore/Text/LocalizedSearch.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <algorithm>

namespace quorvel {

void ChatFindState::setText(const QString &text, const QList<ClaudeMessage> *messages)
{
    m_text = text;
    m_index = 0;
    updateMatches(messages);
}

void ChatFindState::updateMatches(const QList<ClaudeMessage> *messages)
{
    m_matchIDs.clear();
    // The search is made once per text, as the messages trim it.
    const QString needle = trimmedWithLineBreaks(m_text);
    if (!m_finding || needle.isEmpty()) {
        m_search.reset();
        m_searchText.clear();
    } else if (!m_search || m_searchText != needle) {
        m_search = std::make_shared<const LocalizedSearch>(needle, m_locale);
        m_searchText = needle;
    }
    if (m_search && messages) {
        // Same storage and same size count as the same list. Because m_shownFor shares that
        // storage, it cannot be freed and its address reused, and a write through another copy
        // detaches to a new address.
        if (m_shownFor.constData() != messages->constData() || m_shownFor.size() != messages->size()) {
            m_shownFor = *messages;
            m_shown.clear();
            m_shown.reserve(messages->size());
            for (const ClaudeMessage &message : *messages)
                m_shown.append(
                    message.role == ClaudeMessage::Role::user ? QString() : ClaudeMessage::shownText(message.text));
        }
        for (qsizetype i = 0; i < messages->size(); ++i) {
            if (messages->at(i).contains(*m_search, m_shown.at(i)))
                m_matchIDs.append(messages->at(i).id);
        }
    }
    m_matchSet = QSet<qint64>(m_matchIDs.cbegin(), m_matchIDs.cend());
}

void ChatFindState::step(qint64 delta)
{
    // With 5 matches, index 1 and delta -7: -6 % 5 is -1, adding 5 gives 4, so the last match
    // becomes current.
    const qint64 count = m_matchIDs.size();
    if (count == 0)
        return;
    // The remainder taken twice keeps a delta larger than the count, either way, in range.
    m_index = ((std::min(m_index, count - 1) + delta) % count + count) % count;
}

void ChatFindState::close()
{
    m_finding = false;
    m_text.clear();
    m_index = 0;
    updateMatches(nullptr);
    m_shownFor.clear();
    m_shown.clear();
}

std::optional<qint64> ChatFindState::currentMatchID() const
{
    if (m_matchIDs.isEmpty())
        return std::nullopt;
    return m_matchIDs.at(std::min(m_index, qint64(m_matchIDs.size()) - 1));
}

QString ChatFindState::countText() const
{
    if (trimmedBy(m_text, isSpaceOrTab).isEmpty())
        return {};
    const qint64 count = m_matchIDs.size();
    if (count == 0)
        return QStringLiteral("Not found");
    // A stored index of 7 with 3 matches left reads "3 of 3".
    return QStringLiteral("%1 of %2").arg(std::min(m_index, count - 1) + 1).arg(count);
}

} // namespace quorvel
