/*
 * Keeps the cells of a primary and an alternate screen and applies writes, erases, shifts, scrolls
 * and resizes to them. Each buffer is a ring of rows whose `top` names the first visible one, so
 * scrolling the whole screen moves an index, not cells. Both buffers share one style table, while
 * a row owns the combined sequences its cells point into, so a cell copied to another row must
 * take its sequence along. Edits blank wide characters that their borders would cut. Rows leaving
 * the top of the primary screen go to the scrollback, and changes stay noted until the damage is
 * taken.
 */
#include "QuorvelCore/Terminal/TerminalScreen.h"

#include "QuorvelCore/Terminal/TerminalScrollback.h"

#include <algorithm>

namespace quorvel {

namespace {

TerminalPackedCell terminalScreenBlank(std::uint16_t style)
{
    return TerminalPackedCell {0, style, 1, 0};
}

// Forces exactly `count` rows of `columns` cells, padding with default blanks. `columns` must be
// at least 1, because the first and last cells are read without a check.
void terminalScreenNormalize(std::vector<TerminalRow> &rows, int count, int columns)
{
    rows.resize(std::size_t(count));
    for (TerminalRow &row : rows) {
        row.cells.resize(std::size_t(columns), terminalScreenBlank(0));
        // A wide character cut at the edge goes whole.
        if (row.cells.back().width == 2)
            row.cells.back() = terminalScreenBlank(row.cells.back().style);
        // A right half in the first column has no left half in its row.
        if (row.cells.front().width == 0)
            row.cells.front() = terminalScreenBlank(row.cells.front().style);
    }
}

} // namespace

TerminalScreen::TerminalScreen(int rows, int columns, TerminalScrollback &scrollback)
    : m_rows(rows)
    , m_columns(columns)
    , m_scrollback(scrollback)
{
    for (Buffer *buffer : {&m_primary, &m_alternate}) {
        buffer->ring.resize(std::size_t(rows));
        for (TerminalRow &row : buffer->ring)
            row.cells.assign(std::size_t(columns), terminalScreenBlank(0));
    }
    // Each row starts out as changed, so the first takeRowDamage() reports the whole screen.
    m_rowDamage.assign(std::size_t(rows), 1);
}

// Only the pointer changes: both buffers keep their contents, and all rows are marked because
// other ones now show.
void TerminalScreen::useAlternate(bool alternate)
{
    Buffer *wanted = alternate ? &m_alternate : &m_primary;
    if (wanted == m_active)
        return;
    m_active = wanted;
    markAll();
}

std::uint16_t TerminalScreen::intern(const TerminalStyle &style)
{
    // Making room first matters, since a full table would answer 0 for a new style. The rebuild
    // renumbers styles, so indexes obtained before this call may no longer fit.
    if (m_styles.isFull())
        rebuildStyles();
    return m_styles.intern(style);
}

// Interns again only the styles that cells of either buffer still use, and renumbers those cells.
// `mapping` is filled on first meeting: cells with styles 7, 3, 7 become 1, 2, 1. If every style
// is still in use, the table stays full.
void TerminalScreen::rebuildStyles()
{
    TerminalStyleTable fresh;
    std::vector<int> mapping(m_styles.size(), -1);
    mapping[0] = 0;
    for (Buffer *buffer : {&m_primary, &m_alternate}) {
        for (TerminalRow &row : buffer->ring) {
            for (TerminalPackedCell &cell : row.cells) {
                int &to = mapping[cell.style < mapping.size() ? cell.style : 0];
                if (to < 0)
                    to = fresh.intern(m_styles.at(cell.style));
                cell.style = std::uint16_t(to);
            }
        }
    }
    m_styles = std::move(fresh);
    // Changes along with the numbering, so an index kept from an earlier generation can be told to
    // be stale.
    ++m_styleGeneration;
}

// Treats `column` as a border between two cells and blanks both halves of a wide character lying
// across it. With one in columns 4 and 5, column 5 blanks both and column 4 changes nothing. The
// screen's own edges need no split.
void TerminalScreen::splitWide(TerminalRow &row, int column)
{
    if (column <= 0 || column >= m_columns)
        return;
    TerminalPackedCell &cell = row.cells[std::size_t(column)];
    if (cell.width != 0)
        return;
    TerminalPackedCell &left = row.cells[std::size_t(column) - 1];
    left = terminalScreenBlank(left.style);
    cell = terminalScreenBlank(cell.style);
}

// Writes one character of width 1 or 2; a wide one needs column + 1 to be inside the row. The row
// is not marked here, as its index is unknown, so that is left to the caller.
void TerminalScreen::putSlow(TerminalRow &row, int column, char32_t character, int width, std::uint16_t style)
{
    auto &cells = row.cells;
    const auto at = std::size_t(column);
    // Half of a wide character overwritten: its other half goes too.
    if (cells[at].width == 0 && column > 0)
        cells[at - 1] = terminalScreenBlank(cells[at - 1].style);
    const int end = column + width; // the first column after the new character
    if (end < m_columns && cells[std::size_t(end)].width == 0)
        cells[std::size_t(end)] = terminalScreenBlank(cells[std::size_t(end)].style);
    cells[at] = TerminalPackedCell {character, style, std::uint8_t(width), 0};
    if (width == 2)
        cells[at + 1] = TerminalPackedCell {0, style, 0, 0};
}

void TerminalScreen::putAscii(int rowIndex, int column, const char *text, int length, std::uint16_t style)
{
    TerminalRow &row = this->row(rowIndex);
    // Wide characters the run covers whole go; one it covers half of is blanked.
    splitWide(row, column);
    // Both splits must come before the write: done later, this one would blank the last new
    // character as the left half of the pair.
    splitWide(row, column + length);
    TerminalPackedCell *cell = row.cells.data() + column;
    // Without the unsigned cast, a negative char would extend its sign into the bit that means
    // `combinedFlag`.
    for (int i = 0; i < length; ++i)
        cell[i] = TerminalPackedCell {std::uint32_t(static_cast<unsigned char>(text[i])), style, 1, 0};
    markRow(rowIndex);
}

// Adds a mark to the character in a cell; empty cells and right halves ignore it. The first mark
// on 'e' in an empty store writes {2, 'e', mark} and points the cell at offset 0. Marks beyond
// `maxCharacters` are dropped.
void TerminalScreen::combine(int rowIndex, int column, char32_t mark)
{
    TerminalRow &row = this->row(rowIndex);
    TerminalPackedCell &cell = row.cells[std::size_t(column)];
    if (cell.width == 0 || (cell.code == 0))
        return;
    auto &store = row.combined;
    if (!cell.isCombined()) {
        // Compacting must precede taking the offset, which is a position in the compacted store.
        if (store.size() > maxCombinedPerRow)
            compactCombined(row);
        const auto offset = std::uint32_t(store.size());
        store.insert(store.end(), {char32_t(2), char32_t(cell.code), mark});
        cell.code = TerminalPackedCell::combinedFlag | offset;
    } else {
        const std::size_t offset = cell.combinedOffset();
        const std::size_t length = store[offset];
        if (length >= std::size_t(TerminalCell::maxCharacters))
            return;
        // A sequence at the store's very end can grow in place: offset 0 and length 2 end at 3, so
        // with a store of size 3 the mark is simply appended.
        if (offset + 1 + length == store.size()) {
            ++store[offset];
            store.push_back(mark);
        } else {
            // Compacting moves the sequences, which makes `offset` and `length` stale, so the call
            // starts over and reads them again.
            if (store.size() > maxCombinedPerRow) {
                compactCombined(row);
                combine(rowIndex, column, mark);
                return;
            }
            // Another sequence follows, so this one is copied to the end with the mark added. The
            // old copy stays behind as dead entries until the row is compacted or cleared.
            const auto moved = std::uint32_t(store.size());
            store.push_back(char32_t(length + 1));
            for (std::size_t i = 0; i < length; ++i)
                store.push_back(store[offset + 1 + i]);
            store.push_back(mark);
            cell.code = TerminalPackedCell::combinedFlag | moved;
        }
    }
    markRow(rowIndex);
}

// Rebuilds the store from the sequences that cells still point to, dropping those left by
// overwritten or regrown cells. Offsets in the row change, so one read earlier must not be used
// afterwards.
void TerminalScreen::compactCombined(TerminalRow &row)
{
    std::vector<char32_t> compact;
    for (TerminalPackedCell &cell : row.cells) {
        if (!cell.isCombined())
            continue;
        const std::size_t offset = cell.combinedOffset();
        const std::size_t length = row.combined[offset];
        cell.code = TerminalPackedCell::combinedFlag | std::uint32_t(compact.size());
        compact.insert(compact.end(), row.combined.begin() + std::ptrdiff_t(offset),
            row.combined.begin() + std::ptrdiff_t(offset + 1 + length));
    }
    row.combined = std::move(compact);
}

// Copies a cell between two different rows, appending its sequence to the target's store because
// offsets mean something only within their own row. The rows must differ, since a vector cannot
// insert a range of itself. The style index needs no translation, as rows share the table.
void TerminalScreen::copyCell(TerminalRow &to, int toColumn, const TerminalRow &from, int fromColumn)
{
    TerminalPackedCell cell = from.cells[std::size_t(fromColumn)];
    if (cell.isCombined()) {
        if (to.combined.size() > maxCombinedPerRow)
            compactCombined(to);
        const std::size_t offset = cell.combinedOffset();
        const std::size_t length = from.combined[offset];
        const auto moved = std::uint32_t(to.combined.size());
        to.combined.insert(to.combined.end(), from.combined.begin() + std::ptrdiff_t(offset),
            from.combined.begin() + std::ptrdiff_t(offset + 1 + length));
        cell.code = TerminalPackedCell::combinedFlag | moved;
    }
    to.cells[std::size_t(toColumn)] = cell;
}

void TerminalScreen::clearRow(TerminalRow &row, std::uint16_t style)
{
    std::fill(row.cells.begin(), row.cells.end(), terminalScreenBlank(style));
    // No cell points into the store once all are blank.
    row.combined.clear();
    row.wrapped = false;
}

// Blanks columns `first` to `last`, both included. Unless the whole row is covered, they must lie
// inside it, as the fill does not clamp them.
void TerminalScreen::erase(int rowIndex, int first, int last, std::uint16_t style)
{
    TerminalRow &row = this->row(rowIndex);
    if (first <= 0 && last >= m_columns - 1) {
        clearRow(row, style);
    } else {
        splitWide(row, first);
        splitWide(row, last + 1);
        std::fill(row.cells.begin() + first, row.cells.begin() + last + 1, terminalScreenBlank(style));
        // With its end erased, the row's text no longer runs on into the next one.
        if (last >= m_columns - 1)
            row.wrapped = false;
    }
    markRow(rowIndex);
}

// Shifts cells right within `column` to `right`; those pushed past `right` are lost. For column 2,
// right 9 and count 3, cells 2 to 6 move to 5 to 9 and 2 to 4 become blank. Sequences stay valid
// because the cells remain in their row.
void TerminalScreen::insertCells(int rowIndex, int column, int right, int count, std::uint16_t style)
{
    TerminalRow &row = this->row(rowIndex);
    count = std::min(count, right - column + 1);
    if (count <= 0)
        return;
    splitWide(row, column);
    splitWide(row, right + 1);
    auto begin = row.cells.begin();
    // The ranges overlap and move right, so copying must start from the end.
    std::move_backward(begin + column, begin + right + 1 - count, begin + right + 1);
    std::fill(begin + column, begin + column + count, terminalScreenBlank(style));
    // The shift pushed the right half of this character out of the range.
    if (row.cells[std::size_t(right)].width == 2)
        row.cells[std::size_t(right)] = terminalScreenBlank(row.cells[std::size_t(right)].style);
    markRow(rowIndex);
}

// Shifts cells left over the deleted ones and blanks the gap at `right`. For column 2, right 9 and
// count 3, cells 5 to 9 move to 2 to 6 and 7 to 9 become blank. The split at column + count keeps
// a right half from moving without its left.
void TerminalScreen::deleteCells(int rowIndex, int column, int right, int count, std::uint16_t style)
{
    TerminalRow &row = this->row(rowIndex);
    count = std::min(count, right - column + 1);
    if (count <= 0)
        return;
    splitWide(row, column);
    splitWide(row, column + count);
    splitWide(row, right + 1);
    auto begin = row.cells.begin();
    std::move(begin + column + count, begin + right + 1, begin + column);
    std::fill(begin + right + 1 - count, begin + right + 1, terminalScreenBlank(style));
    markRow(rowIndex);
}

// Moves the region up by `count` in one of three ways: by turning the ring for the whole screen,
// by swapping rows for a full-width region, or by copying cells between side margins, where the
// columns outside must stay put.
void TerminalScreen::scrollUp(int top, int bottom, int left, int right, int count, std::uint16_t style)
{
    count = std::min(count, bottom - top + 1);
    if (count <= 0)
        return;
    const bool fullWidth = left == 0 && right == m_columns - 1;
    if (fullWidth && top == 0 && bottom == m_rows - 1) {
        for (int i = 0; i < count; ++i) {
            TerminalRow &leaving = row(0);
            if (m_active == &m_primary) {
                // The row is pushed before clearRow() empties it. Advancing `top` then makes the
                // same row the bottom one; on 24 rows, top 23 goes on to 0.
                m_scrollback.push(leaving, m_styles);
                ++m_pushedRows;
            }
            clearRow(leaving, style);
            m_active->top = m_active->top + 1 == m_rows ? 0 : m_active->top + 1;
        }
        markAll();
        return;
    }
    if (fullWidth) {
        // A region that starts at the top still feeds the scrollback, as in xterm and VTE,
        // so that a program keeping a status line below its region loses no output.
        if (top == 0 && m_active == &m_primary) {
            // This has to run before the swaps below, while rows 0 to count - 1 still hold the
            // leaving text.
            for (int r = 0; r < count; ++r)
                m_scrollback.push(row(r), m_styles);
            m_pushedRows += count;
        }
        // Swapping carries the leaving rows down to the bottom, where they are cleared: rows a b c
        // d e with count 2 become c d e b a, and the last two are blanked.
        for (int r = top; r + count <= bottom; ++r)
            std::swap(row(r), row(r + count));
        for (int r = bottom - count + 1; r <= bottom; ++r)
            clearRow(row(r), style);
    } else {
        // Each row is split at both margins before any copying, so no half of a wide character is
        // carried along or left outside.
        for (int r = top; r <= bottom; ++r) {
            splitWide(row(r), left);
            splitWide(row(r), right + 1);
        }
        // Going from the top, a row is overwritten only after it has been copied to its new place.
        for (int r = top; r + count <= bottom; ++r) {
            for (int c = left; c <= right; ++c)
                copyCell(row(r), c, row(r + count), c);
        }
        for (int r = std::max(top, bottom - count + 1); r <= bottom; ++r)
            std::fill(row(r).cells.begin() + left, row(r).cells.begin() + right + 1, terminalScreenBlank(style));
    }
    for (int r = top; r <= bottom; ++r)
        markRow(r);
}

// Mirrors scrollUp() from the bottom, but rows pushed out are discarded and the scrollback is not
// touched. With count 2, rows a b c d e are swapped into e d a b c, and the first two are then
// cleared.
void TerminalScreen::scrollDown(int top, int bottom, int left, int right, int count, std::uint16_t style)
{
    count = std::min(count, bottom - top + 1);
    if (count <= 0)
        return;
    const bool fullWidth = left == 0 && right == m_columns - 1;
    if (fullWidth) {
        for (int r = bottom; r - count >= top; --r)
            std::swap(row(r), row(r - count));
        for (int r = top; r < top + count; ++r)
            clearRow(row(r), style);
    } else {
        for (int r = top; r <= bottom; ++r) {
            splitWide(row(r), left);
            splitWide(row(r), right + 1);
        }
        // Going from the bottom, each source row is read before it is itself overwritten.
        for (int r = bottom; r - count >= top; --r) {
            for (int c = left; c <= right; ++c)
                copyCell(row(r), c, row(r - count), c);
        }
        for (int r = top; r < top + count && r <= bottom; ++r)
            std::fill(row(r).cells.begin() + left, row(r).cells.begin() + right + 1, terminalScreenBlank(style));
    }
    for (int r = top; r <= bottom; ++r)
        markRow(r);
}

void TerminalScreen::fillWithE()
{
    for (int r = 0; r < m_rows; ++r) {
        TerminalRow &target = row(r);
        clearRow(target, 0);
        for (TerminalPackedCell &cell : target.cells)
            cell.code = U'E';
    }
    markAll();
}

// Expands a stored cell into full form. Empty cells and right halves give a count of 0, told apart
// by the width; entries of `characters` past `count` are not written.
void TerminalScreen::readCell(const TerminalRow &row, int column, TerminalCell &cell) const
{
    const TerminalPackedCell &packed = row.cells[std::size_t(column)];
    cell.width = packed.width;
    cell.style = m_styles.at(packed.style);
    if (packed.width == 0 || packed.code == 0) {
        cell.count = 0;
    } else if (packed.isCombined()) {
        const std::size_t offset = packed.combinedOffset();
        const std::size_t length = std::min<std::size_t>(row.combined[offset], TerminalCell::maxCharacters);
        for (std::size_t i = 0; i < length; ++i)
            cell.characters[i] = row.combined[offset + 1 + i];
        cell.count = std::uint8_t(length);
    } else {
        cell.characters[0] = packed.code;
        cell.count = 1;
    }
}

// Moves the rows out in screen order, undoing the ring's rotation: with 24 rows and top 22, r = 3
// reads slot 1. `rows` must be the ring's present size, and the buffer is unusable until putRows()
// refills it.
std::vector<TerminalRow> TerminalScreen::takeRows(Buffer &buffer, int rows)
{
    std::vector<TerminalRow> ordered;
    ordered.reserve(std::size_t(rows));
    for (int r = 0; r < rows; ++r) {
        int at = buffer.top + r;
        if (at >= rows)
            at -= rows;
        ordered.push_back(std::move(buffer.ring[std::size_t(at)]));
    }
    return ordered;
}

void TerminalScreen::putRows(Buffer &buffer, std::vector<TerminalRow> &rows)
{
    buffer.ring = std::move(rows);
    buffer.top = 0;
}

// Reflows the primary buffer with the scrollback, but only cuts or pads the alternate one. Both
// sizes must be at least 1. Returns the net change in scrollback rows, negative when it ended up
// shorter.
int TerminalScreen::resize(
    int rows, int columns, TerminalReflowCursor &primaryCursor, TerminalReflowCursor &alternateCursor)
{
    const int before = m_scrollback.size();
    std::vector<TerminalRow> primary = takeRows(m_primary, m_rows);
    reflowTerminal(m_scrollback, primary, m_styles, rows, columns, primaryCursor);
    terminalScreenNormalize(primary, rows, columns);
    putRows(m_primary, primary);
    std::vector<TerminalRow> alternate = takeRows(m_alternate, m_rows);
    resizeWithoutReflow(alternate, rows, columns, alternateCursor);
    terminalScreenNormalize(alternate, rows, columns);
    putRows(m_alternate, alternate);
    // The old m_rows was needed to unroll both rings, so the new size is stored only now.
    m_rows = rows;
    m_columns = columns;
    for (TerminalReflowCursor *cursor : {&primaryCursor, &alternateCursor}) {
        cursor->row = std::clamp(cursor->row, 0, rows - 1);
        cursor->column = std::clamp(cursor->column, 0, columns - 1);
    }
    m_rowDamage.assign(std::size_t(rows), 1);
    m_damaged = true;
    return m_scrollback.size() - before;
}

void TerminalScreen::markAll()
{
    std::fill(m_rowDamage.begin(), m_rowDamage.end(), 1);
    m_damaged = true;
}

// Clears only the overall flag; the marks of single rows wait for takeRowDamage().
bool TerminalScreen::takeDamage()
{
    return std::exchange(m_damaged, false);
}

// Hands over the marks, one per row with 1 for changed, and resets them together with the overall
// flag, so each change is reported here once.
bool TerminalScreen::takeRowDamage(std::vector<std::uint8_t> &changedRows)
{
    changedRows = m_rowDamage;
    std::fill(m_rowDamage.begin(), m_rowDamage.end(), 0);
    return std::exchange(m_damaged, false);
}

} // namespace quorvel
