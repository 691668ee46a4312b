#pragma once

#include "QuorvelCore/Terminal/TerminalCell.h"
#include "QuorvelCore/Terminal/TerminalScrollback.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <Qt>

#include <array>
#include <functional>
#include <memory>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace quorvel {

// The screen state of one terminal, without any drawing: libvterm's screen fed with the
// program's bytes, the scrollback ring fed from it, the modes libvterm has no getter for
// (bracketed paste), and the bytes that keys, pastes, mouse reports and query answers
// send back to the program. Nothing here paints; the view asks for lines of cells and
// whether anything changed. Main thread.
//
// Lines are numbered from the top of the screen: 0 … rows()-1 are on screen, -1 is the
// newest scrollback line, -scrollbackSize() the oldest.
class TerminalSurface {
public:
    TerminalSurface(int rows, int columns, int scrollbackLines = 10000);
    ~TerminalSurface();
    TerminalSurface(const TerminalSurface &) = delete;
    TerminalSurface &operator=(const TerminalSurface &) = delete;

    // Where the bytes for the program go (one call per key, paste part or mouse event;
    // SGR motion reports already fixed).
    void setWriter(std::function<void(const QByteArray &)> writer);
    // Optional reports from the program's output.
    std::function<void()> onBell;
    std::function<void(const QString &)> onTitle;
    std::function<void(const QString &)> onDirectory;

    // Feeds the program's output.
    void feed(const char *data, qsizetype size);
    void feed(const QByteArray &bytes) { feed(bytes.constData(), bytes.size()); }

    void resize(int rows, int columns);
    int rows() const { return m_rows; }
    int columns() const { return m_columns; }

    int scrollbackSize() const { return m_scrollback.size(); }
    const TerminalScrollback &scrollback() const { return m_scrollback; }
    // Lines ever pushed into the scrollback, less those taken back: a line's number plus
    // this stays the same while output scrolls it up.
    qint64 linesPushed() const { return m_linesPushed; }
    // The line's cells (scrollback lines without their trailing empty cells).
    void line(int index, std::vector<TerminalCell> &cells) const;
    // Whether the line's last column holds a character (a wrapped line, as far as
    // anyone can tell: libvterm does not report soft wraps).
    bool isFilledToEnd(int index) const;
    // The text from (firstLine, firstColumn) to (lastLine, lastColumn), the last cell
    // included: trailing blanks of each line dropped, lines joined by "\n" unless filled
    // to their end.
    QString text(int firstLine, int firstColumn, int lastLine, int lastColumn) const;

    // True once after anything visible changed (cells, cursor, modes).
    bool takeDamage();

    int cursorRow() const { return m_cursorRow; }
    int cursorColumn() const { return m_cursorColumn; }
    bool isCursorVisible() const { return m_cursorVisible; }
    int cursorShape() const { return m_cursorShape; }
    bool isAltScreen() const { return m_altScreen; }
    // libvterm's VTERM_PROP_MOUSE: 0 off, else click, drag or move tracking.
    int mouseMode() const { return m_mouseMode; }
    bool isReverseScreen() const { return m_reverseScreen; }
    bool isBracketedPaste() const { return m_bracketedPaste; }
    QString title() const { return m_title; }

    // Input to the program.
    bool sendKey(int key, Qt::KeyboardModifiers modifiers, const QString &text);
    void sendBytes(const QByteArray &bytes);
    // Up or Down `count` times in the form the program's cursor-key mode asks for, as one
    // write.
    void sendArrows(bool up, int count);
    // Text for a paste: line breaks become CR, and the controls but TAB and CR are
    // dropped, so that a pasted text can neither end a bracketed paste early nor send
    // escape sequences; with the markers around it when the program asked for them.
    QByteArray pasteBytes(const QString &text) const;
    static QByteArray filteredPasteText(const QString &text);
    void mouseMove(int row, int column, Qt::KeyboardModifiers modifiers);
    // Button 1 to 3, or 4 and 5 for the wheel.
    void mouseButton(int button, bool pressed, Qt::KeyboardModifiers modifiers);
    // `count` wheel reports at the cell, sent as one write.
    void wheel(bool up, int count, int row, int column, Qt::KeyboardModifiers modifiers);
    void focusChanged(bool in);

    static constexpr QByteArrayView pasteStart = "\x1b[200~";
    static constexpr QByteArrayView pasteEnd = "\x1b[201~";

private:
    friend struct TerminalSurfaceCallbacks;
    void output(const char *bytes, size_t length);
    void flushOutput();
    // Follows the modes libvterm has no getter for, and hands libvterm 0.1.4 only what it
    // takes safely and whole: no CSI with more than 16 arguments or overlong numbers, each
    // mode of a set or reset alone, status requests it can answer, and valid UTF-8 only.
    // The bytes to feed: `data` itself, or a filtered copy.
    const char *scanModes(const char *data, qsizetype size, qsizetype &keptSize);
    // From byte `at` of the read on, the kept bytes are copied to m_filtered.
    void divert(qsizetype at);
    void scanText(qsizetype from, qsizetype end);
    void replaceUnfinishedCharacter(qsizetype at);
    void endRequest(qsizetype at, QByteArrayView terminator);
    void noteArgument();
    static bool isRepeatable(char32_t c);
    void clampSavedCursor();
    void clearBelowCursor();
    void readCell(int row, int column, TerminalCell &cell) const;

    VTerm *m_vterm = nullptr;
    VTermScreen *m_screen = nullptr;
    int m_rows;
    int m_columns;
    TerminalScrollback m_scrollback;
    qint64 m_linesPushed = 0;
    std::function<void(const QByteArray &)> m_writer;
    QByteArray m_output;
    bool m_damaged = true;
    int m_cursorRow = 0;
    int m_cursorColumn = 0;
    bool m_cursorVisible = true;
    int m_cursorShape = 1;
    bool m_altScreen = false;
    int m_mouseMode = 0;
    bool m_reverseScreen = false;
    bool m_bracketedPaste = false;
    QString m_title;
    std::vector<TerminalCell> m_cellBuffer;

    // The mode scanner's place inside an escape sequence, kept across reads: a device control
    // string is a `request` until it shows whether it asks for a setting's status.
    enum class ScanState { ground, escape, csi, string, hash, request, requestEscape };
    bool m_savedCursorMayBeOutside = false;
    // The last character printed, which a repeat (CSI b) would print again; the space
    // printed when the screen was made first.
    char32_t m_lastPrinted = U' ';
    ScanState m_scanState = ScanState::ground;
    // The CSI's leader: none, '?' alone, or 'x' for any other.
    char m_scanLeader = 0;
    bool m_scanIntermediate = false;
    bool m_scanArguments = false;
    long m_scanValue = 0;
    int m_scanDigits = 0;
    int m_scanSeparators = 0;
    // The CSI's arguments so far, -1 for an empty one.
    std::array<long, 16> m_scanValues{};
    int m_scanValueCount = 0;
    // The read being scanned, and whether its kept bytes go to m_filtered.
    const char *m_scanData = nullptr;
    bool m_scanFiltering = false;
    QByteArray m_filtered;
    // A status request's text after "ESC P" (never more than one byte past the longest one
    // libvterm answers).
    QByteArray m_request;
    // The UTF-8 character being read: its bytes so far (m_utf8FromEarlierReads of them held
    // back from reads before this one), the continuation bytes it still needs and the range
    // the next one must be in.
    char m_utf8Bytes[4] = {};
    int m_utf8Count = 0;
    int m_utf8FromEarlierReads = 0;
    int m_utf8Needed = 0;
    unsigned char m_utf8Lowest = 0x80;
    unsigned char m_utf8Highest = 0xBF;
    char32_t m_utf8Value = 0;
};

} // namespace quorvel
