/*
 * Checks the bytes a terminal sends to its program for keys, typed text, focus changes and mouse
 * events. Some tests replay the same events through libvterm and compare results; others compare
 * against tables of literal bytes where libvterm is no guide. In the libvterm tests the modes are
 * given twice, as escape sequences to the oracle and as TerminalInputModes to the code under test,
 * and both must describe the same state. Mouse reports also depend on the pointer position and
 * held buttons from earlier events, so both sides must see every event in the same order.
 */
#include "QuorvelCore/Terminal/TerminalInput.h"

#include <gtest/gtest.h>

#include <vterm.h>

#include <QList>

#include <random>
#include <string>
#include <utility>

using namespace quorvel;

namespace {

using Tracking = TerminalInputModes::MouseTracking;
using Encoding = TerminalInputModes::MouseEncoding;

// Bytes as readable text for failure messages: ESC as "ESC", other controls and bytes
// past ASCII in hex.
std::string terminalInputVisible(const QByteArray &bytes)
{
    std::string out;
    for (const char c : bytes) {
        // Where char is signed, a byte such as 0xc3 would be negative, count as below 0x20 and
        // print with a sign-extended value. The cast makes it print as \xc3, and the padding turns
        // a byte like 0x07 into \x07.
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0x1b)
            out += "ESC";
        else if (byte < 0x20 || byte >= 0x7f)
            out += "\\x" + QByteArray::number(byte, 16).rightJustified(2, '0').toStdString();
        else
            out += char(byte);
    }
    return out;
}

// libvterm run as a black box: modes set by feeding it the sequences a program sends,
// and whatever it writes back to the program collected.
class TerminalInputOracle {
public:
    // The default grid of 300 by 300 covers the farthest cell the random mouse test visits, 219.
    explicit TerminalInputOracle(const QByteArray &modeSequences, int rows = 300, int columns = 300)
        : m_vterm(vterm_new(rows, columns))
    {
        vterm_set_utf8(m_vterm, 1);
        // The callback holds a pointer to this object, so the object must stay where it is for as
        // long as the VTerm lives.
        vterm_output_set_callback(m_vterm, &TerminalInputOracle::collect, this);
        // The hard reset has to come before the mode sequences, since it would put the modes they
        // set back to their defaults.
        vterm_state_reset(vterm_obtain_state(m_vterm), 1);
        vterm_input_write(m_vterm, modeSequences.constData(), size_t(modeSequences.size()));
        // Drops anything libvterm wrote during setup, so that the first event returns only its own
        // bytes.
        m_output.clear();
    }
    ~TerminalInputOracle() { vterm_free(m_vterm); }
    // A copy would free the same VTerm twice, and libvterm would go on writing into the first
    // object.
    TerminalInputOracle(const TerminalInputOracle &) = delete;
    TerminalInputOracle &operator=(const TerminalInputOracle &) = delete;

    // libvterm calls collect before vterm_keyboard_key returns, so m_output is complete by then.
    // The exchange hands those bytes over and leaves the buffer empty for the next event; an event
    // that sends nothing gives an empty array. The three methods below work the same way.
    QByteArray key(VTermKey key, int modifiers)
    {
        vterm_keyboard_key(m_vterm, key, VTermModifier(modifiers));
        return std::exchange(m_output, {});
    }
    QByteArray character(char32_t c, int modifiers)
    {
        vterm_keyboard_unichar(m_vterm, c, VTermModifier(modifiers));
        return std::exchange(m_output, {});
    }
    QByteArray move(int row, int column, int modifiers)
    {
        vterm_mouse_move(m_vterm, row, column, VTermModifier(modifiers));
        return std::exchange(m_output, {});
    }
    // Takes no position: libvterm reports the cell of the last move, so callers have to move first
    // to press anywhere but the starting cell.
    QByteArray button(int button, bool pressed, int modifiers)
    {
        vterm_mouse_button(m_vterm, button, pressed, VTermModifier(modifiers));
        return std::exchange(m_output, {});
    }

private:
    // Static because a C callback has no object; user is the pointer given in the constructor. It
    // appends, as one event may be written in several pieces, and passes the length, so that a NUL
    // byte, which is what Ctrl+Space sends, is kept.
    static void collect(const char *bytes, size_t length, void *user)
    {
        static_cast<TerminalInputOracle *>(user)->m_output.append(bytes, qsizetype(length));
    }

    VTerm *m_vterm;
    QByteArray m_output;
};

// Carries over Shift, Alt and Ctrl only, so Ctrl+Shift becomes 1 | 4 = 5. Qt::KeypadModifier is
// dropped, because libvterm tells keypad keys apart by their VTermKey and not by a modifier.
int terminalInputVtermModifiers(Qt::KeyboardModifiers modifiers)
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

// All eight combinations of Shift, Alt and Ctrl. The keypad flag is not among them; the key test
// adds it for each key that needs it.
const Qt::KeyboardModifiers terminalInputModifierSets[] = {
    Qt::NoModifier,
    Qt::ShiftModifier,
    Qt::AltModifier,
    Qt::ControlModifier,
    Qt::ControlModifier | Qt::ShiftModifier,
    Qt::AltModifier | Qt::ControlModifier,
    Qt::AltModifier | Qt::ShiftModifier,
    Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier,
};

// One mode in two forms: sequences puts libvterm into it and modes describes it to
// terminalKeyBytes. If they disagree, the test compares two different states, so change them
// together.
struct TerminalInputModeCase {
    const char *name;
    QByteArray sequences;
    TerminalInputModes modes;
};

QList<TerminalInputModeCase> terminalInputKeyModes()
{
    TerminalInputModes cursor;
    cursor.applicationCursorKeys = true;
    TerminalInputModes keypad;
    keypad.applicationKeypad = true;
    // Starts as a copy of cursor, so it has both application flags set, matching the two sequences
    // joined in its row below.
    TerminalInputModes both = cursor;
    both.applicationKeypad = true;
    TerminalInputModes newLine;
    newLine.newLineMode = true;
    return {
        {"normal", "", {}},
        {"application cursor keys", "\x1b[?1h", cursor},
        {"application keypad", "\x1b=", keypad},
        {"both application modes", "\x1b[?1h\x1b=", both},
        {"new line mode", "\x1b[20h", newLine},
    };
}

} // namespace

// Every key with a sequence of its own, with every modifier set and in every mode, sends
// what libvterm's keyboard encoder sends.
TEST(TerminalInput, KeysMatchLibvterm)
{
    // The keypad flag is part of the key's identity: Home appears twice below, once with it and
    // once without, and both must give the same bytes.
    struct Key {
        int qtKey;
        bool keypad;
        VTermKey vtermKey;
    };
    // Enter is listed only without the keypad flag. Keypad Enter is one of the places where
    // libvterm differs from xterm, so adding it here would fail; its literal bytes are in
    // KeysWhereLibvtermDepartsFromXterm.
    QList<Key> keys = {
        {Qt::Key_Return, false, VTERM_KEY_ENTER},
        {Qt::Key_Enter, false, VTERM_KEY_ENTER},
        {Qt::Key_Tab, false, VTERM_KEY_TAB},
        {Qt::Key_Backspace, false, VTERM_KEY_BACKSPACE},
        {Qt::Key_Escape, false, VTERM_KEY_ESCAPE},
        {Qt::Key_Up, false, VTERM_KEY_UP},
        {Qt::Key_Down, false, VTERM_KEY_DOWN},
        {Qt::Key_Left, false, VTERM_KEY_LEFT},
        {Qt::Key_Right, false, VTERM_KEY_RIGHT},
        {Qt::Key_Insert, false, VTERM_KEY_INS},
        {Qt::Key_Delete, false, VTERM_KEY_DEL},
        {Qt::Key_Home, false, VTERM_KEY_HOME},
        {Qt::Key_End, false, VTERM_KEY_END},
        {Qt::Key_PageUp, false, VTERM_KEY_PAGEUP},
        {Qt::Key_PageDown, false, VTERM_KEY_PAGEDOWN},
        // Keys the keypad leaves to their ordinary meaning when Num Lock is off.
        {Qt::Key_Home, true, VTERM_KEY_HOME},
        {Qt::Key_Up, true, VTERM_KEY_UP},
        {Qt::Key_Asterisk, true, VTERM_KEY_KP_MULT},
        {Qt::Key_Plus, true, VTERM_KEY_KP_PLUS},
        {Qt::Key_Comma, true, VTERM_KEY_KP_COMMA},
        {Qt::Key_Minus, true, VTERM_KEY_KP_MINUS},
        {Qt::Key_Period, true, VTERM_KEY_KP_PERIOD},
        {Qt::Key_Slash, true, VTERM_KEY_KP_DIVIDE},
        {Qt::Key_Equal, true, VTERM_KEY_KP_EQUAL},
    };
    // Qt numbers its function keys in a row, so n = 1 gives F1 and n = 12 gives F12. The loop has
    // to stop there, as libvterm sends nothing for later keys.
    for (int n = 1; n <= 12; ++n)
        keys.append({Qt::Key_F1 + n - 1, false, VTermKey(VTERM_KEY_FUNCTION(n))});
    for (int n = 0; n <= 9; ++n)
        keys.append({Qt::Key_0 + n, true, VTermKey(VTERM_KEY_KP_0 + n)});

    for (const TerminalInputModeCase &mode : terminalInputKeyModes()) {
        // One oracle serves all keys of a mode, since sending a key leaves the modes as they were.
        TerminalInputOracle oracle(mode.sequences);
        for (const Key &key : keys) {
            for (const Qt::KeyboardModifiers modifiers : terminalInputModifierSets) {
                // Only the code under test gets the keypad flag. The oracle gets the plain
                // modifiers on the next line, with the keypad already expressed by the VTermKey.
                const Qt::KeyboardModifiers sent = modifiers | (key.keypad ? Qt::KeypadModifier : Qt::NoModifier);
                const QByteArray expected = oracle.key(key.vtermKey, terminalInputVtermModifiers(modifiers));
                EXPECT_EQ(terminalInputVisible(terminalKeyBytes(key.qtKey, sent, {}, mode.modes)),
                    terminalInputVisible(expected))
                    << mode.name << ", key " << std::hex << key.qtKey << (key.keypad ? " on the keypad" : "")
                    << ", modifiers " << modifiers.toInt();
            }
        }
        // Shift+Tab arrives as Backtab, with or without Shift in the modifiers.
        for (const Qt::KeyboardModifiers modifiers : terminalInputModifierSets) {
            // Shift is always added on the libvterm side, while Backtab is sent with the modifiers
            // as they are. Backtab without modifiers must therefore equal libvterm's Shift+Tab,
            // ESC [ Z.
            const QByteArray expected
                = oracle.key(VTERM_KEY_TAB, terminalInputVtermModifiers(modifiers | Qt::ShiftModifier));
            EXPECT_EQ(terminalInputVisible(terminalKeyBytes(Qt::Key_Backtab, modifiers, {}, mode.modes)),
                terminalInputVisible(expected))
                << mode.name << ", Backtab, modifiers " << modifiers.toInt();
        }
    }
}

// Typed ASCII text, and a control character the platform already made, go as libvterm
// sends those characters, with ESC in front for Alt; Shift adds nothing to typed text.
TEST(TerminalInput, TypedTextMatchesLibvterm)
{
    TerminalInputOracle oracle("");
    for (char32_t c = 0; c <= 0x7f; ++c) {
        // Built from a QChar, so that character 0 gives a string of length one and not an empty
        // one. Key_unknown is passed below, so the bytes can come only from this text.
        const QString text = QChar(char16_t(c));
        for (const Qt::KeyboardModifiers modifiers : {Qt::NoModifier, Qt::ShiftModifier, Qt::AltModifier}) {
            // Shift is withheld from libvterm, so the Shift pass expects the same bytes as the
            // pass without modifiers.
            const QByteArray expected
                = oracle.character(c, modifiers & Qt::AltModifier ? VTERM_MOD_ALT : VTERM_MOD_NONE);
            EXPECT_EQ(terminalInputVisible(terminalKeyBytes(Qt::Key_unknown, modifiers, text, {})),
                terminalInputVisible(expected))
                << "U+" << std::hex << int(c) << ", modifiers " << modifiers.toInt();
        }
    }
}

// The Ctrl chords xterm turns into control characters, whatever text the platform made,
// and the text cases around them.
TEST(TerminalInput, ControlChordsAndText)
{
    // A Ctrl chord with a letter keeps the letter's low five bits: Z is 0x5a, and 0x5a & 0x1f is
    // 0x1a. Alt puts ESC before the result. Return with Shift and Alt takes the form CSI 13;m u,
    // where m is 1 plus 1 for Shift and 2 for Alt, hence 4.
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        // What the platform made of the key press, which need not agree with the chord: Ctrl+2
        // arrives with the text 2 and still sends NUL. One character may be two UTF-16 units, as
        // in the emoji row, while a lone surrogate becomes U+FFFD, the bytes EF BF BD.
        QString text;
        // NUL is written as QByteArray(1, '\0') because a string literal would end at it and give
        // an empty array. ESC before a letter such as b is written in octal, since \x1bb would be
        // read as one longer hex escape.
        QByteArray sent;
    } cases[] = {
        {Qt::Key_C, Qt::ControlModifier, "\x03", "\x03"},
        {Qt::Key_A, Qt::ControlModifier, "", "\x01"},
        {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "", "\x1a"},
        {Qt::Key_W, Qt::ControlModifier | Qt::AltModifier, "", "\x1b\x17"},
        {Qt::Key_Space, Qt::ControlModifier, " ", QByteArray(1, '\0')},
        {Qt::Key_At, Qt::ControlModifier, "@", QByteArray(1, '\0')},
        {Qt::Key_2, Qt::ControlModifier, "2", QByteArray(1, '\0')},
        {Qt::Key_BracketLeft, Qt::ControlModifier, "", "\x1b"},
        {Qt::Key_3, Qt::ControlModifier, "", "\x1b"},
        {Qt::Key_Backslash, Qt::ControlModifier, "", "\x1c"},
        {Qt::Key_4, Qt::ControlModifier, "", "\x1c"},
        {Qt::Key_BracketRight, Qt::ControlModifier, "", "\x1d"},
        {Qt::Key_5, Qt::ControlModifier, "", "\x1d"},
        {Qt::Key_AsciiCircum, Qt::ControlModifier, "", "\x1e"},
        {Qt::Key_6, Qt::ControlModifier, "", "\x1e"},
        {Qt::Key_Underscore, Qt::ControlModifier, "", "\x1f"},
        {Qt::Key_Minus, Qt::ControlModifier, "", "\x1f"},
        {Qt::Key_Slash, Qt::ControlModifier, "", "\x1f"},
        {Qt::Key_7, Qt::ControlModifier, "", "\x1f"},
        {Qt::Key_Question, Qt::ControlModifier, "", "\x7f"},
        {Qt::Key_8, Qt::ControlModifier, "", "\x7f"},
        // Ctrl with a key that makes no control character sends the text.
        {Qt::Key_1, Qt::ControlModifier, "1", "1"},
        // A control character the platform already made (a layout without Latin letters).
        {0x0441, Qt::ControlModifier, "\x03", "\x03"},
        {0x0441, Qt::ControlModifier | Qt::AltModifier, "\x03", "\x1b\x03"},
        // Typed text as UTF-8, with ESC in front of each character for Alt.
        {Qt::Key_A, Qt::NoModifier, "a", "a"},
        {Qt::Key_A, Qt::NoModifier, QString::fromUtf8("\xc3\xa9"), "\xc3\xa9"},
        {Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("\xf0\x9f\x98\x80"), "\xf0\x9f\x98\x80"},
        {Qt::Key_unknown, Qt::NoModifier, QString(QChar(0xD83D)), "\xef\xbf\xbd"},
        {Qt::Key_B, Qt::AltModifier, "b", "\033b"},
        {Qt::Key_unknown, Qt::AltModifier, "ab", "\033a\033b"},
        {Qt::Key_Meta, Qt::MetaModifier, "", ""},
        {Qt::Key_Shift, Qt::ShiftModifier, "", ""},
        // Keys a terminal view sends on to the program.
        {Qt::Key_Return, Qt::ShiftModifier | Qt::AltModifier, "\r", "\x1b[13;4u"},
        {Qt::Key_Return, Qt::AltModifier, "\r", "\x1b\r"},
        {Qt::Key_T, Qt::ControlModifier, "\x14", "\x14"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(terminalInputVisible(terminalKeyBytes(c.key, c.modifiers, c.text, {})), terminalInputVisible(c.sent))
            << "key " << std::hex << c.key << ", modifiers " << c.modifiers.toInt() << ", text "
            << c.text.toStdString();
    }
}

// Where libvterm 0.1.4 departs from xterm, the xterm form: keypad Enter in numeric mode is
// Return (libvterm sends a line feed, or CSI 10;m u); keys past F12 are xterm's modified F1
// to F12 (libvterm sends nothing); Alt with a character past ASCII sends ESC and the
// character's UTF-8 (libvterm sends only its low byte).
TEST(TerminalInput, KeysWhereLibvtermDepartsFromXterm)
{
    TerminalInputModes keypad;
    keypad.applicationKeypad = true;
    TerminalInputModes newLine;
    newLine.newLineMode = true;
    const Qt::KeyboardModifiers kp = Qt::KeypadModifier;
    // F13 to F24 stand for F1 to F12 with Shift, and F25 onwards for F1 onwards with Ctrl. The
    // parameter is 1 plus 1 for Shift and 4 for Ctrl: F17 is Shift+F5 and gives 15;2, F35 is
    // Ctrl+F11 and gives 23;5, and F13 with a real Ctrl adds up to 1 + 1 + 4 = 6.
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        // Needed per row because keypad Enter changes with the mode: CR normally, CR LF in new
        // line mode, and ESC O M with the application keypad, or CSI 1;2M there with Shift.
        TerminalInputModes modes;
        QByteArray sent;
    } cases[] = {
        {Qt::Key_Enter, kp, "\r", {}, "\r"},
        {Qt::Key_Enter, kp | Qt::AltModifier, "\r", {}, "\x1b\r"},
        {Qt::Key_Enter, kp | Qt::ControlModifier, "\r", {}, "\x1b[13;5u"},
        {Qt::Key_Enter, kp, "\r", newLine, "\r\n"},
        {Qt::Key_Enter, kp, "\r", keypad, "\x1bOM"},
        {Qt::Key_Enter, kp | Qt::ShiftModifier, "\r", keypad, "\x1b[1;2M"},
        {Qt::Key_F13, Qt::NoModifier, "", {}, "\x1b[1;2P"},
        {Qt::Key_F16, Qt::NoModifier, "", {}, "\x1b[1;2S"},
        {Qt::Key_F17, Qt::NoModifier, "", {}, "\x1b[15;2~"},
        {Qt::Key_F24, Qt::NoModifier, "", {}, "\x1b[24;2~"},
        {Qt::Key_F25, Qt::NoModifier, "", {}, "\x1b[1;5P"},
        {Qt::Key_F35, Qt::NoModifier, "", {}, "\x1b[23;5~"},
        {Qt::Key_F13, Qt::ControlModifier, "", {}, "\x1b[1;6P"},
        {Qt::Key_A, Qt::AltModifier, QString::fromUtf8("\xc3\xa9"), {}, "\x1b\xc3\xa9"},
        {Qt::Key_unknown, Qt::AltModifier, QString::fromUtf8("\xe2\x82\xac\xf0\x9f\x98\x80"), {},
            "\x1b\xe2\x82\xac\x1b\xf0\x9f\x98\x80"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(
            terminalInputVisible(terminalKeyBytes(c.key, c.modifiers, c.text, c.modes)), terminalInputVisible(c.sent))
            << "key " << std::hex << c.key << ", modifiers " << c.modifiers.toInt();
    }
}

TEST(TerminalInput, FocusReportsOnlyWhenAsked)
{
    TerminalInputModes modes;
    EXPECT_TRUE(terminalFocusBytes(true, modes).isEmpty());
    EXPECT_TRUE(terminalFocusBytes(false, modes).isEmpty());
    modes.focusReports = true;
    EXPECT_EQ(terminalFocusBytes(true, modes), QByteArray("\x1b[I"));
    EXPECT_EQ(terminalFocusBytes(false, modes), QByteArray("\x1b[O"));
}

// Random pointer moves, presses and releases give libvterm's reports, in every tracking
// mode libvterm knows and in the default, UTF-8 and SGR encodings. Wheel releases are
// left to the next test: libvterm reports them, xterm does not.
TEST(TerminalInput, MouseMatchesLibvterm)
{
    const struct {
        const char *tracking;
        Tracking mode;
    } trackings[] = {{"1000", Tracking::click}, {"1002", Tracking::drag}, {"1003", Tracking::motion}};
    const struct {
        const char *encoding;
        Encoding mode;
    } encodings[] = {{"", Encoding::normal}, {"1005", Encoding::utf8}, {"1006", Encoding::sgr}};
    const Qt::KeyboardModifiers modifierSets[] = {Qt::NoModifier, Qt::ShiftModifier, Qt::AltModifier,
        Qt::ControlModifier, Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier};
    // The fixed seed gives the same events on every run. Values are reduced with % because the
    // generator's output is standardised while that of the library's distributions is not. All
    // nine combinations draw from this one generator, so reordering the loops changes the events
    // each one gets.
    std::mt19937 random(30);
    for (const auto &tracking : trackings) {
        for (const auto &encoding : encodings) {
            QByteArray sequences = "\x1b[?" + QByteArray(tracking.tracking) + 'h';
            // The default encoding has no sequence to switch it on, so its empty string adds
            // nothing.
            if (*encoding.encoding)
                sequences += "\x1b[?" + QByteArray(encoding.encoding) + 'h';
            // The oracle and the encoder are both new for each combination, so they start with the
            // same pointer position and no button held.
            TerminalInputOracle oracle(sequences);
            TerminalInputModes modes;
            modes.mouseTracking = tracking.mode;
            modes.mouseEncoding = encoding.mode;
            TerminalMouseEncoder encoder;
            // Records the events so far, because a report depends on earlier moves and presses and
            // a failing step means little without them.
            QByteArray log;
            for (int step = 0; step < 400; ++step) {
                const Qt::KeyboardModifiers modifiers = modifierSets[random() % std::size(modifierSets)];
                const int vtermModifiers = terminalInputVtermModifiers(modifiers);
                QByteArray ours;
                QByteArray expected;
                if (random() % 2 == 0) {
                    // Mostly near cells, so moves often stay in the same cell; now and then
                    // far out, past 95 where UTF-8 needs two bytes.
                    const int span = random() % 8 == 0 ? 220 : 3;
                    // The farthest cell is 219, which the default encoding sends as 219 + 1 + 32 =
                    // 252. That fits in one byte and stays below the limit where the code under
                    // test sends nothing. Separate variables also fix the order of the two draws,
                    // which function arguments would not.
                    const int row = int(random() % span);
                    const int column = int(random() % span);
                    log += "move " + QByteArray::number(row) + ',' + QByteArray::number(column) + ' ';
                    ours = encoder.move(row, column, modifiers, modes);
                    expected = oracle.move(row, column, vtermModifiers);
                } else {
                    const int button = 1 + int(random() % 5);
                    // Buttons 4 and 5 are the wheel and are only ever pressed. The other three may
                    // be released without a press or pressed twice, and both sides must agree on
                    // those too.
                    const bool pressed = button >= 4 || random() % 2 == 0;
                    log += (pressed ? "press " : "release ") + QByteArray::number(button) + ' ';
                    ours = encoder.button(button, pressed, modifiers, modes);
                    expected = oracle.button(button, pressed, vtermModifiers);
                }
                // Stops the whole test at the first mismatch, as later steps would compare states
                // that may already have drifted apart.
                ASSERT_EQ(terminalInputVisible(ours), terminalInputVisible(expected))
                    << tracking.tracking << ' ' << encoding.encoding << ", modifiers " << modifiers.toInt() << ": "
                    << log.toStdString();
            }
        }
    }
}

// What libvterm lacks or gets wrong, in xterm's documented forms: X10 tracking (9) reports
// presses only, without modifiers; urxvt (1015) adds 32 to the button code; the wheel has
// no release; the default encoding cannot carry a position past 223 and UTF-8 (1005) none
// past 2015, so nothing is sent for one; a held button ends with reset.
TEST(TerminalInput, MouseCasesBeyondLibvterm)
{
    enum Op { move, press, release, reset };
    // For a move, a is the row and b the column; for a press or release, a is the button and b is
    // ignored; reset uses neither. A step that leaves out sent expects silence, so {release, 3}
    // checks that no report is made.
    struct Step {
        Op op;
        int a;
        int b = 0;
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
        QByteArray sent = {};
    };
    // Positions are sent from 1, column first, and the default encoding adds 32 to each number. In
    // the first case, button 1 at row 1, column 2 gives 0 + 32, a space; 2 + 1 + 32 = 35, #; and 1
    // + 1 + 32 = 34, a double quote.
    const struct {
        const char *name;
        // Outside X10 tracking, the code adds 4 for Shift, 8 for Alt, 16 for Ctrl and 32 for
        // motion, with 3 for no button. In the urxvt case, a release with Ctrl is 3 + 16 + 32 = 51
        // and a move with nothing held is 3 + 32 + 32 = 67.
        Tracking tracking;
        // The limits follow from the encoding. By default, cell 222 gives 222 + 1 + 32 = 255, the
        // largest byte. In UTF-8, cell 2014 gives 2047, the last value that takes two bytes, while
        // cell 95 gives 128, the first that needs two.
        Encoding encoding;
        // Steps run in order on one encoder and build on each other: a press reports the cell of
        // the last move, even when that move sent nothing. A wheel press does not count as held,
        // so the view case expects code 35 for the move after it and a report for each of two
        // presses in a row.
        QList<Step> steps;
    } cases[] = {
        {"x10", Tracking::x10, Encoding::normal,
            {{move, 1, 2, Qt::NoModifier, ""}, {press, 1, 0, Qt::ControlModifier, "\x1b[M #\""},
                {move, 3, 3, Qt::NoModifier, ""}, {release, 1, 0, Qt::NoModifier, ""},
                {press, 3, 0, Qt::ShiftModifier, "\x1b[M\"$$"}, {release, 3},
                {press, 4, 0, Qt::AltModifier, "\x1b[M`$$"}}},
        {"x10 sgr", Tracking::x10, Encoding::sgr,
            {{press, 2, 0, Qt::AltModifier, "\x1b[<1;1;1M"}, {release, 2, 0, Qt::NoModifier, ""}}},
        {"urxvt", Tracking::motion, Encoding::urxvt,
            {{press, 1, 0, Qt::NoModifier, "\x1b[32;1;1M"}, {move, 4, 9, Qt::NoModifier, "\x1b[64;10;5M"},
                {release, 1, 0, Qt::ControlModifier, "\x1b[51;10;5M"},
                {move, 300, 400, Qt::NoModifier, "\x1b[67;401;301M"},
                {press, 5, 0, Qt::ShiftModifier, "\x1b[101;401;301M"}}},
        {"wheel release", Tracking::click, Encoding::sgr,
            {{move, 2, 4}, {press, 4, 0, Qt::NoModifier, "\x1b[<64;5;3M"}, {release, 4},
                {press, 5, 0, Qt::ControlModifier, "\x1b[<81;5;3M"}, {release, 5}}},
        {"wheel release normal", Tracking::click, Encoding::normal,
            {{press, 4, 0, Qt::NoModifier, "\x1b[M`!!"}, {release, 4}}},
        {"default encoding limit", Tracking::click, Encoding::normal,
            {{move, 222, 222}, {press, 1, 0, Qt::NoModifier, "\x1b[M \xff\xff"},
                {release, 1, 0, Qt::NoModifier, "\x1b[M#\xff\xff"}, {move, 0, 223}, {press, 1, 0, Qt::NoModifier, ""},
                {release, 1, 0, Qt::NoModifier, ""}, {move, 223, 0}, {press, 4, 0, Qt::NoModifier, ""}}},
        {"utf8 limit", Tracking::drag, Encoding::utf8,
            {{move, 94, 95}, {press, 1, 0, Qt::NoModifier, "\x1b[M \xc2\x80\x7f"},
                {move, 2014, 2014, Qt::NoModifier, "\x1b[M@\xdf\xbf\xdf\xbf"}, {move, 2014, 2015, Qt::NoModifier, ""},
                {release, 1, 0, Qt::NoModifier, ""}}},
        {"sgr large", Tracking::click, Encoding::sgr,
            {{move, 4999, 9999}, {press, 3, 0, Qt::NoModifier, "\x1b[<2;10000;5000M"}}},
        {"negative cells count as 0", Tracking::motion, Encoding::sgr,
            {{move, 3, 3, Qt::NoModifier, "\x1b[<35;4;4M"}, {move, -5, -1, Qt::NoModifier, "\x1b[<35;1;1M"}}},
        {"tracking off", Tracking::off, Encoding::sgr, {{move, 1, 1}, {press, 1}, {release, 1}, {press, 4}}},
        {"reset forgets held buttons", Tracking::drag, Encoding::sgr,
            {{press, 1, 0, Qt::NoModifier, "\x1b[<0;1;1M"}, {reset, 0}, {move, 1, 1, Qt::NoModifier, ""},
                {release, 1, 0, Qt::NoModifier, ""}, {press, 1, 0, Qt::NoModifier, "\x1b[<0;2;2M"}}},
        // The reports a curses program and the terminal view count on.
        {"view", Tracking::motion, Encoding::sgr,
            {{press, 1, 0, Qt::NoModifier, "\x1b[<0;1;1M"}, {release, 1, 0, Qt::NoModifier, "\x1b[<0;1;1m"},
                {press, 5, 0, Qt::ControlModifier, "\x1b[<81;1;1M"}, {move, 5, 7, Qt::NoModifier, "\x1b[<35;8;6M"},
                {move, 2, 4, Qt::NoModifier, "\x1b[<35;5;3M"}, {press, 4, 0, Qt::NoModifier, "\x1b[<64;5;3M"},
                {press, 4, 0, Qt::NoModifier, "\x1b[<64;5;3M"}}},
    };
    for (const auto &c : cases) {
        TerminalInputModes modes;
        modes.mouseTracking = c.tracking;
        modes.mouseEncoding = c.encoding;
        // A new encoder per case, so that no position or held button carries over from the case
        // before.
        TerminalMouseEncoder encoder;
        int index = 0;
        for (const Step &step : c.steps) {
            // Declared inside the loop so that a reset step, which yields no bytes, is compared as
            // empty.
            QByteArray sent;
            switch (step.op) {
            case move:
                sent = encoder.move(step.a, step.b, step.modifiers, modes);
                break;
            case press:
                sent = encoder.button(step.a, true, step.modifiers, modes);
                break;
            case release:
                sent = encoder.button(step.a, false, step.modifiers, modes);
                break;
            case reset:
                encoder.reset();
                break;
            }
            // Does not stop at a mismatch, so one failure may bring others in later steps of the
            // same case; the lowest step number is the one to look at first.
            EXPECT_EQ(terminalInputVisible(sent), terminalInputVisible(step.sent)) << c.name << ", step " << index;
            ++index;
        }
    }
}
