#pragma once

#include <QByteArray>
#include <QString>
#include <Qt>

#include <cstdint>

namespace quorvel {

// The modes a program sets that change what keys, the mouse and focus changes send.
struct TerminalInputModes {
    // Mouse tracking: X10 (9) reports presses only; click (1000) presses and releases; drag
    // (1002) adds motion while a button is held; motion (1003) all motion.
    enum class MouseTracking : std::uint8_t { off, x10, click, drag, motion };
    // How a mouse report is written: the default three bytes, UTF-8 (1005), SGR (1006) or
    // urxvt (1015).
    enum class MouseEncoding : std::uint8_t { normal, utf8, sgr, urxvt };

    bool applicationCursorKeys = false; // DECCKM, ?1
    bool applicationKeypad = false; // DECKPAM (ESC =) / DECKPNM (ESC >)
    bool newLineMode = false; // LNM (20): Return sends CR LF
    MouseTracking mouseTracking = MouseTracking::off;
    MouseEncoding mouseEncoding = MouseEncoding::normal;
    bool focusReports = false; // ?1004
    bool bracketedPaste = false; // ?2004
    friend bool operator==(const TerminalInputModes &, const TerminalInputModes &) = default;
};

// What a key sends to the program, as xterm with TERM=xterm-256color does: keys with an
// escape sequence of their own (arrows, Home, F1 …) in the form the modes ask for, with
// the modifier parameter for Shift, Alt and Ctrl; typed text as UTF-8, with ESC in front
// for Alt; Ctrl chords that make a control character send that character. Empty when the
// key sends nothing. Return (and keypad Enter in numeric mode) sends CR, or CR LF in new
// line mode; keys past F12 send xterm's modified F1 to F12 (F13 is Shift+F1). Pure; any
// thread.
QByteArray terminalKeyBytes(
    int key, Qt::KeyboardModifiers modifiers, const QString &text, const TerminalInputModes &modes);

// The focus report for a focus change, when the program asked for them (?1004).
QByteArray terminalFocusBytes(bool in, const TerminalInputModes &modes);

// Mouse reports for one terminal: remembers the cell the pointer is over and the buttons
// held, so that a press reports where the pointer is and drag motion only while a button
// is down. Rows and columns count from 0 (a negative one counts as 0). A report whose
// position the encoding cannot carry (past column or row 223 in the default encoding,
// past 2015 in UTF-8) is not sent at all, rather than sent for a wrong cell. A press of a
// button already down and a release of one not down send nothing, so the program sees
// presses and releases in pairs. One thread.
class TerminalMouseEncoder {
public:
    // The pointer moved to a cell: a motion report when the tracking mode asks for one and
    // the cell changed, else nothing.
    QByteArray move(int row, int column, Qt::KeyboardModifiers modifiers, const TerminalInputModes &modes);
    // Button 1 to 3, or 4 and 5 for the wheel (which has no release), at the last cell.
    QByteArray button(int button, bool pressed, Qt::KeyboardModifiers modifiers, const TerminalInputModes &modes);
    // Forgets the held buttons (the program turned tracking off or the terminal reset).
    void reset();

private:
    int m_row = 0;
    int m_column = 0;
    // Bit n-1 for button n held.
    int m_held = 0;
};

} // namespace quorvel
