#pragma once

#include <QString>
#include <Qt>

struct VTerm;

// The one table from Qt key events to what a terminal program receives. Keys with an
// escape sequence of their own (arrows, Home, F1 …) go through libvterm's keyboard
// encoder, which follows the program's modes (application cursor keys, keypad); typed
// text goes as UTF-8, with ESC in front for Alt; Ctrl chords that make a control
// character send that character, as xterm does. Main thread.
namespace quorvel::TerminalKeys {

// libvterm's modifier bits (VTermModifier) for Shift, Alt and Ctrl.
int vtermModifiers(Qt::KeyboardModifiers modifiers);

// Sends the key through the emulator's output; false when the key produces nothing.
bool send(VTerm *terminal, int key, Qt::KeyboardModifiers modifiers, const QString &text);

} // namespace quorvel::TerminalKeys
