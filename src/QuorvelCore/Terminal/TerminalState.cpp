/*
 * Carries out parsed terminal input: characters, controls and escape sequences become cursor
 * moves, mode changes and edits of a TerminalScreen. The handlers share the cursor, the inclusive
 * margins, the pen and a pending-wrap flag, which delays the wrap after the last column until
 * another character comes. The pen and erase styles are kept as indexes into the screen's style
 * table, and setPenStyle() has to renew them when the pen or the table's generation changes.
 * Answers to the program's queries are appended to m_replies.
 */
#include "QuorvelCore/Terminal/TerminalState.h"

#include "QuorvelCore/Terminal/TerminalScreen.h"
#include "QuorvelCore/Terminal/TerminalScrollback.h"

#include <QChar>
#include <QList>

#include <algorithm>

namespace quorvel {

namespace {

// DEC special graphics for 0x5F … 0x7E.
constexpr char32_t terminalStateDecGraphics[] = {
    U' ',
    U'\u25C6',
    U'\u2592',
    U'\u2409',
    U'\u240C',
    U'\u240D',
    U'\u240A',
    U'\u00B0',
    U'\u00B1',
    U'\u2424',
    U'\u240B',
    U'\u2518',
    U'\u2510',
    U'\u250C',
    U'\u2514',
    U'\u253C',
    U'\u23BA',
    U'\u23BB',
    U'\u2500',
    U'\u23BC',
    U'\u23BD',
    U'\u251C',
    U'\u2524',
    U'\u2534',
    U'\u252C',
    U'\u2502',
    U'\u2264',
    U'\u2265',
    U'\u03C0',
    U'\u2260',
    U'\u00A3',
    U'\u00B7',
};

// Both ends are inclusive. characterWidth() searches the table by halves, so its ranges must stay
// sorted and must not overlap.
struct TerminalStateRange {
    char32_t first;
    char32_t last;
};

// East Asian wide and fullwidth characters and the emoji shown wide.
constexpr TerminalStateRange terminalStateWideRanges[] = {
    {0x1100, 0x115F},
    {0x231A, 0x231B},
    {0x2329, 0x232A},
    {0x23E9, 0x23EC},
    {0x23F0, 0x23F0},
    {0x23F3, 0x23F3},
    {0x25FD, 0x25FE},
    {0x2614, 0x2615},
    {0x2648, 0x2653},
    {0x267F, 0x267F},
    {0x2693, 0x2693},
    {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},
    {0x26BD, 0x26BE},
    {0x26C4, 0x26C5},
    {0x26CE, 0x26CE},
    {0x26D4, 0x26D4},
    {0x26EA, 0x26EA},
    {0x26F2, 0x26F3},
    {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},
    {0x26FD, 0x26FD},
    {0x2705, 0x2705},
    {0x270A, 0x270B},
    {0x2728, 0x2728},
    {0x274C, 0x274C},
    {0x274E, 0x274E},
    {0x2753, 0x2755},
    {0x2757, 0x2757},
    {0x2795, 0x2797},
    {0x27B0, 0x27B0},
    {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},
    {0x2B50, 0x2B50},
    {0x2B55, 0x2B55},
    {0x2E80, 0x303E},
    {0x3041, 0x33FF},
    {0x3400, 0x4DBF},
    {0x4E00, 0x9FFF},
    {0xA000, 0xA4CF},
    {0xA960, 0xA97F},
    {0xAC00, 0xD7A3},
    {0xF900, 0xFAFF},
    {0xFE10, 0xFE19},
    {0xFE30, 0xFE6F},
    {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6},
    {0x16FE0, 0x16FE4},
    {0x17000, 0x18CFF},
    {0x1B000, 0x1B2FF},
    {0x1F004, 0x1F004},
    {0x1F0CF, 0x1F0CF},
    {0x1F18E, 0x1F18E},
    {0x1F191, 0x1F19A},
    {0x1F200, 0x1F202},
    {0x1F210, 0x1F23B},
    {0x1F240, 0x1F248},
    {0x1F250, 0x1F251},
    {0x1F260, 0x1F265},
    {0x1F300, 0x1F320},
    {0x1F32D, 0x1F335},
    {0x1F337, 0x1F37C},
    {0x1F37E, 0x1F393},
    {0x1F3A0, 0x1F3CA},
    {0x1F3CF, 0x1F3D3},
    {0x1F3E0, 0x1F3F0},
    {0x1F3F4, 0x1F3F4},
    {0x1F3F8, 0x1F43E},
    {0x1F440, 0x1F440},
    {0x1F442, 0x1F4FC},
    {0x1F4FF, 0x1F53D},
    {0x1F54B, 0x1F54E},
    {0x1F550, 0x1F567},
    {0x1F57A, 0x1F57A},
    {0x1F595, 0x1F596},
    {0x1F5A4, 0x1F5A4},
    {0x1F5FB, 0x1F64F},
    {0x1F680, 0x1F6C5},
    {0x1F6CC, 0x1F6CC},
    {0x1F6D0, 0x1F6D2},
    {0x1F6D5, 0x1F6D7},
    {0x1F6EB, 0x1F6EC},
    {0x1F6F4, 0x1F6FC},
    {0x1F7E0, 0x1F7EB},
    {0x1F90C, 0x1F93A},
    {0x1F93C, 0x1F945},
    {0x1F947, 0x1F9FF},
    {0x1FA70, 0x1FAFF},
    {0x20000, 0x2FFFD},
    {0x30000, 0x3FFFD},
};

// The largest repeat count, and the largest count of anything else, kept to what the
// screen can hold.
constexpr int terminalStateMaxCount = 65535;

// A zero or negative count becomes 1, so "CSI 0 A" moves one row, like "CSI A".
int terminalStateCount(const TerminalSequence &sequence, qsizetype index = 0)
{
    return std::max(1, sequence.parameter(index, 1));
}

void terminalStateAppendNumber(QByteArray &out, int value)
{
    out += QByteArray::number(value);
}

} // namespace

// Gives 0 for marks that join the cell before them, 2 for wide characters and 1 for the rest.
// Everything below 0x300 leaves at once with 1, even a format character such as the soft hyphen.
int TerminalState::characterWidth(char32_t character)
{
    if (character < 0x300)
        return 1;
    // Hangul vowels and final consonants join the leading consonant's cell, but their category is
    // a letter, so the switch below would not catch them.
    if (character >= 0x1160 && character <= 0x11FF)
        return 0;
    switch (QChar::category(character)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
        return 0;
    default:
        break;
    }
    if (character < 0x1100)
        return 1;
    // Finds the first range that ends at or after the character, then checks that it has begun.
    // U+231B lies in the range from 0x231A and is wide; U+231C finds the range from 0x2329, which
    // starts later, and is narrow.
    const auto *end = std::end(terminalStateWideRanges);
    const auto *found = std::lower_bound(std::begin(terminalStateWideRanges), end, character,
        [](const TerminalStateRange &range, char32_t c) { return range.last < c; });
    return found != end && character >= found->first ? 2 : 1;
}

TerminalState::TerminalState(TerminalScreen &screen)
    : m_screen(screen)
{
    m_bottom = screen.rows() - 1;
    m_right = screen.columns() - 1;
    resetTabStops();
}

// Stops at 8, 16, 24 and so on, none at column 0. The vector is indexed by column without a check,
// so it has to be rebuilt whenever the screen's width changes.
void TerminalState::resetTabStops()
{
    m_tabStops.assign(std::size_t(m_screen.columns()), 0);
    for (std::size_t column = 8; column < m_tabStops.size(); column += 8)
        m_tabStops[column] = 1;
}

// The right margin holds a cursor that is at it or left of it; one beyond it runs to the screen's
// edge. With 80 columns and m_right 39, column 10 gives 39 and column 50 gives 79.
int TerminalState::rightEdge() const
{
    return m_column <= m_right ? m_right : m_screen.columns() - 1;
}

void TerminalState::setPenStyle()
{
    // Interning the second style may rebuild the table and renumber the first.
    do {
        // Noted before either style is interned, so that a rebuild during either call shows as a
        // difference and both indexes are taken again. On return they belong to the same
        // generation.
        m_styleGeneration = m_screen.styleGeneration();
        m_penIndex = m_screen.intern(m_pen);
        // Erased cells take the pen's background but none of its flags or its foreground.
        TerminalStyle erase;
        erase.background = m_pen.background;
        // Mostly the default background: index 0 without a look-up.
        m_eraseIndex = erase.background.isDefault() ? 0 : m_screen.intern(erase);
    } while (m_styleGeneration != m_screen.styleGeneration());
}

// Maps the character through the selected set before its width is looked up. In the graphics set
// 'q' (0x71) is entry 0x71 - 0x5F = 18, the horizontal line U+2500.
void TerminalState::print(char32_t character)
{
    if (character >= 0x5F && character <= 0x7E && m_charsets[std::size_t(m_shift)] == '0')
        character = terminalStateDecGraphics[character - 0x5F];
    const int width = characterWidth(character);
    if (width == 0)
        joinMark(character);
    else
        printCharacter(character, width);
}

void TerminalState::printAscii(const char *text, qsizetype length)
{
    // The graphics set changes the characters and insert mode shifts cells for each one, so both
    // go through print() one character at a time.
    if (m_charsets[std::size_t(m_shift)] == '0' || m_insertMode) {
        for (qsizetype index = 0; index < length; ++index)
            print(char32_t(static_cast<unsigned char>(text[index])));
        return;
    }
    // The screen may have renumbered its styles since the pen was set; the old index would then
    // paint another style.
    if (m_styleGeneration != m_screen.styleGeneration())
        setPenStyle();
    qsizetype index = 0;
    while (index < length) {
        if (m_pendingWrap && m_autoWrap)
            wrapToNextLine();
        const int right = rightEdge();
        // As many characters as fit before the edge, straight into the row.
        const qsizetype room = std::min<qsizetype>(length - index, right - m_column + 1);
        m_screen.putAscii(m_row, m_column, text + index, int(room), m_penIndex);
        index += room;
        // Kept for the repeat sequence, CSI b.
        m_lastPrinted = char32_t(static_cast<unsigned char>(text[index - 1]));
        if (m_column + room > right) {
            m_column = right;
            if (m_autoWrap)
                m_pendingWrap = true;
            else if (index < length) {
                // Without auto-wrap the rest overwrites the last column; the last one stays.
                m_screen.put(m_row, right, char32_t(static_cast<unsigned char>(text[length - 1])), 1, m_penIndex);
                m_lastPrinted = char32_t(static_cast<unsigned char>(text[length - 1]));
                index = length;
            }
        } else {
            m_column += int(room);
        }
    }
}

// Expects a character already mapped to its set, with its width of 1 or 2. print() and the repeat
// sequence both come through here.
void TerminalState::printCharacter(char32_t character, int width)
{
    if (m_styleGeneration != m_screen.styleGeneration())
        setPenStyle();
    if (m_pendingWrap && m_autoWrap)
        wrapToNextLine();
    // Taken after the wrap, as the edge depends on the column the cursor is in.
    int right = rightEdge();
    // At column 79 of 80 the right half would need column 80, so the character is not split but
    // moved down whole.
    if (width == 2 && m_column + 1 > right) {
        // A wide character that does not fit goes whole to the next line.
        if (m_autoWrap) {
            wrapToNextLine();
            right = rightEdge();
        } else {
            m_column = right - 1;
        }
        if (m_column + 1 > right || m_column < 0)
            return; // no room for it at all
    }
    // Makes room up to the edge only, so cells beyond the right margin stay in place.
    if (m_insertMode)
        m_screen.insertCells(m_row, m_column, right, width, m_eraseIndex);
    m_screen.put(m_row, m_column, character, width, m_penIndex);
    m_lastPrinted = character;
    // The cursor stays on the last column and the wrap waits: a line that exactly fills the row
    // followed by a line feed must not leave an empty row. A wide character at column 78 of 80
    // ends here too, since 78 + 2 is past 79.
    if (m_column + width > right) {
        m_column = right;
        m_pendingWrap = m_autoWrap;
    } else {
        m_column += width;
        m_pendingWrap = false;
    }
}

void TerminalState::joinMark(char32_t mark)
{
    // While a wrap is pending the cursor still stands on the character just printed; otherwise
    // that character is one column to the left. At column 0 there is none to join.
    int column = m_pendingWrap ? m_column : m_column - 1;
    if (column < 0)
        return;
    // Steps from the right half of a wide character to the cell that holds it: with the character
    // at columns 4 and 5 and the cursor at 6, the mark goes to column 4.
    if (column > 0 && m_screen.row(m_row).cells[std::size_t(column)].width == 0)
        --column;
    m_screen.combine(m_row, column, mark);
}

void TerminalState::wrapToNextLine()
{
    // Set before the line feed, which may scroll: the flag must travel with the row, into the
    // scrollback too, for a later reflow to join the two lines again.
    m_screen.row(m_row).wrapped = true;
    m_pendingWrap = false;
    lineFeed();
    m_column = m_left <= m_right && m_leftRightMarginMode ? m_left : 0;
}

// Scrolls when the cursor is on the bottom margin and otherwise moves down without leaving the
// screen. With margins 0 to 19 on 24 rows, row 19 scrolls, row 21 becomes 22 and row 23 stays. The
// column does not change.
void TerminalState::lineFeed()
{
    m_pendingWrap = false;
    if (m_row == m_bottom)
        m_screen.scrollUp(m_top, m_bottom, m_left, m_right, 1, m_eraseIndex);
    else if (m_row < m_screen.rows() - 1)
        ++m_row;
    // A cursor move may change no cell, yet the view has to draw again.
    m_screen.markDamaged();
}

// The mirror of lineFeed(): scrolls down at the top margin, else moves up, and stays put on row 0
// when that lies above the margin.
void TerminalState::reverseIndex()
{
    m_pendingWrap = false;
    if (m_row == m_top)
        m_screen.scrollDown(m_top, m_bottom, m_left, m_right, 1, m_eraseIndex);
    else if (m_row > 0)
        --m_row;
    m_screen.markDamaged();
}

void TerminalState::carriageReturn()
{
    m_pendingWrap = false;
    // A cursor left of the left margin goes to column 0, not to the margin, which would move it
    // right.
    m_column = m_leftRightMarginMode && m_column >= m_left ? m_left : 0;
    m_screen.markDamaged();
}

// Takes screen coordinates and clamps them, so callers may pass values outside the screen. Any
// such move cancels a pending wrap.
void TerminalState::moveTo(int row, int column)
{
    m_row = std::clamp(row, 0, m_screen.rows() - 1);
    m_column = std::clamp(column, 0, m_screen.columns() - 1);
    m_pendingWrap = false;
    m_screen.markDamaged();
}

// A position the program gave (from 0), relative to the margins in origin mode.
void TerminalState::moveToAbsolute(int row, int column)
{
    if (m_originMode) {
        // With margins at rows 4 and 9, a given row of 2 becomes 6 and one of 20 stops at 9.
        moveTo(std::min(m_top + row, m_bottom), std::min(m_left + column, m_right));
        return;
    }
    moveTo(row, column);
}

void TerminalState::execute(char32_t control)
{
    switch (control) {
    case 0x07:
        if (onBell)
            onBell();
        break;
    case 0x08:
        if (m_pendingWrap)
            m_pendingWrap = false;
        if (m_column > leftEdge())
            --m_column;
        else if (m_column > 0 && m_column != m_left)
            --m_column;
        m_screen.markDamaged();
        break;
    case 0x09: {
        // A tab goes to the next stop or to the edge and does not wrap: from column 3 to 8, and
        // from column 75 of 80 to 79.
        const int right = rightEdge();
        int column = m_column + 1;
        while (column < right && !m_tabStops[std::size_t(column)])
            ++column;
        column = std::min(column, right);
        // The empty cells a tab passes over are part of the line, as spaces: a line that
        // wraps at a narrower width and back keeps its gap instead of losing it as
        // trailing blanks. Text already there stays.
        TerminalRow &row = m_screen.row(m_row);
        for (int cell = m_column; cell < column && cell < int(row.cells.size()); ++cell) {
            TerminalPackedCell &packed = row.cells[std::size_t(cell)];
            // The width test leaves out right halves of wide characters, which have no code but
            // are not empty.
            if (packed.code == 0 && packed.width == 1)
                packed.code = U' ';
        }
        m_column = column;
        m_pendingWrap = false;
        m_screen.markDamaged();
        break;
    }
    case 0x0A:
    case 0x0B:
    case 0x0C:
        // Vertical tab and form feed act as a line feed as well.
        lineFeed();
        if (m_input.newLineMode)
            carriageReturn();
        break;
    case 0x0D:
        carriageReturn();
        break;
    case 0x0E:
        // Selects the second character set for what is printed from now on; 0x0F goes back to the
        // first.
        m_shift = 1;
        break;
    case 0x0F:
        m_shift = 0;
        break;
    case 0x84: // IND
        lineFeed();
        break;
    case 0x85: // NEL
        lineFeed();
        carriageReturn();
        break;
    case 0x88: // HTS
        m_tabStops[std::size_t(m_column)] = 1;
        break;
    case 0x8D: // RI
        reverseIndex();
        break;
    default:
        break;
    }
}

void TerminalState::saveCursor(SavedCursor &saved) const
{
    saved.row = m_row;
    saved.column = m_column;
    saved.pendingWrap = m_pendingWrap;
    saved.originMode = m_originMode;
    // The pen is saved as a style and not as an index, which a rebuild of the table could make
    // stale before it is restored.
    saved.pen = m_pen;
    saved.charsets = m_charsets;
    saved.shift = m_shift;
}

void TerminalState::restoreCursor(const SavedCursor &saved)
{
    m_originMode = saved.originMode;
    // The saved position is in screen coordinates, so it goes through moveTo() and is not shifted
    // by the origin mode restored just above.
    moveTo(saved.row, saved.column);
    // A pending wrap is taken back only if the cursor is again on the screen's last column.
    m_pendingWrap = saved.pendingWrap && m_column == m_screen.columns() - 1;
    m_pen = saved.pen;
    // Gives the restored pen fresh indexes in the present style table.
    setPenStyle();
    m_charsets = saved.charsets;
    m_shift = saved.shift;
}

void TerminalState::escapeDispatch(const TerminalSequence &sequence)
{
    if (sequence.intermediates.isEmpty()) {
        switch (sequence.final) {
        case '7':
            // Each screen has its own saved cursor: slot 0 for the primary one, slot 1 for the
            // alternate.
            saveCursor(m_saved[m_screen.isAlternate() ? 1 : 0]);
            break;
        case '8':
            restoreCursor(m_saved[m_screen.isAlternate() ? 1 : 0]);
            break;
        case 'D':
            lineFeed();
            break;
        case 'E':
            lineFeed();
            carriageReturn();
            break;
        case 'H':
            m_tabStops[std::size_t(m_column)] = 1;
            break;
        case 'M':
            reverseIndex();
            break;
        case 'c':
            fullReset();
            break;
        case '=':
            m_input.applicationKeypad = true;
            break;
        case '>':
            m_input.applicationKeypad = false;
            break;
        case 'n':
            // Stays selected until another shift, like the sets chosen by the 0x0E and 0x0F
            // controls.
            m_shift = 2;
            break;
        case 'o':
            m_shift = 3;
            break;
        default:
            break;
        }
        return;
    }
    if (sequence.intermediates.size() != 1)
        return;
    const char intermediate = sequence.intermediates[0];
    // The alignment pattern also opens the margins to the whole screen and homes the cursor.
    if (intermediate == '#' && sequence.final == '8') {
        m_screen.fillWithE();
        m_top = 0;
        m_bottom = m_screen.rows() - 1;
        m_left = 0;
        m_right = m_screen.columns() - 1;
        moveTo(0, 0);
        return;
    }
    const int set = intermediate == '(' ? 0
        : intermediate == ')'           ? 1
        : intermediate == '*'           ? 2
        : intermediate == '+'           ? 3
                                        : -1;
    // ASCII and the graphics set are known; any other designation leaves the set as it was. "ESC (
    // 0" makes the first set draw lines and "ESC ( B" ends that.
    if (set >= 0 && (sequence.final == 'B' || sequence.final == '0'))
        m_charsets[std::size_t(set)] = sequence.final;
}

// Sorts sequences by intermediates first, then by leader, and handles plain ones last, so a final
// character such as 'c' can mean something different in each group.
void TerminalState::csiDispatch(const TerminalSequence &sequence)
{
    const int rows = m_screen.rows();
    const int columns = m_screen.columns();
    if (!sequence.intermediates.isEmpty()) {
        if (sequence.intermediates.size() != 1 || sequence.leader)
            return;
        const char intermediate = sequence.intermediates[0];
        if (intermediate == ' ' && sequence.final == 'q') {
            const int style = sequence.parameter(0, 0);
            if (style > 6)
                return;
            // 0 is kept as 1, its equivalent, and requestStatus() reports this number. The shape
            // pairs the styles: 1 and 2 give shape 1, 3 and 4 shape 2, 5 and 6 shape 3.
            m_cursorStyle = std::max(style, 1);
            m_cursorShape = style <= 2 ? 1 : style <= 4 ? 2 : 3;
            m_screen.markDamaged();
        } else if (intermediate == '!' && sequence.final == 'p') {
            softReset();
        }
        return;
    }
    if (sequence.leader == '?') {
        if (sequence.final == 'h' || sequence.final == 'l')
            setModes(sequence, sequence.final == 'h');
        else if (sequence.final == 'J')
            eraseInDisplay(sequence.parameter(0, 0));
        else if (sequence.final == 'K')
            eraseInLine(sequence.parameter(0, 0));
        return;
    }
    if (sequence.leader == '>') {
        if (sequence.final == 'c' && sequence.parameter(0, 0) == 0)
            m_replies += "\x1b[>1;10;0c";
        return;
    }
    if (sequence.leader)
        return;

    // The cap keeps sums such as m_row + count far from overflowing an int.
    const int count = std::min(terminalStateCount(sequence), terminalStateMaxCount);
    switch (sequence.final) {
    case '@':
        if (isInsideMargins() || (m_column >= m_left && m_column <= m_right))
            m_screen.insertCells(m_row, m_column, rightEdge(), count, m_eraseIndex);
        m_pendingWrap = false;
        break;
    case 'A': {
        // The top margin stops a cursor at or below it; one above the margin may go to row 0. With
        // m_top 5, moving up 10 takes row 8 to 5 and row 3 to 0.
        const int top = m_row >= m_top ? m_top : 0;
        moveTo(std::max(m_row - count, top), m_column);
        break;
    }
    case 'B':
    case 'e': {
        // The same rule for the bottom margin: a cursor already below it runs to the last row.
        const int bottom = m_row <= m_bottom ? m_bottom : rows - 1;
        moveTo(std::min(m_row + count, bottom), m_column);
        break;
    }
    case 'C':
    case 'a':
        moveTo(m_row, std::min(m_column + count, rightEdge()));
        break;
    case 'D':
        moveTo(m_row, std::max(m_column - count, leftEdge()));
        break;
    case 'E': {
        const int bottom = m_row <= m_bottom ? m_bottom : rows - 1;
        moveTo(std::min(m_row + count, bottom), leftEdge());
        break;
    }
    case 'F': {
        const int top = m_row >= m_top ? m_top : 0;
        moveTo(std::max(m_row - count, top), leftEdge());
        break;
    }
    case 'G':
    case '`':
        // The program counts columns from 1. moveTo() limits the result to the screen, and in
        // origin mode the right margin limits it further.
        moveTo(m_row, (m_originMode ? m_left : 0) + count - 1);
        if (m_originMode)
            m_column = std::min(m_column, m_right);
        break;
    case 'H':
    case 'f':
        // Omitted or zero parameters mean 1, so a bare "CSI H" goes home.
        moveToAbsolute(terminalStateCount(sequence, 0) - 1, terminalStateCount(sequence, 1) - 1);
        break;
    case 'I':
        // Each tab moves at least one column until the edge, so more rounds than there are columns
        // would change nothing.
        for (int i = 0; i < std::min(count, columns); ++i)
            execute(0x09);
        break;
    case 'J':
        eraseInDisplay(sequence.parameter(0, 0));
        break;
    case 'K':
        eraseInLine(sequence.parameter(0, 0));
        break;
    case 'L':
        // Inserts rows by scrolling down just the part from the cursor's row to the bottom margin;
        // rows above the cursor stay. Outside the margins nothing happens.
        if (isInsideMargins()) {
            m_screen.scrollDown(m_row, m_bottom, m_left, m_right, count, m_eraseIndex);
            moveTo(m_row, m_left);
        }
        break;
    case 'M':
        if (isInsideMargins()) {
            // Deletes rows the same way by scrolling up, so blank rows come in at the bottom
            // margin.
            m_screen.scrollUp(m_row, m_bottom, m_left, m_right, count, m_eraseIndex);
            moveTo(m_row, m_left);
        }
        break;
    case 'P':
        // Between the margins, cells beyond the right one do not move; outside them, the rest of
        // the screen's row shifts.
        if (m_column >= m_left && m_column <= m_right)
            m_screen.deleteCells(m_row, m_column, m_right, count, m_eraseIndex);
        else
            m_screen.deleteCells(m_row, m_column, columns - 1, count, m_eraseIndex);
        m_pendingWrap = false;
        break;
    case 'S':
        if (sequence.parameters.size() <= 1)
            m_screen.scrollUp(m_top, m_bottom, m_left, m_right, count, m_eraseIndex);
        break;
    case 'T':
        // With more parameters the same final character is a mouse sequence, not a scroll.
        if (sequence.parameters.size() <= 1)
            m_screen.scrollDown(m_top, m_bottom, m_left, m_right, count, m_eraseIndex);
        break;
    case 'X':
        // Erases in place without shifting, up to the screen's edge whatever the margins: column
        // 10 and count 3 clear columns 10 to 12.
        m_screen.erase(m_row, m_column, std::min(m_column + count - 1, columns - 1), m_eraseIndex);
        m_pendingWrap = false;
        break;
    case 'Z': {
        const int left = leftEdge();
        for (int i = 0; i < std::min(count, columns) && m_column > left; ++i) {
            // Leaves the present column first, so that a cursor standing on a stop goes to the one
            // before: from 20 to 16, then to 8, then to 0.
            --m_column;
            while (m_column > left && !m_tabStops[std::size_t(m_column)])
                --m_column;
        }
        m_pendingWrap = false;
        m_screen.markDamaged();
        break;
    }
    case 'b':
        if (m_lastPrinted != 0) {
            // A screenful at most: more would only scroll the same character through, up to 65535
            // times.
            const int times = std::min(count, rows * columns);
            // m_lastPrinted was already mapped when it was printed, so it skips print(), which
            // could map it again under the set selected now.
            const int width = characterWidth(m_lastPrinted);
            for (int i = 0; i < times && width > 0; ++i)
                printCharacter(m_lastPrinted, width);
        }
        break;
    case 'c':
        if (sequence.parameter(0, 0) == 0)
            m_replies += "\x1b[?62;22c";
        break;
    case 'd':
        moveTo((m_originMode ? m_top : 0) + count - 1, m_column);
        if (m_originMode)
            m_row = std::min(m_row, m_bottom);
        break;
    case 'g': {
        const int mode = sequence.parameter(0, 0);
        if (mode == 0)
            m_tabStops[std::size_t(m_column)] = 0;
        else if (mode == 3)
            std::fill(m_tabStops.begin(), m_tabStops.end(), 0);
        break;
    }
    case 'h':
    case 'l':
        setModes(sequence, sequence.final == 'h');
        break;
    case 'm':
        selectGraphicRendition(sequence);
        break;
    case 'n': {
        const int request = sequence.parameter(0, 0);
        if (request == 5) {
            m_replies += "\x1b[0n";
        } else if (request == 6) {
            m_replies += "\x1b[";
            // Counted from 1 and, in origin mode, from the margin, so that sending the position
            // back with 'H' returns to the same cell: row 6 with m_top 4 is reported as 3.
            terminalStateAppendNumber(m_replies, m_row - (m_originMode ? m_top : 0) + 1);
            m_replies += ';';
            terminalStateAppendNumber(m_replies, m_column - (m_originMode ? m_left : 0) + 1);
            m_replies += 'R';
        }
        break;
    }
    case 'r': {
        const int top = std::max(sequence.parameter(0, 1), 1) - 1;
        // An omitted or zero bottom means the last row, and a larger one is cut to it. On 24 rows
        // "5;10" gives m_top 4 and m_bottom 9.
        const int bottom = std::min(sequence.parameter(1, rows) <= 0 ? rows : sequence.parameter(1, rows), rows) - 1;
        // A region needs at least two rows; otherwise margins and cursor stay as they are.
        if (top < bottom) {
            m_top = top;
            m_bottom = bottom;
            moveToAbsolute(0, 0);
        }
        break;
    }
    case 's':
        // The same final character has two meanings: it sets the left and right margins while
        // their mode is on, and saves the cursor otherwise.
        if (m_leftRightMarginMode) {
            const int left = std::max(sequence.parameter(0, 1), 1) - 1;
            const int right
                = std::min(sequence.parameter(1, columns) <= 0 ? columns : sequence.parameter(1, columns), columns) - 1;
            if (left < right) {
                m_left = left;
                m_right = right;
                moveToAbsolute(0, 0);
            }
        } else {
            saveCursor(m_saved[m_screen.isAlternate() ? 1 : 0]);
        }
        break;
    case 'u':
        if (sequence.parameters.isEmpty())
            restoreCursor(m_saved[m_screen.isAlternate() ? 1 : 0]);
        break;
    default:
        break;
    }
}

void TerminalState::setModes(const TerminalSequence &sequence, bool set)
{
    for (const TerminalSequence::Parameter &parameter : sequence.parameters) {
        // A negative value names no mode, so it is passed over.
        if (parameter.value < 0)
            continue;
        if (sequence.leader == '?') {
            setPrivateMode(parameter.value, set);
        } else if (parameter.value == 4) {
            m_insertMode = set;
        } else if (parameter.value == 20) {
            m_input.newLineMode = set;
        }
    }
}

void TerminalState::setAlternateScreen(bool alternate, bool clear)
{
    // Switching to the screen already shown does nothing, so a repeated request does not erase it.
    if (alternate == m_screen.isAlternate())
        return;
    // erase() works on the screen shown, so the alternate screen is cleared before leaving it or
    // after entering it, and the primary one is not touched. The cursor is left to the caller.
    if (!alternate && clear) {
        for (int row = 0; row < m_screen.rows(); ++row)
            m_screen.erase(row, 0, m_screen.columns() - 1, m_eraseIndex);
    }
    m_screen.useAlternate(alternate);
    if (alternate && clear) {
        for (int row = 0; row < m_screen.rows(); ++row)
            m_screen.erase(row, 0, m_screen.columns() - 1, m_eraseIndex);
    }
}

void TerminalState::setPrivateMode(int mode, bool set)
{
    using Tracking = TerminalInputModes::MouseTracking;
    using Encoding = TerminalInputModes::MouseEncoding;
    const auto track = [&](Tracking tracking) {
        // Switching off any tracking mode ends tracking, whichever one was on; an encoding is
        // different and is dropped only by its own mode.
        if (set)
            m_input.mouseTracking = tracking;
        else
            m_input.mouseTracking = Tracking::off;
    };
    const auto encode = [&](Encoding encoding) {
        if (set)
            m_input.mouseEncoding = encoding;
        else if (m_input.mouseEncoding == encoding)
            m_input.mouseEncoding = Encoding::normal;
    };
    switch (mode) {
    case 1:
        m_input.applicationCursorKeys = set;
        break;
    case 5:
        m_reverseScreen = set;
        break;
    case 6:
        m_originMode = set;
        // Both setting and resetting the mode home the cursor, to the margins' corner or to the
        // screen's.
        moveToAbsolute(0, 0);
        break;
    case 7:
        m_autoWrap = set;
        if (!set)
            m_pendingWrap = false;
        break;
    case 9:
        track(Tracking::x10);
        break;
    case 25:
        m_cursorVisible = set;
        break;
    case 47:
        setAlternateScreen(set, false);
        break;
    case 69:
        m_leftRightMarginMode = set;
        // The margins mean nothing without the mode, so they open to the full width again.
        if (!set) {
            m_left = 0;
            m_right = m_screen.columns() - 1;
        }
        break;
    case 1000:
        track(Tracking::click);
        break;
    case 1002:
        track(Tracking::drag);
        break;
    case 1003:
        track(Tracking::motion);
        break;
    case 1004:
        m_input.focusReports = set;
        break;
    case 1005:
        encode(Encoding::utf8);
        break;
    case 1006:
        encode(Encoding::sgr);
        break;
    case 1015:
        encode(Encoding::urxvt);
        break;
    case 1047:
        // Clears on leaving, not on entering: `clear` is the opposite of `set`.
        setAlternateScreen(set, !set);
        break;
    case 1048:
        if (set)
            saveCursor(m_saved[m_screen.isAlternate() ? 1 : 0]);
        else
            restoreCursor(m_saved[m_screen.isAlternate() ? 1 : 0]);
        break;
    case 1049:
        if (set) {
            // When the alternate screen is already shown, saving again would overwrite the primary
            // screen's cursor with the alternate one's.
            if (!m_screen.isAlternate()) {
                saveCursor(m_saved[0]);
                setAlternateScreen(true, true);
            }
        } else if (m_screen.isAlternate()) {
            // The screen is switched back first, then the cursor saved on entering is restored
            // with its pen, sets and origin mode.
            setAlternateScreen(false, false);
            restoreCursor(m_saved[0]);
        }
        break;
    case 2004:
        m_input.bracketedPaste = set;
        break;
    case 2026:
        m_synchronizedOutput = set;
        break;
    default:
        break;
    }
    m_screen.markDamaged();
}

void TerminalState::selectGraphicRendition(const TerminalSequence &sequence)
{
    const auto &parameters = sequence.parameters;
    // "CSI m" without parameters resets the pen; the loop below then has nothing to do.
    if (parameters.isEmpty())
        m_pen = {};
    // A colour from its extended form, at parameter `index`: with sub-parameters
    // ("38:2::r:g:b", "38:2:r:g:b", "38:5:n") or the parameters that follow ("38;5;n").
    const auto extendedColor = [&](qsizetype &index, TerminalColor &color) {
        const TerminalSequence::Parameter &parameter = parameters[index];
        const auto channel = [](int value) { return std::uint32_t(std::clamp(value, 0, 255)); };
        if (!parameter.subParameters.isEmpty()) {
            const auto &sub = parameter.subParameters;
            if (sub[0] == 5 && sub.size() >= 2) {
                color = TerminalColor::indexed(std::clamp(sub[1], 0, 255));
            } else if (sub[0] == 2 && sub.size() >= 4) {
                // Five or more entries include a slot for the colour space, which is skipped:
                // "38:2::255:128:0" starts at entry 2, "38:2:255:128:0" at entry 1, and both give
                // 0xFF8000.
                const qsizetype first = sub.size() >= 5 ? 2 : 1;
                color = TerminalColor::fromRgb(
                    channel(sub[first]) << 16 | channel(sub[first + 1]) << 8 | channel(sub[first + 2]));
            }
            return;
        }
        // In the semicolon form `index` moves past the arguments, so that the main loop goes on
        // with the next attribute. For "38;5;196;1" it moves from 0 to 2, and the loop then reads
        // the 1 as bold. A list cut short leaves the colour as it was.
        const int kind = sequence.parameter(index + 1, -1);
        if (kind == 5) {
            if (index + 2 < parameters.size())
                color = TerminalColor::indexed(std::clamp(sequence.parameter(index + 2, 0), 0, 255));
            index += 2;
        } else if (kind == 2) {
            if (index + 4 < parameters.size())
                color = TerminalColor::fromRgb(channel(sequence.parameter(index + 2, 0)) << 16
                    | channel(sequence.parameter(index + 3, 0)) << 8 | channel(sequence.parameter(index + 4, 0)));
            index += 4;
        } else {
            // How many arguments an unknown kind takes is not known, so the rest of the sequence
            // is dropped instead of being read as attributes.
            index = parameters.size();
        }
    };
    constexpr std::uint16_t underlines = TerminalStyle::underline | TerminalStyle::doubleUnderline
        | TerminalStyle::curlyUnderline | TerminalStyle::dottedUnderline | TerminalStyle::dashedUnderline;
    for (qsizetype index = 0; index < parameters.size(); ++index) {
        // An omitted parameter counts as 0, a reset.
        const int value = std::max(parameters[index].value, 0);
        std::uint16_t &flags = m_pen.flags;
        switch (value) {
        case 0:
            m_pen = {};
            break;
        case 1:
            flags |= TerminalStyle::bold;
            break;
        case 2:
            flags |= TerminalStyle::faint;
            break;
        case 3:
            flags |= TerminalStyle::italic;
            break;
        case 4: {
            // The pen has one kind of underline at a time, so the old one goes first; "4:0" then
            // matches no case below and leaves the underline off.
            flags &= std::uint16_t(~underlines);
            const int kind = parameters[index].subParameters.isEmpty() ? 1 : parameters[index].subParameters[0];
            if (kind == 1 || kind < 0)
                flags |= TerminalStyle::underline;
            else if (kind == 2)
                flags |= TerminalStyle::doubleUnderline;
            else if (kind == 3)
                flags |= TerminalStyle::underline | TerminalStyle::curlyUnderline;
            else if (kind == 4)
                flags |= TerminalStyle::underline | TerminalStyle::dottedUnderline;
            else if (kind == 5)
                flags |= TerminalStyle::underline | TerminalStyle::dashedUnderline;
            break;
        }
        case 5:
        case 6:
            flags |= TerminalStyle::blink;
            break;
        case 7:
            flags |= TerminalStyle::reverse;
            break;
        case 8:
            flags |= TerminalStyle::hidden;
            break;
        case 9:
            flags |= TerminalStyle::strike;
            break;
        case 21:
            flags &= std::uint16_t(~underlines);
            flags |= TerminalStyle::doubleUnderline;
            break;
        case 22:
            // One code ends both, as bold and faint have no separate ones.
            flags &= std::uint16_t(~(TerminalStyle::bold | TerminalStyle::faint));
            break;
        case 23:
            flags &= std::uint16_t(~TerminalStyle::italic);
            break;
        case 24:
            flags &= std::uint16_t(~underlines);
            break;
        case 25:
            flags &= std::uint16_t(~TerminalStyle::blink);
            break;
        case 27:
            flags &= std::uint16_t(~TerminalStyle::reverse);
            break;
        case 28:
            flags &= std::uint16_t(~TerminalStyle::hidden);
            break;
        case 29:
            flags &= std::uint16_t(~TerminalStyle::strike);
            break;
        case 38:
            extendedColor(index, m_pen.foreground);
            break;
        case 39:
            m_pen.foreground = {};
            break;
        case 48:
            extendedColor(index, m_pen.background);
            break;
        case 49:
            m_pen.background = {};
            break;
        case 58: {
            // The underline colour is not kept; its arguments are skipped.
            TerminalColor ignored;
            extendedColor(index, ignored);
            break;
        }
        default:
            if (value >= 30 && value <= 37)
                m_pen.foreground = TerminalColor::indexed(value - 30);
            else if (value >= 40 && value <= 47)
                m_pen.background = TerminalColor::indexed(value - 40);
            else if (value >= 90 && value <= 97)
                m_pen.foreground = TerminalColor::indexed(value - 90 + 8);
            else if (value >= 100 && value <= 107)
                m_pen.background = TerminalColor::indexed(value - 100 + 8);
            break;
        }
    }
    // Once for the whole sequence, so styles the pen merely passes through are not interned.
    setPenStyle();
}

// The cell under the cursor is erased in both directions, and the margins do not matter. The
// cursor stays where it is.
void TerminalState::eraseInDisplay(int mode)
{
    const int rows = m_screen.rows();
    const int last = m_screen.columns() - 1;
    switch (mode) {
    case 0:
        m_screen.erase(m_row, m_column, last, m_eraseIndex);
        for (int row = m_row + 1; row < rows; ++row)
            m_screen.erase(row, 0, last, m_eraseIndex);
        break;
    case 1:
        for (int row = 0; row < m_row; ++row)
            m_screen.erase(row, 0, last, m_eraseIndex);
        m_screen.erase(m_row, 0, m_column, m_eraseIndex);
        break;
    case 2:
        for (int row = 0; row < rows; ++row)
            m_screen.erase(row, 0, last, m_eraseIndex);
        break;
    case 3:
        // Drops the history but leaves the screen's cells; the view has to redraw since its lines
        // are gone.
        m_screen.scrollback().clear();
        m_screen.markAll();
        break;
    default:
        return;
    }
    m_pendingWrap = false;
}

void TerminalState::eraseInLine(int mode)
{
    const int last = m_screen.columns() - 1;
    if (mode == 0)
        m_screen.erase(m_row, m_column, last, m_eraseIndex);
    else if (mode == 1)
        m_screen.erase(m_row, 0, m_column, m_eraseIndex);
    else if (mode == 2)
        m_screen.erase(m_row, 0, last, m_eraseIndex);
    else
        return;
    m_pendingWrap = false;
}

void TerminalState::oscDispatch(const QByteArray &text)
{
    // Split at the first separator only, so a title may contain semicolons: "0;a;b" sets "a;b".
    const qsizetype separator = text.indexOf(';');
    const QByteArrayView command = separator < 0 ? QByteArrayView(text) : QByteArrayView(text).first(separator);
    const QByteArray argument = separator < 0 ? QByteArray() : text.mid(separator + 1);
    if (command == "0" || command == "1" || command == "2") {
        // "0;" with nothing behind it sets an empty title, while a bare "0" changes nothing.
        if (separator < 0)
            return;
        m_title = QString::fromUtf8(argument);
        m_screen.markDamaged();
        if (onTitle)
            onTitle(m_title);
    } else if (command == "7") {
        if (separator >= 0 && onDirectory)
            onDirectory(QString::fromUtf8(argument));
    }
    // OSC 8 links are found in the text anyway; OSC 52 clipboard writes and OSC 1337 are
    // ignored on purpose.
}

void TerminalState::dcsDispatch(const TerminalSequence &sequence, const QByteArray &data)
{
    // Of the device control strings, just the status request "$q" is answered.
    if (sequence.leader == 0 && sequence.parameters.isEmpty() && sequence.intermediates.size() == 1
        && sequence.intermediates[0] == '$' && sequence.final == 'q')
        requestStatus(data);
}

// Answers with the setting in the form that would set it again, or with a refusal when the setting
// is not known.
void TerminalState::requestStatus(const QByteArray &setting)
{
    QByteArray answer;
    if (setting == "m") {
        QList<QByteArray> parts;
        const auto flags = m_pen.flags;
        const std::pair<std::uint16_t, const char *> attributes[] = {
            {TerminalStyle::bold, "1"},
            {TerminalStyle::faint, "2"},
            {TerminalStyle::italic, "3"},
            {TerminalStyle::blink, "5"},
            {TerminalStyle::reverse, "7"},
            {TerminalStyle::hidden, "8"},
            {TerminalStyle::strike, "9"},
        };
        for (const auto &[flag, number] : attributes) {
            if (flags & flag)
                parts << number;
        }
        // The special kinds are tested before the plain one, since curly, dotted and dashed carry
        // the plain flag too.
        if (flags & TerminalStyle::doubleUnderline)
            parts << "21";
        else if (flags & TerminalStyle::curlyUnderline)
            parts << "4:3";
        else if (flags & TerminalStyle::dottedUnderline)
            parts << "4:4";
        else if (flags & TerminalStyle::dashedUnderline)
            parts << "4:5";
        else if (flags & TerminalStyle::underline)
            parts << "4";
        // Turns a colour back into its shortest code: index 3 is 33 as a foreground, 11 is 93 and
        // 200 is "38:5:200". RGB is written with the empty colour-space slot that
        // selectGraphicRendition() skips.
        const auto color = [&](TerminalColor value, int base, int brightBase, int extended) {
            if (value.isDefault())
                return;
            if (value.isIndexed() && value.index() < 8)
                parts << QByteArray::number(base + value.index());
            else if (value.isIndexed() && value.index() < 16)
                parts << QByteArray::number(brightBase + value.index() - 8);
            else if (value.isIndexed())
                parts << QByteArray::number(extended) + ":5:" + QByteArray::number(value.index());
            else
                parts << QByteArray::number(extended) + ":2::" + QByteArray::number(value.rgb() >> 16) + ':'
                        + QByteArray::number((value.rgb() >> 8) & 0xFF) + ':' + QByteArray::number(value.rgb() & 0xFF);
        };
        color(m_pen.foreground, 30, 90, 38);
        color(m_pen.background, 40, 100, 48);
        // Starts with a reset, so that replaying the answer does not add to an older pen: bold
        // with colour 11 gives "0;1;93m". The default pen gives just "m".
        const QByteArray text = parts.isEmpty() ? QByteArray() : "0;" + parts.join(';');
        answer = text + 'm';
    } else if (setting == "r") {
        // Margins are reported from 1, as 'r' takes them: the full height of 24 rows is "1;24r".
        answer = QByteArray::number(m_top + 1) + ';' + QByteArray::number(m_bottom + 1) + 'r';
    } else if (setting == "s") {
        answer = QByteArray::number(m_left + 1) + ';' + QByteArray::number(m_right + 1) + 's';
    } else if (setting == " q") {
        answer = QByteArray::number(m_cursorStyle) + " q";
    } else if (setting == "\"q") {
        answer = "0\"q";
    }
    if (answer.isEmpty())
        m_replies += "\x1bP0$r\x1b\\";
    else
        m_replies += "\x1bP1$r" + answer + "\x1b\\";
}

// Puts modes, margins, pen, character sets and saved cursors back to their defaults, but leaves
// the cells, the cursor's position, the tab stops and the screen shown as they are.
void TerminalState::softReset()
{
    m_cursorVisible = true;
    m_insertMode = false;
    m_originMode = false;
    m_autoWrap = true;
    m_pendingWrap = false;
    m_leftRightMarginMode = false;
    m_top = 0;
    m_bottom = m_screen.rows() - 1;
    m_left = 0;
    m_right = m_screen.columns() - 1;
    m_pen = {};
    setPenStyle();
    m_charsets = {{'B', 'B', 'B', 'B'}};
    m_shift = 0;
    m_input.applicationCursorKeys = false;
    m_input.applicationKeypad = false;
    m_saved = {};
    m_screen.markDamaged();
}

void TerminalState::fullReset()
{
    // Comes first, so the margins and the pen are back to their defaults before the cells are
    // erased and the cursor goes home.
    softReset();
    // Switched before erasing, which works on the screen shown; the alternate screen keeps its
    // cells, and a mode that enters it with clearing empties it then.
    m_screen.useAlternate(false);
    for (int row = 0; row < m_screen.rows(); ++row)
        m_screen.erase(row, 0, m_screen.columns() - 1, 0);
    m_input = {};
    m_reverseScreen = false;
    m_synchronizedOutput = false;
    m_cursorShape = 1;
    m_cursorStyle = 1;
    m_lastPrinted = 0;
    m_title.clear();
    resetTabStops();
    moveTo(0, 0);
    m_screen.markAll();
}

// Resizes the screen and carries the cursors over, returning the scrollback lines gained. Both
// sizes must be at least 1, or the clamps below have no valid range. An unchanged size returns
// early and keeps margins, tab stops and a pending wrap.
int TerminalState::resize(int rows, int columns)
{
    if (rows == m_screen.rows() && columns == m_screen.columns())
        return 0;
    const bool alternate = m_screen.isAlternate();
    TerminalReflowCursor primary {m_row, m_column};
    TerminalReflowCursor other {m_saved[0].row, m_saved[0].column};
    // The primary screen is reflowed around its own cursor. While the alternate screen is shown
    // that is the one in slot 0, and the live cursor belongs to the alternate screen.
    if (alternate)
        std::swap(primary, other);
    TerminalReflowCursor alternateCursor = alternate ? other : TerminalReflowCursor {m_saved[1].row, m_saved[1].column};
    const int gained = m_screen.resize(rows, columns, primary, alternateCursor);
    // The live cursor is taken from the screen shown; the reflowed primary position goes back to
    // slot 0, so that leaving the alternate screen lands on the same text.
    if (alternate) {
        m_row = alternateCursor.row;
        m_column = alternateCursor.column;
        m_saved[0].row = primary.row;
        m_saved[0].column = primary.column;
    } else {
        m_row = primary.row;
        m_column = primary.column;
    }
    // Slots not set from the reflow are merely kept inside the new size.
    for (SavedCursor &saved : m_saved) {
        saved.row = std::clamp(saved.row, 0, rows - 1);
        saved.column = std::clamp(saved.column, 0, columns - 1);
    }
    m_pendingWrap = false;
    m_top = 0;
    m_bottom = rows - 1;
    m_left = 0;
    m_right = columns - 1;
    // The stops are indexed by column, so they follow the new width; stops set by the program are
    // lost.
    resetTabStops();
    // The indexes are taken again in case the resize renumbered the styles.
    setPenStyle();
    return gained;
}

} // namespace quorvel
