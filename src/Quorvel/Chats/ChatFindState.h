#pragma once

#include "QuorvelCore/Agents/ClaudeMessage.h"

#include <QList>
#include <QLocale>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace quorvel {

class LocalizedSearch;

// What the find bar of a chat holds: whether it is open, its text, which match is current,
// and the ids of the messages that contain the text, in chat order. The matches are counted
// only when asked (after each load and each change of the text); the index is kept as it is
// and clamped when read, so a count that shrank under it still names a match. A plain value
// of the GUI thread: the search it keeps for the highlights serves one thread.
class ChatFindState {
public:
    bool finding() const { return m_finding; }
    const QString &text() const { return m_text; }
    qint64 index() const { return m_index; }
    const QList<qint64> &matchIDs() const { return m_matchIDs; }
    const QSet<qint64> &matchSet() const { return m_matchSet; }
    // The search the matches were counted with; null while nothing is searched (a blank
    // text, or the bar closed).
    const LocalizedSearch *search() const { return m_search.get(); }

    // The bar opens; the text and the matches stay as they are.
    void open() { m_finding = true; }
    // A new text: the first match becomes current, then the matches are counted.
    void setText(const QString &text, const QList<ClaudeMessage> *messages);
    // The ids of the messages (none read: no matches) that contain the text while the bar
    // is open; no matches while it is closed. The index stays.
    void updateMatches(const QList<ClaudeMessage> *messages);
    // Moves the current match by `delta`, wrapping round; nothing without matches.
    void step(qint64 delta);
    // Closes the bar: no text, the first index, no matches.
    void close();

    // The current match's message id: the index clamped to the last match; none without.
    std::optional<qint64> currentMatchID() const;
    // Nothing while the text is blank (spaces and tabs only), "Not found" without matches,
    // else "3 of 12".
    QString countText() const;

    // Tests pin the matching rule to a locale; the user's otherwise.
    void setLocale(const QLocale &locale) { m_locale = locale; }

private:
    bool m_finding = false;
    QString m_text;
    qint64 m_index = 0;
    QList<qint64> m_matchIDs;
    QSet<qint64> m_matchSet;
    QLocale m_locale;
    // Shared, so the state stays a value; made again only when the text changes.
    std::shared_ptr<const LocalizedSearch> m_search;
    QString m_searchText;
    // The messages' texts as shown, worked out once per list of messages rather than at every
    // keystroke; the list is kept alongside, so that another list is never taken for it.
    QList<ClaudeMessage> m_shownFor;
    QStringList m_shown;
};

} // namespace quorvel
