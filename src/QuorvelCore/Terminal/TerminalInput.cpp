#include "QuorvelCore/Terminal/TerminalInput.h"

namespace quorvel {

QByteArray terminalKeyBytes(int, Qt::KeyboardModifiers, const QString &, const TerminalInputModes &)
{
    return {};
}

QByteArray terminalFocusBytes(bool, const TerminalInputModes &)
{
    return {};
}

QByteArray TerminalMouseEncoder::move(int, int, Qt::KeyboardModifiers, const TerminalInputModes &)
{
    return {};
}

QByteArray TerminalMouseEncoder::button(int, bool, Qt::KeyboardModifiers, const TerminalInputModes &)
{
    return {};
}

void TerminalMouseEncoder::reset()
{
    m_held = 0;
}

} // namespace quorvel
