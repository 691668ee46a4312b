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

// Whether the chord belongs to the application, not the program in a focused terminal.
// These are the application key table's terminal chords: new terminal Ctrl+Shift+T,
// close tab Ctrl+Shift+W, copy and paste Ctrl+Shift+C / Ctrl+Shift+V, Shift+Insert, the
// terminal panel Ctrl+`, voice input Ctrl+Alt+V, and the chords the table gives instead of
// plain Ctrl ones while a terminal has focus (Ctrl+Shift+N, Ctrl+Shift+Q, Ctrl+Shift+O,
// Ctrl+Shift+R, Ctrl+Shift+M, Ctrl+Shift+E, Ctrl+Shift+0, Ctrl+Alt+E/G/C,
// Ctrl+Alt+Shift+T, Ctrl+,). Every other key goes to the program, Ctrl+C, Ctrl+W and Ctrl+T
// included.
bool isReservedChord(int key, Qt::KeyboardModifiers modifiers);

// libvterm's modifier bits (VTermModifier) for Shift, Alt and Ctrl.
int vtermModifiers(Qt::KeyboardModifiers modifiers);

// Sends the key through the emulator's output; false when the key produces nothing.
bool send(VTerm *terminal, int key, Qt::KeyboardModifiers modifiers, const QString &text);

} // namespace quorvel::TerminalKeys
