#pragma once

#include <QByteArray>

#include <optional>

// A fix for the mouse reports the emulator sends to a program. Pure; any thread.
namespace quorvel::TerminalMouse {

// An SGR motion report in release form, ESC [ < code ; column ; row m with the motion bit
// 32 in the code, becomes the press form ESC [ < (code | 3) ; column ; row M. Anything
// else gives nothing (send the bytes unchanged). The length and first/last-byte test
// comes first, so ordinary keys cost almost nothing.
std::optional<QByteArray> fixedReport(const QByteArray &bytes);

} // namespace quorvel::TerminalMouse
