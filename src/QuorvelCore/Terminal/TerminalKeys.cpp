/*
 * Turns one Qt key event into calls on libvterm's keyboard encoder, trying three routes in turn.
 * Keys found by specialKey go by key code with their modifiers; then Ctrl chords are folded into a
 * control character here; what is left is sent from the event's text. The first route that fits
 * ends the work, and the result says whether anything was passed on. send does not consult
 * isReservedChord, so a caller that keeps chords for the application has to ask before sending.
 */
#include "QuorvelCore/Terminal/TerminalKeys.h"

#include <vterm.h>

namespace quorvel::TerminalKeys {

namespace {

// Meta is part of the mask so that a chord with Meta held equals none of the combinations tested
// below. The keypad bit is left out, so it makes no difference to a match.
constexpr Qt::KeyboardModifiers chordModifiers = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

VTermKey specialKey(int key, bool keypad)
{
    // Keypad keys get codes of their own because the encoder may send them differently in
    // application keypad mode. A keypad key not listed here, such as an arrow with Num Lock off,
    // drops through to the general table.
    if (keypad) {
        switch (key) {
        case Qt::Key_0: return VTERM_KEY_KP_0;
        case Qt::Key_1: return VTERM_KEY_KP_1;
        case Qt::Key_2: return VTERM_KEY_KP_2;
        case Qt::Key_3: return VTERM_KEY_KP_3;
        case Qt::Key_4: return VTERM_KEY_KP_4;
        case Qt::Key_5: return VTERM_KEY_KP_5;
        case Qt::Key_6: return VTERM_KEY_KP_6;
        case Qt::Key_7: return VTERM_KEY_KP_7;
        case Qt::Key_8: return VTERM_KEY_KP_8;
        case Qt::Key_9: return VTERM_KEY_KP_9;
        case Qt::Key_Asterisk: return VTERM_KEY_KP_MULT;
        case Qt::Key_Plus: return VTERM_KEY_KP_PLUS;
        case Qt::Key_Comma: return VTERM_KEY_KP_COMMA;
        case Qt::Key_Minus: return VTERM_KEY_KP_MINUS;
        case Qt::Key_Period: return VTERM_KEY_KP_PERIOD;
        case Qt::Key_Slash: return VTERM_KEY_KP_DIVIDE;
        case Qt::Key_Enter: return VTERM_KEY_KP_ENTER;
        case Qt::Key_Equal: return VTERM_KEY_KP_EQUAL;
        default: break;
        }
    }
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return VTERM_KEY_ENTER;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VTERM_KEY_TAB;
    case Qt::Key_Backspace: return VTERM_KEY_BACKSPACE;
    case Qt::Key_Escape: return VTERM_KEY_ESCAPE;
    case Qt::Key_Up: return VTERM_KEY_UP;
    case Qt::Key_Down: return VTERM_KEY_DOWN;
    case Qt::Key_Left: return VTERM_KEY_LEFT;
    case Qt::Key_Right: return VTERM_KEY_RIGHT;
    case Qt::Key_Insert: return VTERM_KEY_INS;
    case Qt::Key_Delete: return VTERM_KEY_DEL;
    case Qt::Key_Home: return VTERM_KEY_HOME;
    case Qt::Key_End: return VTERM_KEY_END;
    case Qt::Key_PageUp: return VTERM_KEY_PAGEUP;
    case Qt::Key_PageDown: return VTERM_KEY_PAGEDOWN;
    default: break;
    }
    // Qt numbers F1 to F35 consecutively, so the distance from F1 plus one is the function number:
    // F1 gives 1 and F12 gives 12.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return VTermKey(VTERM_KEY_FUNCTION(key - Qt::Key_F1 + 1));
    return VTERM_KEY_NONE;
}

} // namespace

// Meta and the keypad flag have no bit here and are dropped; the keypad flag matters only to
// specialKey.
int vtermModifiers(Qt::KeyboardModifiers modifiers)
{
    int result = VTERM_MOD_NONE;
    if (modifiers & Qt::ShiftModifier)
        result |= VTERM_MOD_SHIFT;
    if (modifiers & Qt::AltModifier)
        result |= VTERM_MOD_ALT;
    if (modifiers & Qt::ControlModifier)
        result |= VTERM_MOD_CTRL;
    return result;
}

bool isReservedChord(int key, Qt::KeyboardModifiers modifiers)
{
    // The comparisons below are for equality, so an extra modifier makes a different chord:
    // Ctrl+Shift+T is reserved, and Ctrl+Alt+Shift+T only because it has a test of its own.
    const Qt::KeyboardModifiers chord = modifiers & chordModifiers;
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    const Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    if (chord == ctrlShift) {
        switch (key) {
        case Qt::Key_T: case Qt::Key_W: case Qt::Key_C: case Qt::Key_V: case Qt::Key_N: case Qt::Key_Q:
        // With Shift held, Qt may report the 0 key as the character it types, a closing
        // parenthesis on many layouts, so both codes count.
        case Qt::Key_O: case Qt::Key_R: case Qt::Key_M: case Qt::Key_E: case Qt::Key_0: case Qt::Key_ParenRight:
            return true;
        default:
            return false;
        }
    }
    if (chord == ctrlAlt)
        return key == Qt::Key_V || key == Qt::Key_E || key == Qt::Key_G || key == Qt::Key_C;
    if (chord == (ctrlAlt | Qt::ShiftModifier))
        return key == Qt::Key_T;
    if (chord == Qt::ControlModifier)
        return key == Qt::Key_QuoteLeft || key == Qt::Key_Comma;
    if (chord == Qt::ShiftModifier)
        return key == Qt::Key_Insert;
    return false;
}

bool send(VTerm *terminal, int key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    // Tested before Ctrl and text, since Return, Tab or Backspace also arrive with control
    // character text and would otherwise miss the encoder's handling of modes and modifiers.
    const VTermKey special = specialKey(key, modifiers & Qt::KeypadModifier);
    if (special != VTERM_KEY_NONE) {
        VTermModifier mods = VTermModifier(vtermModifiers(modifiers));
        // Backtab shares the Tab code, so Shift is what tells the two apart, even if the event
        // came without it.
        if (key == Qt::Key_Backtab)
            mods = VTermModifier(mods | VTERM_MOD_SHIFT);
        vterm_keyboard_key(terminal, special, mods);
        return true;
    }
    const bool alt = modifiers & Qt::AltModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;
    // The text or control character already shows the effect of Shift and Ctrl, so only Alt is
    // passed along with it.
    const VTermModifier altOnly = alt ? VTERM_MOD_ALT : VTERM_MOD_NONE;
    if (ctrl) {
        // What xterm sends for Ctrl with a key, whatever text the platform made of it.
        if (key >= Qt::Key_A && key <= Qt::Key_Z) {
            // A gives 1, C gives 3 and Z gives 26.
            vterm_keyboard_unichar(terminal, char32_t(key - Qt::Key_A + 1), altOnly);
            return true;
        }
        // A marker outside Unicode stands for no match, because 0 is a real result: Ctrl+Space
        // sends NUL. Ctrl with a key not listed, such as Ctrl+1, goes on to the text below.
        char32_t control = 0xFFFFFFFF;
        switch (key) {
        case Qt::Key_Space: case Qt::Key_At: case Qt::Key_2: control = 0x00; break;
        case Qt::Key_BracketLeft: case Qt::Key_3: control = 0x1B; break;
        case Qt::Key_Backslash: case Qt::Key_4: control = 0x1C; break;
        case Qt::Key_BracketRight: case Qt::Key_5: control = 0x1D; break;
        case Qt::Key_AsciiCircum: case Qt::Key_6: control = 0x1E; break;
        case Qt::Key_Underscore: case Qt::Key_Minus: case Qt::Key_Slash: case Qt::Key_7: control = 0x1F; break;
        case Qt::Key_Question: case Qt::Key_8: control = 0x7F; break;
        default: break;
        }
        if (control != 0xFFFFFFFF) {
            vterm_keyboard_unichar(terminal, control, altOnly);
            return true;
        }
    }
    if (text.size() == 1 && (text.at(0).unicode() < 0x20 || text.at(0).unicode() == 0x7F)) {
        // A control character the platform already made: sent as it is.
        vterm_keyboard_unichar(terminal, text.at(0).unicode(), altOnly);
        return true;
    }
    if (text.isEmpty())
        return false;
    // toUcs4 joins surrogate pairs, so a character past U+FFFF is sent as one code point, not two
    // halves.
    for (const char32_t c : text.toUcs4())
        vterm_keyboard_unichar(terminal, c, altOnly);
    return true;
}

} // namespace quorvel::TerminalKeys
