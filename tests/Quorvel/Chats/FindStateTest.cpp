// The find state of a chat: which messages match, the count text, stepping with wrap-around
// and the index clamped after the matches shrank.
#include "Quorvel/Chats/ChatFindState.h"

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// Only the fields a search test needs are set; tools, answers, sender and date keep their
// defaults.
ClaudeMessage findStateMessage(qint64 id, ClaudeMessage::Role role, const QString &text, QStringList commands = {})
{
    ClaudeMessage message;
    message.id = id;
    message.role = role;
    message.text = text;
    message.commands = std::move(commands);
    return message;
}

// Each id equals the message's position in the list, so expected ids can be read off as indexes.
// Message 1 has no text and can be found only through its command, and the asterisks in message 2
// part "build" from "passes", so "build passes" is found only in the text without its Markdown
// signs.
const QList<ClaudeMessage> findStateChat = {
    findStateMessage(0, ClaudeMessage::Role::user, QStringLiteral("Make the build green")),
    findStateMessage(1, ClaudeMessage::Role::assistant, QString(), {QStringLiteral("make test")}),
    findStateMessage(2, ClaudeMessage::Role::assistant, QStringLiteral("The **build** passes now.")),
    findStateMessage(3, ClaudeMessage::Role::user, QStringLiteral("Thanks")),
};

// The state is opened before the text is set, because a closed state finds nothing. A null list
// stands for a chat whose messages are not there to search.
ChatFindState openState(const QString &text, const QList<ClaudeMessage> *messages = &findStateChat)
{
    ChatFindState state;
    state.setLocale(QLocale(QStringLiteral("en_US")));
    state.open();
    state.setText(text, messages);
    return state;
}

} // namespace

TEST(ChatFindState, MatchesAndCountText)
{
    struct Case {
        QString text;
        bool read;
        QList<qint64> matches;
        QString count;
    };
    const Case cases[] = {
        {QStringLiteral("build"), true, {0, 2}, QStringLiteral("1 of 2")},
        // Case ignored; a command of a work step matches; the shown text of Markdown too.
        {QStringLiteral("MAKE"), true, {0, 1}, QStringLiteral("1 of 2")},
        {QStringLiteral("build passes"), true, {2}, QStringLiteral("1 of 1")},
        {QStringLiteral("  thanks\t"), true, {3}, QStringLiteral("1 of 1")},
        {QStringLiteral("nowhere"), true, {}, QStringLiteral("Not found")},
        // Blank: no count at all; a line break alone is not blank to the count.
        {QStringLiteral(" \t "), true, {}, QString()},
        {QStringLiteral("\n"), true, {}, QStringLiteral("Not found")},
        {QString(), true, {}, QString()},
        // Nothing read yet, or the read failed.
        {QStringLiteral("build"), false, {}, QStringLiteral("Not found")},
    };
    // Each case gets a new state, so no index or match is carried over from the case before.
    for (const Case &c : cases) {
        const ChatFindState state = openState(c.text, c.read ? &findStateChat : nullptr);
        EXPECT_EQ(state.matchIDs(), c.matches) << c.text.toStdString();
        EXPECT_EQ(state.matchSet(), QSet<qint64>(c.matches.cbegin(), c.matches.cend())) << c.text.toStdString();
        EXPECT_EQ(state.countText(), c.count) << c.text.toStdString();
        // Without a step the index is 0, so the current match is the first id, or no value when
        // the list is empty.
        EXPECT_EQ(state.currentMatchID(), c.matches.isEmpty() ? std::nullopt : std::optional(c.matches.first()));
    }
}

TEST(ChatFindState, StepsWrapRoundBothWays)
{
    ChatFindState state = openState(QStringLiteral("a")); // messages 0, 1, 2 and 3 ("Thanks")
    ASSERT_EQ(state.matchIDs().size(), 4);
    struct Case {
        qint64 delta;
        qint64 index;
    };
    // The steps add up, each starting where the last one ended. From index 2, a step of 9 gives
    // 11, which wraps among 4 matches to 3; from there -9 gives -6, which wraps to 2. A plain C++
    // remainder would leave -2 there, so negative results need bringing back into range.
    const Case steps[] = {{1, 1}, {1, 2}, {1, 3}, {1, 0}, {-1, 3}, {-1, 2}, {9, 3}, {-9, 2}};
    for (const Case &c : steps) {
        state.step(c.delta);
        EXPECT_EQ(state.index(), c.index) << c.delta;
    }
    // The index counts from 0 and the text from 1, so index 2 reads as "3 of 4".
    EXPECT_EQ(state.countText(), QStringLiteral("3 of 4"));

    ChatFindState single = openState(QStringLiteral("thanks"));
    single.step(1);
    single.step(-1);
    EXPECT_EQ(single.currentMatchID(), 3);

    // With no matches there is no count to wrap by, and a remainder by zero would be undefined.
    // The step has to leave the index at 0.
    ChatFindState none = openState(QStringLiteral("nowhere"));
    none.step(1);
    EXPECT_EQ(none.index(), 0);
    EXPECT_EQ(none.currentMatchID(), std::nullopt);
}

TEST(ChatFindState, AReloadKeepsTheTextAndIndexAndClampsWhenTheMatchesShrank)
{
    ChatFindState state = openState(QStringLiteral("a"));
    state.step(3);
    // The first two messages both hold an "a", one in its text and one in its command, so the four
    // matches shrink to two.
    const QList<ClaudeMessage> fewer = findStateChat.mid(0, 2);
    state.updateMatches(&fewer);
    EXPECT_EQ(state.text(), QStringLiteral("a"));
    EXPECT_EQ(state.index(), 3) << "kept, clamped when read";
    EXPECT_EQ(state.currentMatchID(), 1);
    EXPECT_EQ(state.countText(), QStringLiteral("2 of 2"));
    // The clamped index is 1, the last of two matches; one step on gives 2, which wraps to 0.
    state.step(1);
    EXPECT_EQ(state.currentMatchID(), 0) << "a step starts from the clamped match";

    // A new text starts again at the first match.
    state.setText(QStringLiteral("make"), &findStateChat);
    EXPECT_EQ(state.index(), 0);
}

TEST(ChatFindState, AReloadOfAsManyMessagesIsSearchedAsItsOwnText)
{
    // Found only in the text as shown ("be**ta**" shows "beta"), and only after the reload.
    QList<ClaudeMessage> chat = findStateChat;
    ChatFindState state = openState(QStringLiteral("beta"), &chat);
    EXPECT_TRUE(state.matchIDs().isEmpty());
    // The number of messages and their ids stay the same and only the text differs. Searchable
    // text remembered by id or by count alone would be out of date here and the match would be
    // missed.
    chat[2].text = QStringLiteral("It is be**ta** now.");
    state.updateMatches(&chat);
    EXPECT_EQ(state.matchIDs(), QList<qint64>({2}));
    chat[2].text = QStringLiteral("Gone again.");
    state.updateMatches(&chat);
    EXPECT_TRUE(state.matchIDs().isEmpty());
}

TEST(ChatFindState, ClosingClearsEverythingAndAClosedBarFindsNothing)
{
    ChatFindState state = openState(QStringLiteral("build"));
    // "build" has two matches, so this moves the index to 1. Without it, the index of 0 after
    // closing would prove nothing.
    state.step(1);
    state.close();
    EXPECT_FALSE(state.finding());
    EXPECT_TRUE(state.text().isEmpty());
    EXPECT_EQ(state.index(), 0);
    EXPECT_TRUE(state.matchIDs().isEmpty());
    EXPECT_TRUE(state.matchSet().isEmpty());
    EXPECT_EQ(state.search(), nullptr);

    // This state was never opened, so the same text and chat that give two matches elsewhere give
    // none.
    ChatFindState closed;
    closed.setText(QStringLiteral("build"), &findStateChat);
    EXPECT_TRUE(closed.matchIDs().isEmpty());
}
