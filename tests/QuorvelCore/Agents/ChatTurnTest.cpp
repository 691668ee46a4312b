/*
 * Checks how a flat chat becomes turns, and how the work inside a reply is put into one line.
 * Messages built by a small helper go through ChatTurn::turns, and the results are compared as
 * whole values, so a wrong id, order or split shows up. The summary line is tested apart from the
 * grouping.
 */
#include "QuorvelCore/Agents/ChatTurn.h"

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

using Role = ClaudeMessage::Role;

// The values fill the aggregate by position: the last three are the date, the answers and the
// sender, all left empty here.
ClaudeMessage message(qint64 id, Role role, const QString &text, QStringList tools = {}, QStringList commands = {})
{
    return {id, role, text, tools, commands, std::nullopt, {}, std::nullopt};
}

} // namespace

TEST(ChatTurn, GroupsPromptsRepliesAndOtherSessions)
{
    EXPECT_TRUE(ChatTurn::turns({}).isEmpty());

    // prompt, tools only, text with a command, tools only.
    const QList<ClaudeMessage> chat = {
        message(0, Role::user, "Fix it"),
        message(1, Role::assistant, "", {"Read"}),
        message(2, Role::assistant, "Fixed.", {"Bash"}, {"make"}),
        message(3, Role::assistant, "", {"Edit"}),
    };
    const QList<ChatTurn> turns = ChatTurn::turns(chat);
    ASSERT_EQ(turns.size(), 2);
    EXPECT_EQ(turns[0], ChatTurn(ChatTurn::User{chat[0]}));
    // Message 2 has text and a tool, so it is split: its text becomes the answer, and a copy with
    // empty text but the same id stays in the work.
    const ChatTurn::Reply expected{message(2, Role::assistant, "Fixed."),
                                   {chat[1], message(2, Role::assistant, "", {"Bash"}, {"make"}), chat[3]}};
    EXPECT_EQ(turns[1], ChatTurn(expected));
    // The id comes from the first message of the stretch, 1, not from the answer, 2.
    EXPECT_EQ(turns[1].id(), 1);
    EXPECT_EQ(turns[1].messages(), (QList<ClaudeMessage>{chat[1], message(2, Role::assistant, "Fixed."),
                                                         message(2, Role::assistant, "", {"Bash"}, {"make"}), chat[3]}));

    // A plain answer has no work; agent messages without text have no answer; a message from
    // another session splits two stretches; agent messages may come first.
    const QList<ChatTurn> other = ChatTurn::turns({
        message(0, Role::assistant, "", {"Read"}),
        message(1, Role::assistant, ""),
        message(2, Role::otherSession, "ping"),
        message(3, Role::assistant, "  "),   // white space alone is text
        message(4, Role::user, "a"),
        message(5, Role::user, "b"),
    });
    // Messages 0 and 1 share one reply; 2, 3, 4 and 5 each make their own turn, since prompts in a
    // row are not joined.
    ASSERT_EQ(other.size(), 5);
    EXPECT_EQ(std::get<ChatTurn::Reply>(other[0].value()).answer, std::nullopt);
    EXPECT_EQ(other[0].id(), 0);
    EXPECT_EQ(other[1].id(), 2);
    EXPECT_EQ(std::get<ChatTurn::Reply>(other[2].value()), (ChatTurn::Reply{message(3, Role::assistant, "  "), {}}));
    EXPECT_EQ(other[2].id(), 3);
    EXPECT_TRUE(std::holds_alternative<ChatTurn::User>(other[4].value()));
}

TEST(ChatTurn, WorkSummary)
{
    EXPECT_EQ(ChatTurn::workSummary({}), std::nullopt);
    EXPECT_EQ(ChatTurn::workSummary({message(0, Role::assistant, "x")}), "1 step");
    EXPECT_EQ(ChatTurn::workSummary({message(0, Role::assistant, "", {}, {"ls"}), message(1, Role::assistant, "")}),
              QStringLiteral("2 steps \u00B7 1 command"));
    // Steps count messages, commands add up over them (0 + 2 + 0), and tools keep the order of
    // first use.
    EXPECT_EQ(ChatTurn::workSummary({message(0, Role::assistant, "", {"Read"}), message(1, Role::assistant, "", {"Read", "Bash"}, {"a", "b"}),
                                     message(2, Role::assistant, "", {"Edit"})}),
              QStringLiteral("3 steps \u00B7 2 commands \u00B7 Read \u00D72, Bash, Edit"));
}
