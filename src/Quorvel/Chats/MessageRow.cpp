#include "Quorvel/Chats/MessageRow.h"

namespace quorvel {

MessageRow::MessageRow(const ClaudeMessage &message, CodingAgent, QWidget *parent)
    : QWidget(parent), m_message(message)
{
}

void MessageRow::setMatch(bool, bool)
{
}

QString MessageRow::author(const ClaudeMessage &, CodingAgent)
{
    return {};
}

} // namespace quorvel
