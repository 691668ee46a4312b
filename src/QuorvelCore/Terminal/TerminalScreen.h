#pragma once

#include "QuorvelCore/Terminal/TerminalCell.h"
#include "QuorvelCore/Terminal/TerminalReflow.h"
#include "QuorvelCore/Terminal/TerminalRow.h"

#include <QtGlobal>

#include <cstdint>
#include <vector>

namespace quorvel {

class TerminalScrollback;

// The cells of a terminal: the primary screen and the alternate one, each a ring of rows, so
// that a scroll of the whole screen moves the ring's start instead of the cells; the styles
// the cells name; and which rows changed since the view last looked. Rows that scroll off the
// top of the primary screen go into the scrollback; the alternate screen keeps nothing.
// Coordinates are checked by the caller (TerminalState): rows 0 … rows()-1, columns
// 0 … columns()-1, ranges inclusive where named `last`/`right`/`bottom`. One thread.
class TerminalScreen {
public:
    TerminalScreen(int rows, int columns, TerminalScrollback &scrollback);

    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    TerminalScrollback &scrollback() { return m_scrollback; }
    const TerminalScrollback &scrollback() const { return m_scrollback; }

    // Row `index` of the screen shown.
    TerminalRow &row(int index) { return m_active->ring[ringIndex(*m_active, index)]; }
    const TerminalRow &row(int index) const { return m_active->ring[ringIndex(*m_active, index)]; }

    bool isAlternate() const { return m_active == &m_alternate; }
    // Shows the alternate screen or the primary one; the screens keep their cells.
    void useAlternate(bool alternate);

    const TerminalStyleTable &styles() const { return m_styles; }
    // The index of `style`. When the table is full, it is first rebuilt from the styles the
    // cells of both screens still use, which renumbers them: styleGeneration() changes then,
    // and indexes taken before are stale.
    std::uint16_t intern(const TerminalStyle &style);
    std::uint32_t styleGeneration() const { return m_styleGeneration; }

    // Writes one character of width 1 or 2 at the column (a wide one takes the next column
    // too, which must exist), clearing what is left of wide characters it overwrites half of.
    void put(int row, int column, char32_t character, int width, std::uint16_t style)
    {
        TerminalRow &target = this->row(row);
        TerminalPackedCell &cell = target.cells[std::size_t(column)];
        if (width == 1 && cell.width == 1 && !cell.isCombined()) {
            cell.code = character;
            cell.style = style;
        } else {
            putSlow(target, column, character, width, style);
        }
        markRow(row);
    }
    // Writes a run of printable ASCII from the column on (the run must fit in the row).
    void putAscii(int row, int column, const char *text, int length, std::uint16_t style);
    // Joins a combining mark to the character in the cell (nothing when it is empty).
    void combine(int row, int column, char32_t mark);
    // Empties the cells `first` … `last` with the style's background.
    void erase(int row, int first, int last, std::uint16_t style);
    // Shifts the cells from `column` to `right` right by `count` (blanks come in) or left
    // (blanks come in at `right`).
    void insertCells(int row, int column, int right, int count, std::uint16_t style);
    void deleteCells(int row, int column, int right, int count, std::uint16_t style);
    // Moves the rows `top` … `bottom` (columns `left` … `right`) up or down by `count`,
    // blank rows coming in. Rows leaving the top row of the primary screen across its whole
    // width go into the scrollback.
    void scrollUp(int top, int bottom, int left, int right, int count, std::uint16_t style);
    void scrollDown(int top, int bottom, int left, int right, int count, std::uint16_t style);
    // Rows handed to the scrollback by scrolling, ever.
    qint64 pushedRows() const { return m_pushedRows; }
    // Fills the screen with `E`, the alignment pattern.
    void fillWithE();

    // The cell as the view reads it.
    void readCell(const TerminalRow &row, int column, TerminalCell &cell) const;

    // Resizes both screens: the primary one with its scrollback reflowed around its cursor,
    // the alternate one cut or padded. The lines the scrollback gained (less those it gave
    // back).
    int resize(int rows, int columns, TerminalReflowCursor &primaryCursor, TerminalReflowCursor &alternateCursor);

    // The rows that changed since the last takeDamage().
    void markRow(int row)
    {
        m_rowDamage[std::size_t(row)] = 1;
        m_damaged = true;
    }
    void markAll();
    void markDamaged() { m_damaged = true; }
    bool takeDamage();
    bool takeRowDamage(std::vector<std::uint8_t> &changedRows);

    // Combined sequences a row may hold before its store is compacted.
    static constexpr std::size_t maxCombinedPerRow = 4096;

private:
    struct Buffer {
        std::vector<TerminalRow> ring;
        int top = 0;
    };

    int ringIndex(const Buffer &buffer, int index) const
    {
        int at = buffer.top + index;
        return at >= m_rows ? at - m_rows : at;
    }
    void putSlow(TerminalRow &row, int column, char32_t character, int width, std::uint16_t style);
    // Blanks the half of a wide character the column cut from its other half.
    void splitWide(TerminalRow &row, int column);
    void copyCell(TerminalRow &to, int toColumn, const TerminalRow &from, int fromColumn);
    void clearRow(TerminalRow &row, std::uint16_t style);
    void compactCombined(TerminalRow &row);
    void rebuildStyles();
    // The rows in order from the top, taken out of the ring, and back.
    static std::vector<TerminalRow> takeRows(Buffer &buffer, int rows);
    void putRows(Buffer &buffer, std::vector<TerminalRow> &rows);

    int m_rows;
    int m_columns;
    TerminalScrollback &m_scrollback;
    Buffer m_primary;
    Buffer m_alternate;
    Buffer *m_active = &m_primary;
    TerminalStyleTable m_styles;
    std::uint32_t m_styleGeneration = 0;
    qint64 m_pushedRows = 0;
    std::vector<std::uint8_t> m_rowDamage;
    bool m_damaged = true;
};

} // namespace quorvel
