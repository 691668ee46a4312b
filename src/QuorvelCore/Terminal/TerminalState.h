#pragma once

#include "QuorvelCore/Terminal/TerminalCell.h"
#include "QuorvelCore/Terminal/TerminalInput.h"
#include "QuorvelCore/Terminal/TerminalParser.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace quorvel {

class TerminalScreen;

// What an xterm-256color program's output does to a terminal: the cursor and its pending
// wrap, the modes, the graphic rendition, the character sets, tab stops, scrolling margins,
// answers to queries, titles and folders. It writes through to a TerminalScreen, and keeps
// the answers for the program in order until takeReplies(). One thread.
class TerminalState final : public TerminalParserHandler {
public:
    explicit TerminalState(TerminalScreen &screen);

    std::function<void()> onBell;
    std::function<void(const QString &)> onTitle;
    std::function<void(const QString &)> onDirectory;

    void print(char32_t character) override;
    void printAscii(const char *text, qsizetype length) override;
    void execute(char32_t control) override;
    void escapeDispatch(const TerminalSequence &sequence) override;
    void csiDispatch(const TerminalSequence &sequence) override;
    void oscDispatch(const QByteArray &text) override;
    void dcsDispatch(const TerminalSequence &sequence, const QByteArray &data) override;

    // The answers to the program's queries since the last call, in order.
    QByteArray takeReplies() { return std::exchange(m_replies, {}); }

    // Resizes the screen (and scrollback) and follows it: no pending wrap, margins back to the
    // whole screen, tab stops every eight columns, the cursor and the saved cursors inside it.
    // The lines the scrollback gained (nothing happens when the size is the same).
    int resize(int rows, int columns);

    int cursorRow() const { return m_row; }
    int cursorColumn() const { return m_column; }
    bool isCursorVisible() const { return m_cursorVisible; }
    // 1 block, 2 underline, 3 bar.
    int cursorShape() const { return m_cursorShape; }
    bool isReverseScreen() const { return m_reverseScreen; }
    bool isSynchronizedOutput() const { return m_synchronizedOutput; }
    const TerminalInputModes &inputModes() const { return m_input; }
    const QString &title() const { return m_title; }

    // The character width the screen gives a code point: 0 for combining marks and other
    // zero-width characters, 2 for wide (East Asian wide and fullwidth, emoji), else 1.
    static int characterWidth(char32_t character);

private:
    struct SavedCursor {
        int row = 0;
        int column = 0;
        bool pendingWrap = false;
        bool originMode = false;
        TerminalStyle pen;
        std::array<char, 4> charsets {{'B', 'B', 'B', 'B'}};
        int shift = 0;
    };

    void printCharacter(char32_t character, int width);
    void joinMark(char32_t mark);
    void wrapToNextLine();
    void lineFeed();
    void reverseIndex();
    void carriageReturn();
    void setPenStyle();
    void saveCursor(SavedCursor &saved) const;
    void restoreCursor(const SavedCursor &saved);
    void moveTo(int row, int column);
    void moveToAbsolute(int row, int column);
    void setModes(const TerminalSequence &sequence, bool set);
    void setPrivateMode(int mode, bool set);
    void setAlternateScreen(bool alternate, bool clear);
    void selectGraphicRendition(const TerminalSequence &sequence);
    void eraseInDisplay(int mode);
    void eraseInLine(int mode);
    void requestStatus(const QByteArray &setting);
    void softReset();
    void fullReset();
    void resetTabStops();
    // The left and right columns the cursor moves and scrolls within (the margins when it
    // is inside them, else the screen's edges).
    int leftEdge() const { return m_column >= m_left ? m_left : 0; }
    int rightEdge() const;
    bool isInsideMargins() const
    {
        return m_row >= m_top && m_row <= m_bottom && m_column >= m_left && m_column <= m_right;
    }

    TerminalScreen &m_screen;
    int m_row = 0;
    int m_column = 0;
    // The cursor is past the last column: the next character wraps first.
    bool m_pendingWrap = false;
    int m_top = 0;
    int m_bottom = 0;
    int m_left = 0;
    int m_right = 0;

    bool m_autoWrap = true;
    bool m_originMode = false;
    bool m_insertMode = false;
    bool m_leftRightMarginMode = false;
    bool m_cursorVisible = true;
    bool m_reverseScreen = false;
    bool m_synchronizedOutput = false;
    int m_cursorShape = 1;
    // The DECSCUSR argument that set the shape (1: blinking block, the default).
    int m_cursorStyle = 1;
    TerminalInputModes m_input;

    TerminalStyle m_pen;
    std::uint16_t m_penIndex = 0;
    // Erased and inserted cells take the pen's background only.
    std::uint16_t m_eraseIndex = 0;
    std::uint32_t m_styleGeneration = 0;

    // G0 … G3: 'B' ASCII, '0' DEC special graphics; the set shifted in (0 or 1).
    std::array<char, 4> m_charsets {{'B', 'B', 'B', 'B'}};
    int m_shift = 0;
    std::vector<std::uint8_t> m_tabStops;
    // The primary screen's saved cursor and the alternate one's.
    std::array<SavedCursor, 2> m_saved;
    // The last graphic character printed, which REP repeats; 0 before any.
    char32_t m_lastPrinted = 0;

    QString m_title;
    QByteArray m_replies;
};

} // namespace quorvel
