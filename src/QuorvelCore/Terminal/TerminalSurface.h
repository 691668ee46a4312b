#pragma once

#include "QuorvelCore/Terminal/TerminalCell.h"
#include "QuorvelCore/Terminal/TerminalInput.h"
#include "QuorvelCore/Terminal/TerminalParser.h"
#include "QuorvelCore/Terminal/TerminalScreen.h"
#include "QuorvelCore/Terminal/TerminalScrollback.h"
#include "QuorvelCore/Terminal/TerminalState.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <Qt>

#include <functional>
#include <vector>

namespace quorvel {

// The screen state of one terminal, without any drawing: the program's bytes parsed and
// applied to the screen, the scrollback fed from it, and the bytes that keys, pastes,
// mouse reports and query answers send back to the program. Nothing here paints; the view
// asks for lines of cells and whether anything changed. One thread.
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
    // Whether the line wrapped into the next one (the cursor went on past its end).
    bool isFilledToEnd(int index) const;
    // The text from (firstLine, firstColumn) to (lastLine, lastColumn), the last cell
    // included: trailing blanks of each line dropped, lines joined by "\n" unless filled
    // to their end.
    QString text(int firstLine, int firstColumn, int lastLine, int lastColumn) const;

    // True once after anything visible changed (cells, cursor, modes).
    bool takeDamage();
    // Like takeDamage(), with a flag per screen row for the rows whose cells changed.
    bool takeRowDamage(std::vector<std::uint8_t> &changedRows);

    int cursorRow() const { return m_state.cursorRow(); }
    int cursorColumn() const { return m_state.cursorColumn(); }
    bool isCursorVisible() const { return m_state.isCursorVisible(); }
    // 1 block, 2 underline, 3 bar.
    int cursorShape() const { return m_state.cursorShape(); }
    bool isAltScreen() const { return m_screen.isAlternate(); }
    // 0 off, 1 presses (and releases), 2 drag, 3 all motion tracked.
    int mouseMode() const;
    bool isReverseScreen() const { return m_state.isReverseScreen(); }
    bool isBracketedPaste() const { return m_state.inputModes().bracketedPaste; }
    QString title() const { return m_state.title(); }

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
    void write(const QByteArray &bytes);

    int m_rows;
    int m_columns;
    TerminalScrollback m_scrollback;
    TerminalScreen m_screen;
    TerminalState m_state;
    TerminalParser m_parser;
    TerminalMouseEncoder m_mouse;
    qint64 m_linesPushed = 0;
    std::function<void(const QByteArray &)> m_writer;
};

} // namespace quorvel
