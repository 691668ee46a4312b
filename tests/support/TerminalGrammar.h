#pragma once

// Program output built from a small grammar of sequences on which libvterm 0.1.4 and xterm
// agree, so that a difference from libvterm's screen is a fault of ours. Each choice byte
// picks the next piece and the bytes after it its arguments; any bytes make a valid stream,
// so the tests draw them at random and the fuzz target takes them from its input. Header
// only, shared by the tests and the TerminalOutput fuzz target.
//
// Left out on purpose, as libvterm 0.1.4 differs from xterm there: the right half of a wide
// character written over or erased alone (libvterm leaves half a character), a combining
// mark anywhere but right after its base, DECRC or leaving the alternate screen after the
// cursor's visibility changed (libvterm restores it, xterm does not), saving the cursor with
// a wrap pending or on the alternate screen (xterm keeps a saved cursor per screen),
// inserting or deleting lines with the cursor past the first column (xterm moves it to the
// left margin), deleting lines at the top row (libvterm moves them into the scrollback),
// a wait to wrap met by a line feed, index, tab, erase, character edit or cursor restore
// (xterm ends it, libvterm keeps it), cursor moves up or down and character edits while a
// scrolling region is set (libvterm ignores the margins there, or edits nothing outside
// them), a wide character in two columns, several modes in one sequence, repeat (CSI b),
// character sets, status requests, strings (OSC, DCS) and invalid UTF-8.

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>

namespace quorvel::test {

class TerminalGrammar {
public:
    // Two mixes, chosen by the first byte: cursor movement, editing and modes with narrow
    // characters only; or wide characters with whole-line editing, where the cursor only
    // ever enters blank cells, so no wide character is ever cut.
    static QByteArray stream(QByteArrayView choices, int rows, int columns)
    {
        TerminalGrammar grammar(choices, std::max(rows, 2), std::max(columns, 2));
        const bool wide = grammar.byte() % 2 == 1;
        while (!grammar.atEnd()) {
            if (wide)
                grammar.wideStep();
            else
                grammar.narrowStep();
        }
        return grammar.m_out;
    }

private:
    TerminalGrammar(QByteArrayView choices, int rows, int columns)
        : m_choices(choices)
        , m_rows(rows)
        , m_columns(columns)
        , m_bottom(rows)
    {
    }

    bool atEnd() const { return m_position >= m_choices.size(); }
    unsigned byte() { return atEnd() ? 0 : static_cast<unsigned char>(m_choices[m_position++]); }
    int number(int count) { return count <= 1 ? 0 : int(byte() % unsigned(count)); }

    void csi(QByteArrayView body)
    {
        m_out += "\x1b[";
        m_out += body.toByteArray();
    }
    // CSI with one argument; 0 leaves it out (the default).
    void csiNumber(int value, char final)
    {
        m_out += "\x1b[";
        if (value > 0)
            m_out += QByteArray::number(value);
        m_out += final;
    }
    void cursorTo(int row, int column)
    {
        m_printed = false;
        m_out += "\x1b[" + QByteArray::number(row) + ';' + QByteArray::number(column) + 'H';
    }

    // A cursor position drawn from the choices, row first (each choice its own statement:
    // the order in which a call's arguments are worked out differs between compilers).
    void cursorToChosen(int firstRow, int rows, int firstColumn, int columns)
    {
        const int row = firstRow + number(rows);
        const int column = firstColumn + number(columns);
        cursorTo(row, column);
    }

    void asciiText(int longest)
    {
        const int length = 1 + number(longest);
        for (int i = 0; i < length; ++i)
            m_out += char(0x20 + number(95));
        m_printed = true;
    }
    void narrowCharacter()
    {
        // é, ß, λ, Ж, a box-drawing line and a mathematical A (four UTF-8 bytes).
        static const char *const characters[]
            = {"\xc3\xa9", "\xc3\x9f", "\xce\xbb", "\xd0\x96", "\xe2\x94\x80", "\xf0\x9d\x90\x80"};
        m_out += characters[number(6)];
        m_printed = true;
    }
    void combined()
    {
        static const char *const marks[] = {"\xcc\x81", "\xcc\x88", "\xcc\xa3"};
        m_out += char('a' + number(26));
        const int count = 1 + number(2);
        for (int i = 0; i < count; ++i)
            m_out += marks[number(3)];
        m_printed = true;
    }
    void wideText()
    {
        // 中, 文, 字, 한 and a fullwidth A.
        static const char *const characters[]
            = {"\xe4\xb8\xad", "\xe6\x96\x87", "\xe5\xad\x97", "\xed\x95\x9c", "\xef\xbc\xa1"};
        // Not in two columns, where one fills a row: libvterm 0.1.4 then keeps the wait to
        // wrap through a carriage return.
        if (m_columns < 3) {
            narrowCharacter();
            return;
        }
        const int length = 1 + number(4);
        for (int i = 0; i < length; ++i)
            m_out += characters[number(5)];
        m_printed = true;
    }
    void basicRendition()
    {
        static const int codes[] = {0, 1, 3, 4, 5, 7, 9, 21, 22, 23, 24, 25, 27, 29, 39, 49};
        const int pick = number(16 + 8 + 8 + 8 + 8 + 8 + 8);
        int code;
        if (pick < 16)
            code = codes[pick];
        else if (pick < 24)
            code = 30 + pick - 16;
        else if (pick < 32)
            code = 40 + pick - 24;
        else if (pick < 40)
            code = 90 + pick - 32;
        else if (pick < 48)
            code = 100 + pick - 40;
        else
            code = 0;
        csi(QByteArray::number(code) + 'm');
    }
    void colorRendition()
    {
        const QByteArray layer = number(2) == 0 ? "38" : "48";
        if (number(2) == 0) {
            csi(layer + ";5;" + QByteArray::number(number(256)) + 'm');
        } else {
            const int red = number(256);
            const int green = number(256);
            const int blue = number(256);
            csi(layer + ";2;" + QByteArray::number(red) + ';' + QByteArray::number(green) + ';'
                + QByteArray::number(blue) + 'm');
        }
    }
    // One tracking mode at a time, reset by the mode that set it.
    void mouseTracking()
    {
        if (m_mouse != 0) {
            csi("?" + QByteArray::number(m_mouse) + 'l');
            m_mouse = 0;
            return;
        }
        static const int modes[] = {1000, 1002, 1003};
        m_mouse = modes[number(3)];
        csi("?" + QByteArray::number(m_mouse) + 'h');
    }
    void cursorVisibility()
    {
        m_visible = number(2) == 0;
        csi(m_visible ? "?25h" : "?25l");
    }
    // Enters the alternate screen or leaves it, where libvterm and xterm agree on the
    // result; `before` and `after` keep the cursor off any wide character.
    void alternateScreen(QByteArrayView before, QByteArrayView after)
    {
        if (!m_alt) {
            m_out += before.toByteArray();
            csi("?1049h");
            m_alt = true;
            m_visibleOnEntry = m_visible;
        } else if (m_visible == m_visibleOnEntry) {
            // libvterm 0.1.4 keeps a wait to wrap through the restore of the cursor.
            endWrapWait();
            csi("?1049l");
            m_out += after.toByteArray();
            m_alt = false;
        }
        m_cursorSaved = false;
    }

    // After printing the cursor may wait in the last column to wrap. Line feeds, index,
    // erasing, inserting or deleting characters and tabs drop that wait in xterm, not in
    // libvterm: they come after a step left and back, which ends it in both.
    void endWrapWait()
    {
        if (m_printed)
            m_out += "\x1b[D\x1b[C";
        m_printed = false;
    }

    void narrowStep()
    {
        switch (number(25)) {
        case 0:
        case 1:
            asciiText(8);
            break;
        case 2:
            narrowCharacter();
            break;
        case 3:
            combined();
            break;
        case 4:
            if (number(2) == 0) {
                m_out += "\r";
                m_printed = false;
            } else {
                endWrapWait();
                m_out += "\n";
            }
            break;
        case 5:
            if (number(2) == 0) {
                m_out += "\b";
            } else {
                endWrapWait();
                m_out += "\t";
            }
            break;
        case 6:
            cursorToChosen(0, m_rows + 2, 0, m_columns + 2);
            break;
        case 7: {
            static const char finals[] = {'A', 'B', 'C', 'D'};
            char final = finals[number(4)];
            // In a scrolling region only sideways: libvterm 0.1.4 lets the cursor leave the
            // region up and down outside origin mode, where xterm stops it at the margins.
            if (m_region && (final == 'A' || final == 'B'))
                final = final == 'A' ? 'D' : 'C';
            csiNumber(number((final == 'A' || final == 'B' ? m_rows : m_columns) + 2), final);
            break;
        }
        case 8:
            endWrapWait();
            csiNumber(number(3), 'J');
            break;
        case 9:
            endWrapWait();
            csiNumber(number(3), 'K');
            break;
        case 10: {
            static const char finals[] = {'X', '@', 'P'};
            char final = finals[number(3)];
            // Characters are inserted and deleted only without a scrolling region: libvterm
            // 0.1.4 does neither on the rows outside it, where xterm edits any row.
            if (m_region)
                final = 'X';
            endWrapWait();
            csiNumber(number(m_columns + 2), final);
            break;
        }
        case 11:
            // Below the top row: libvterm moves lines deleted there into the scrollback. In
            // the first column: xterm moves the cursor there, libvterm leaves it.
            cursorToChosen(2, m_rows - 1, 1, 1);
            {
                const int count = number(m_rows + 1);
                csiNumber(count, number(2) == 0 ? 'L' : 'M');
            }
            break;
        case 12: {
            m_printed = false;
            if (number(4) == 0) {
                csi("r");
                m_region = false;
                break;
            }
            const int top = 1 + number(m_rows - 1);
            const int bottom = top + 1 + number(m_rows - top);
            csi(QByteArray::number(top) + ';' + QByteArray::number(bottom) + 'r');
            m_region = true;
            break;
        }
        case 13: {
            endWrapWait();
            static const char *const moves[] = {"\x1b"
                                                "D",
                "\x1b"
                "M",
                "\x1b"
                "E"};
            m_out += moves[number(3)];
            break;
        }
        case 14:
        case 15:
            basicRendition();
            break;
        case 16:
            colorRendition();
            break;
        case 17:
            cursorVisibility();
            break;
        case 18: {
            const int row = 1 + number(m_rows);
            const int column = 1 + number(m_columns);
            const QByteArray home = "\x1b[" + QByteArray::number(row) + ';' + QByteArray::number(column) + 'H';
            alternateScreen(home, {});
            break;
        }
        case 19: {
            static const char *const tabs[] = {"\x1bH", "\x1b[g", "\x1b[3g", "\x1b[0g"};
            m_out += tabs[number(4)];
            break;
        }
        case 20:
            csi(number(2) == 0 ? "4h" : "4l");
            break;
        case 21:
            // Not on the alternate screen: xterm keeps a saved cursor for each screen, and
            // leaving 1049 restores the one saved on entering; libvterm keeps one for both.
            if (m_alt)
                break;
            // Saved at a fresh position, so no wrap is pending.
            cursorToChosen(1, m_rows, 1, m_columns);
            m_out += "\x1b"
                     "7";
            m_cursorSaved = true;
            m_visibleOnSave = m_visible;
            break;
        case 22:
            if (m_cursorSaved && m_visible == m_visibleOnSave) {
                endWrapWait();
                m_out += "\x1b"
                         "8";
            }
            break;
        case 23:
            mouseTracking();
            break;
        default:
            asciiText(30);
            break;
        }
    }

    // Every line the cursor enters is blank from the cursor on, and so is everything below.
    void wideStep()
    {
        switch (number(16)) {
        case 0:
            asciiText(12);
            break;
        case 1:
        case 2:
            wideText();
            break;
        case 3:
            narrowCharacter();
            break;
        case 4:
            if (number(2) == 0) {
                combined();
            } else {
                wideText();
                m_out += "\xcc\x81";
            }
            break;
        case 5:
            // A bare line feed only where no wrap may wait (see endWrapWait()).
            m_out += static_cast<const char *>(number(3) == 0 && !m_printed ? "\n" : "\r\n");
            m_printed = false;
            break;
        case 6:
            m_out += "\r\x1b[K";
            break;
        case 7:
            // Never below the scrolling region, where line feeds stop scrolling.
            cursorTo(1 + number(m_bottom), 1);
            m_out += "\x1b[J";
            break;
        case 8:
            basicRendition();
            break;
        case 9:
            colorRendition();
            break;
        case 10:
            m_out += "\x1b[H\x1b[2J";
            break;
        case 11: {
            if (number(4) == 0) {
                m_out += "\x1b[r\x1b[H\x1b[2J";
                m_bottom = m_rows;
                break;
            }
            const int top = 1 + number(m_rows - 1);
            const int bottom = top + 1 + number(m_rows - top);
            csi(QByteArray::number(top) + ';' + QByteArray::number(bottom) + 'r');
            cursorTo(bottom, 1);
            m_out += "\x1b[J";
            m_bottom = bottom;
            break;
        }
        case 12:
            m_out += "\x1bM\r\x1b[J";
            break;
        case 13:
            // Back on the main screen only without a scrolling region: its cursor may be
            // below the region, where line feeds do not scroll and text would overwrite.
            if (m_alt && m_bottom != m_rows)
                break;
            alternateScreen("\r", "\r\x1b[J");
            if (m_alt)
                m_out += "\x1b[H\x1b[2J";
            break;
        case 14:
            cursorVisibility();
            break;
        default:
            if (m_printed)
                m_out += "\r";
            m_printed = false;
            m_out += "\x1b"
                     "D";
            break;
        }
    }

    QByteArrayView m_choices;
    qsizetype m_position = 0;
    int m_rows;
    int m_columns;
    // The scrolling region's last row (from 1), in the wide mix.
    int m_bottom;
    QByteArray m_out;
    bool m_visible = true;
    bool m_alt = false;
    bool m_visibleOnEntry = true;
    bool m_cursorSaved = false;
    bool m_visibleOnSave = true;
    int m_mouse = 0;
    // Whether text was printed since the cursor last moved (a wrap may wait), and whether a
    // scrolling region is set, in the narrow mix.
    bool m_printed = false;
    bool m_region = false;
};

} // namespace quorvel::test
