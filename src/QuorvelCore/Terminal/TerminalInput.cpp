#include "QuorvelCore/Terminal/TerminalInput.h"

#include <algorithm>

namespace quorvel {

namespace {

constexpr char terminalInputEscape = '\x1b';

// The xterm modifier parameter: 1, plus 1 for Shift, 2 for Alt and 4 for Ctrl.
int terminalInputModifierParameter(Qt::KeyboardModifiers modifiers)
{
    int parameter = 1;
    if (modifiers & Qt::ShiftModifier)
        parameter += 1;
    if (modifiers & Qt::AltModifier)
        parameter += 2;
    if (modifiers & Qt::ControlModifier)
        parameter += 4;
    return parameter;
}

void appendTerminalInputUtf8(QByteArray &out, char32_t c)
{
    // A lone surrogate or a value past Unicode is no character: U+FFFD in its place.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        c = 0xFFFD;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// A character as typed: ESC in front for Alt, then its UTF-8.
QByteArray terminalInputCharacter(char32_t c, bool alt)
{
    QByteArray out;
    if (alt)
        out += terminalInputEscape;
    appendTerminalInputUtf8(out, c);
    return out;
}

// CSI [first ; modifier] final, the parameters left out when no modifier is held.
QByteArray terminalInputCsi(int first, int modifier, char final)
{
    QByteArray out("\x1b[");
    if (modifier > 1) {
        out += QByteArray::number(first);
        out += ';';
        out += QByteArray::number(modifier);
    } else if (first != 1) {
        out += QByteArray::number(first);
    }
    out += final;
    return out;
}

// A key whose unmodified form is one byte (Return, Tab, Backspace, Escape, a keypad
// character): that byte, ESC and that byte for Alt alone, else CSI code ; modifier u.
QByteArray terminalInputPlainKey(char byte, int code, Qt::KeyboardModifiers modifiers)
{
    const int modifier = terminalInputModifierParameter(modifiers);
    if (modifier == 1)
        return QByteArray(1, byte);
    if (modifier == 3)
        return QByteArray(1, terminalInputEscape) + byte;
    return "\x1b[" + QByteArray::number(code) + ';' + QByteArray::number(modifier) + 'u';
}

QByteArray terminalInputReturn(Qt::KeyboardModifiers modifiers, const TerminalInputModes &modes)
{
    if (modes.newLineMode)
        return "\r\n";
    return terminalInputPlainKey('\r', 13, modifiers);
}

// Cursor keys and Home/End: SS3 letter in application cursor mode, else CSI letter; with a
// modifier always CSI 1 ; modifier letter.
QByteArray terminalInputCursorKey(char final, Qt::KeyboardModifiers modifiers, const TerminalInputModes &modes)
{
    const int modifier = terminalInputModifierParameter(modifiers);
    if (modifier == 1 && modes.applicationCursorKeys)
        return QByteArray("\x1bO") + final;
    return terminalInputCsi(1, modifier, final);
}

// F1 to F12 with a modifier parameter; 0 for a key number out of range.
QByteArray terminalInputFunctionKey(int number, int modifier)
{
    static constexpr char ss3Finals[] = {'P', 'Q', 'R', 'S'};
    static constexpr int tildeCodes[] = {15, 17, 18, 19, 20, 21, 23, 24};
    if (number >= 1 && number <= 4) {
        if (modifier == 1)
            return QByteArray("\x1bO") + ss3Finals[number - 1];
        return terminalInputCsi(1, modifier, ss3Finals[number - 1]);
    }
    if (number >= 5 && number <= 12)
        return terminalInputCsi(tildeCodes[number - 5], modifier, '~');
    return {};
}

// Keys past F12 are xterm's modified F1 to F12, twelve to a modifier, in the order its
// terminal description names them: Shift, Ctrl, Ctrl+Shift, Alt, Alt+Shift.
QByteArray terminalInputHighFunctionKey(int number, Qt::KeyboardModifiers modifiers)
{
    static constexpr int groupBits[] = {0, 1, 4, 5, 2, 3};
    const int group = (number - 1) / 12;
    if (group >= int(std::size(groupBits)))
        return {};
    const int modifier = (terminalInputModifierParameter(modifiers) - 1) | groupBits[group];
    return terminalInputFunctionKey((number - 1) % 12 + 1, modifier + 1);
}

// A key of the numeric keypad: its character in numeric mode, SS3 and its letter in
// application mode. Enter in numeric mode is Return. Empty for a key not on the keypad.
QByteArray terminalInputKeypadKey(int key, Qt::KeyboardModifiers modifiers, const TerminalInputModes &modes)
{
    char character = 0;
    char application = 0;
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        character = char('0' + (key - Qt::Key_0));
        application = char('p' + (key - Qt::Key_0));
    } else {
        switch (key) {
        case Qt::Key_Asterisk:
            character = '*';
            application = 'j';
            break;
        case Qt::Key_Plus:
            character = '+';
            application = 'k';
            break;
        case Qt::Key_Comma:
            character = ',';
            application = 'l';
            break;
        case Qt::Key_Minus:
            character = '-';
            application = 'm';
            break;
        case Qt::Key_Period:
            character = '.';
            application = 'n';
            break;
        case Qt::Key_Slash:
            character = '/';
            application = 'o';
            break;
        case Qt::Key_Equal:
            character = '=';
            application = 'X';
            break;
        case Qt::Key_Enter:
            character = '\r';
            application = 'M';
            break;
        default:
            return {};
        }
    }
    if (modes.applicationKeypad) {
        const int modifier = terminalInputModifierParameter(modifiers);
        if (modifier == 1)
            return QByteArray("\x1bO") + application;
        return terminalInputCsi(1, modifier, application);
    }
    if (key == Qt::Key_Enter)
        return terminalInputReturn(modifiers, modes);
    return terminalInputPlainKey(character, character, modifiers);
}

// The bytes of a key with an escape sequence (or fixed byte) of its own; empty for others.
QByteArray terminalInputSpecialKey(int key, Qt::KeyboardModifiers modifiers, const TerminalInputModes &modes)
{
    if (modifiers & Qt::KeypadModifier) {
        QByteArray keypad = terminalInputKeypadKey(key, modifiers, modes);
        if (!keypad.isEmpty())
            return keypad;
    }
    const int modifier = terminalInputModifierParameter(modifiers);
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return terminalInputReturn(modifiers, modes);
    case Qt::Key_Backtab:
        modifiers |= Qt::ShiftModifier;
        [[fallthrough]];
    case Qt::Key_Tab: {
        // Shift+Tab is CSI Z; with more modifiers CSI 1 ; modifier Z.
        const int tabModifier = terminalInputModifierParameter(modifiers);
        if (tabModifier == 2)
            return "\x1b[Z";
        if (modifiers & Qt::ShiftModifier)
            return terminalInputCsi(1, tabModifier, 'Z');
        return terminalInputPlainKey('\t', 9, modifiers);
    }
    case Qt::Key_Backspace:
        return terminalInputPlainKey('\x7f', 127, modifiers);
    case Qt::Key_Escape:
        return terminalInputPlainKey(terminalInputEscape, 27, modifiers);
    case Qt::Key_Up:
        return terminalInputCursorKey('A', modifiers, modes);
    case Qt::Key_Down:
        return terminalInputCursorKey('B', modifiers, modes);
    case Qt::Key_Right:
        return terminalInputCursorKey('C', modifiers, modes);
    case Qt::Key_Left:
        return terminalInputCursorKey('D', modifiers, modes);
    case Qt::Key_Home:
        return terminalInputCursorKey('H', modifiers, modes);
    case Qt::Key_End:
        return terminalInputCursorKey('F', modifiers, modes);
    case Qt::Key_Insert:
        return terminalInputCsi(2, modifier, '~');
    case Qt::Key_Delete:
        return terminalInputCsi(3, modifier, '~');
    case Qt::Key_PageUp:
        return terminalInputCsi(5, modifier, '~');
    case Qt::Key_PageDown:
        return terminalInputCsi(6, modifier, '~');
    default:
        break;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return terminalInputFunctionKey(key - Qt::Key_F1 + 1, modifier);
    if (key > Qt::Key_F12 && key <= Qt::Key_F35)
        return terminalInputHighFunctionKey(key - Qt::Key_F1 + 1, modifiers);
    return {};
}

// The control character xterm sends for Ctrl with a key, whatever text the platform made
// of it; -1 when Ctrl with that key makes none.
int terminalInputControlCharacter(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return key - Qt::Key_A + 1;
    switch (key) {
    case Qt::Key_Space:
    case Qt::Key_At:
    case Qt::Key_2:
        return 0x00;
    case Qt::Key_BracketLeft:
    case Qt::Key_3:
        return 0x1B;
    case Qt::Key_Backslash:
    case Qt::Key_4:
        return 0x1C;
    case Qt::Key_BracketRight:
    case Qt::Key_5:
        return 0x1D;
    case Qt::Key_AsciiCircum:
    case Qt::Key_6:
        return 0x1E;
    case Qt::Key_Underscore:
    case Qt::Key_Minus:
    case Qt::Key_Slash:
    case Qt::Key_7:
        return 0x1F;
    case Qt::Key_Question:
    case Qt::Key_8:
        return 0x7F;
    default:
        return -1;
    }
}

// Mouse report modifier bits.
int terminalMouseModifierBits(Qt::KeyboardModifiers modifiers)
{
    int bits = 0;
    if (modifiers & Qt::ShiftModifier)
        bits |= 4;
    if (modifiers & Qt::AltModifier)
        bits |= 8;
    if (modifiers & Qt::ControlModifier)
        bits |= 16;
    return bits;
}

// One value of a report in the single-character encodings, value + 32: a byte in the
// default encoding (up to 255), a UTF-8 character in mode 1005 (up to 2047). False when
// the value does not fit.
bool appendTerminalMouseValue(QByteArray &out, int value, bool utf8)
{
    const int encoded = value + 32;
    if (encoded > (utf8 ? 0x7FF : 0xFF))
        return false;
    if (utf8)
        appendTerminalInputUtf8(out, char32_t(encoded));
    else
        out += char(encoded);
    return true;
}

// A report of button code `code` at (row, column) counted from 0. A release is the SGR
// lower-case m in mode 1006; the other encodings carry it in the code. Empty when the
// position cannot be written in the encoding.
QByteArray terminalMouseReport(int code, bool release, int row, int column, TerminalInputModes::MouseEncoding encoding)
{
    using Encoding = TerminalInputModes::MouseEncoding;
    switch (encoding) {
    case Encoding::sgr:
        return "\x1b[<" + QByteArray::number(code) + ';' + QByteArray::number(column + 1) + ';'
            + QByteArray::number(row + 1) + (release ? 'm' : 'M');
    case Encoding::urxvt:
        return "\x1b[" + QByteArray::number(code + 32) + ';' + QByteArray::number(column + 1) + ';'
            + QByteArray::number(row + 1) + 'M';
    case Encoding::normal:
    case Encoding::utf8: {
        const bool utf8 = encoding == Encoding::utf8;
        QByteArray out("\x1b[M");
        if (!appendTerminalMouseValue(out, code, utf8) || !appendTerminalMouseValue(out, column + 1, utf8)
            || !appendTerminalMouseValue(out, row + 1, utf8))
            return {};
        return out;
    }
    }
    return {};
}

} // namespace

QByteArray terminalKeyBytes(
    int key, Qt::KeyboardModifiers modifiers, const QString &text, const TerminalInputModes &modes)
{
    QByteArray special = terminalInputSpecialKey(key, modifiers, modes);
    if (!special.isEmpty())
        return special;
    const bool alt = modifiers & Qt::AltModifier;
    if (modifiers & Qt::ControlModifier) {
        const int control = terminalInputControlCharacter(key);
        if (control >= 0)
            return terminalInputCharacter(char32_t(control), alt);
    }
    if (text.size() == 1 && (text.at(0).unicode() < 0x20 || text.at(0).unicode() == 0x7F))
        return terminalInputCharacter(text.at(0).unicode(), alt);
    QByteArray out;
    for (const char32_t c : text.toUcs4())
        out += terminalInputCharacter(c, alt);
    return out;
}

QByteArray terminalFocusBytes(bool in, const TerminalInputModes &modes)
{
    if (!modes.focusReports)
        return {};
    return in ? QByteArray("\x1b[I") : QByteArray("\x1b[O");
}

QByteArray TerminalMouseEncoder::move(
    int row, int column, Qt::KeyboardModifiers modifiers, const TerminalInputModes &modes)
{
    row = std::max(row, 0);
    column = std::max(column, 0);
    if (row == m_row && column == m_column)
        return {};
    m_row = row;
    m_column = column;
    using Tracking = TerminalInputModes::MouseTracking;
    if (modes.mouseTracking == Tracking::motion || (modes.mouseTracking == Tracking::drag && m_held != 0)) {
        // The lowest button held, or 3 for none.
        const int button = m_held & 1 ? 0 : m_held & 2 ? 1 : m_held & 4 ? 2 : 3;
        return terminalMouseReport(
            32 + button + terminalMouseModifierBits(modifiers), false, m_row, m_column, modes.mouseEncoding);
    }
    return {};
}

QByteArray TerminalMouseEncoder::button(
    int button, bool pressed, Qt::KeyboardModifiers modifiers, const TerminalInputModes &modes)
{
    using Tracking = TerminalInputModes::MouseTracking;
    if (button < 1 || button > 5 || modes.mouseTracking == Tracking::off)
        return {};
    const bool x10 = modes.mouseTracking == Tracking::x10;
    const int modifierBits = x10 ? 0 : terminalMouseModifierBits(modifiers);
    if (button >= 4) {
        if (!pressed)
            return {};
        return terminalMouseReport(64 + (button - 4) + modifierBits, false, m_row, m_column, modes.mouseEncoding);
    }
    const int bit = 1 << (button - 1);
    // A press of a button already down, or a release of one not down, is not reported:
    // the program sees presses and releases in pairs.
    if (pressed == bool(m_held & bit))
        return {};
    if (pressed)
        m_held |= bit;
    else
        m_held &= ~bit;
    if (pressed)
        return terminalMouseReport(button - 1 + modifierBits, false, m_row, m_column, modes.mouseEncoding);
    if (x10)
        return {};
    if (modes.mouseEncoding == TerminalInputModes::MouseEncoding::sgr)
        return terminalMouseReport(button - 1 + modifierBits, true, m_row, m_column, modes.mouseEncoding);
    return terminalMouseReport(3 + modifierBits, true, m_row, m_column, modes.mouseEncoding);
}

void TerminalMouseEncoder::reset()
{
    m_held = 0;
}

} // namespace quorvel
