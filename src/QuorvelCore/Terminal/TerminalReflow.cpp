#include "QuorvelCore/Terminal/TerminalReflow.h"

#include "QuorvelCore/Terminal/TerminalScrollback.h"

#include <algorithm>
#include <deque>
#include <utility>

namespace quorvel {

namespace {

constexpr int reflowMaxColumns = 0xFFFF;

// The row's cells without the blank ones at its end.
int reflowTextLength(const TerminalRow &row, const TerminalStyleTable &styles)
{
    int length = int(row.cells.size());
    while (length > 0 && isBlankTerminalCell(row.cells[std::size_t(length) - 1], styles))
        --length;
    return length;
}

// Cuts or pads `row` to `columns` cells. A wide character whose right half the cut drops
// becomes an empty cell, unless `keepLoneWide` and it stands alone in a single column.
void reflowFitRow(TerminalRow &row, int columns, bool keepLoneWide)
{
    const std::size_t before = row.cells.size();
    row.cells.resize(std::size_t(columns));
    if (before > std::size_t(columns)) {
        TerminalPackedCell &last = row.cells.back();
        if (last.width == 2 && !(keepLoneWide && columns == 1))
            last = TerminalPackedCell {0, last.style, 1, 0};
    } else if (before > 0 && before < std::size_t(columns) && row.cells[before - 1].width == 2) {
        row.cells[before] = TerminalPackedCell {0, row.cells[before - 1].style, 0, 0};
    }
}

TerminalRow reflowBlankRow(int columns)
{
    TerminalRow row;
    row.cells.resize(std::size_t(columns));
    return row;
}

// Lays the cells of logical lines out in rows `columns` wide, top to bottom, and keeps
// where the cursor lands. Completed rows wait in done() until recycle().
class TerminalReflowLayout {
public:
    explicit TerminalReflowLayout(int columns)
        : m_columns(columns)
    {
        m_row.cells.reserve(std::size_t(columns));
    }

    // Appends the first `length` cells of `source`, one row of the current logical line;
    // the cursor stands in it at `cursorColumn` (-1 when it does not).
    void append(const TerminalRow &source, int length, int cursorColumn)
    {
        if (cursorColumn < 0 && m_cursorPast < 0) {
            appendWithoutCursor(source, length);
            return;
        }
        for (int index = 0; index < length; ++index) {
            const TerminalPackedCell &cell = source.cells[std::size_t(index)];
            if (cell.width == 0) {
                // Right halves are laid out with their wide character.
                if (index == cursorColumn)
                    setCursor(m_placedRow, m_placedWide && m_columns > 1 ? m_placedColumn + 1 : m_placedColumn);
                continue;
            }
            place(cell, source);
            if (index == cursorColumn || m_cursorPast >= 0) {
                setCursor(m_placedRow, m_placedColumn);
                m_cursorPast = -1;
            }
        }
        if (cursorColumn >= length)
            m_cursorPast = cursorColumn - length;
    }

    // Ends the logical line: its last row is complete and does not wrap. A cursor past the
    // line's text keeps its distance from it, on rows the line wraps into.
    void endLine()
    {
        if (m_cursorPast >= 0) {
            int column = m_column + m_cursorPast;
            m_cursorPast = -1;
            while (column >= m_columns) {
                completeRow(true);
                column -= m_columns;
            }
            setCursor(m_completed, column);
        }
        completeRow(false);
    }

    std::vector<TerminalRow> &done() { return m_done; }
    void recycle()
    {
        for (TerminalRow &row : m_done)
            m_spare.push_back(std::move(row));
        m_done.clear();
    }

    // Interns the styles of the row in progress into another table.
    void restyle(const TerminalStyleTable &from, TerminalStyleTable &to)
    {
        for (TerminalPackedCell &cell : m_row.cells)
            cell.style = to.intern(from.at(cell.style));
    }

    bool hasCursor() const { return m_cursorRow >= 0; }
    // The cursor's row, counted among all the rows completed.
    int cursorRow() const { return m_cursorRow; }
    int cursorColumn() const { return m_cursorColumn; }

private:
    // Runs of plain cells go in at once, as much of them as the row has room for.
    void appendWithoutCursor(const TerminalRow &source, int length)
    {
        const TerminalPackedCell *cells = source.cells.data();
        int index = 0;
        while (index < length) {
            // A right half goes with its wide character, which may have ended the row.
            if (cells[index].width == 0) {
                ++index;
                continue;
            }
            if (m_column == m_columns)
                completeRow(true);
            const int limit = std::min(length, index + m_columns - m_column);
            int end = index;
            while (end < limit && cells[end].width == 1 && !cells[end].isCombined())
                ++end;
            if (end > index) {
                m_row.cells.insert(m_row.cells.end(), cells + index, cells + end);
                m_column += end - index;
                index = end;
                continue;
            }
            place(cells[index], source);
            ++index;
        }
    }

    void place(const TerminalPackedCell &cell, const TerminalRow &source)
    {
        const bool wide = cell.width == 2;
        const int take = wide && m_columns > 1 ? 2 : 1;
        if (m_column + take > m_columns)
            completeRow(true);
        TerminalPackedCell placed = cell;
        if (cell.isCombined()) {
            const std::size_t offset = cell.combinedOffset();
            const std::size_t length = offset < source.combined.size()
                ? std::min<std::size_t>(source.combined[offset], source.combined.size() - offset - 1)
                : 0;
            placed.code = TerminalPackedCell::combinedFlag | std::uint32_t(m_row.combined.size());
            m_row.combined.push_back(char32_t(length));
            m_row.combined.insert(m_row.combined.end(), source.combined.begin() + std::ptrdiff_t(offset) + 1,
                source.combined.begin() + std::ptrdiff_t(offset + 1 + length));
        }
        placed.width = wide ? 2 : 1;
        m_row.cells.push_back(placed);
        if (take == 2)
            m_row.cells.push_back(TerminalPackedCell {0, cell.style, 0, 0});
        m_placedRow = m_completed;
        m_placedColumn = m_column;
        m_placedWide = wide;
        m_column += take;
    }

    void completeRow(bool wrapped)
    {
        m_row.cells.resize(std::size_t(m_columns));
        m_row.wrapped = wrapped;
        m_done.push_back(std::move(m_row));
        if (m_spare.empty()) {
            m_row = TerminalRow {};
            m_row.cells.reserve(std::size_t(m_columns));
        } else {
            m_row = std::move(m_spare.back());
            m_spare.pop_back();
            m_row.cells.clear();
            m_row.combined.clear();
        }
        m_column = 0;
        ++m_completed;
    }

    void setCursor(int row, int column)
    {
        m_cursorRow = row;
        m_cursorColumn = column;
    }

    int m_columns;
    TerminalRow m_row;
    int m_column = 0;
    int m_completed = 0;
    std::vector<TerminalRow> m_done;
    std::vector<TerminalRow> m_spare;
    int m_placedRow = 0;
    int m_placedColumn = 0;
    bool m_placedWide = false;
    int m_cursorRow = -1;
    int m_cursorColumn = 0;
    // Cells between the text laid out so far and a cursor past it, -1 when none.
    int m_cursorPast = -1;
};

// Rows that did not fit on the screen go into the scrollback, oldest first; the screen
// keeps the last `rows` of them.
class TerminalReflowScreenQueue {
public:
    TerminalReflowScreenQueue(TerminalScrollback &scrollback, const TerminalStyleTable &styles, int rows)
        : m_scrollback(scrollback)
        , m_styles(&styles)
        , m_rows(std::size_t(rows))
    {
    }

    void add(TerminalRow &&row)
    {
        m_queue.push_back(std::move(row));
        if (m_queue.size() > m_rows) {
            m_scrollback.push(m_queue.front(), *m_styles);
            m_queue.pop_front();
            ++m_pushed;
        }
    }
    int pushed() const { return m_pushed; }

    // Interns the styles of the rows waiting into another table.
    void restyle(const TerminalStyleTable &from, TerminalStyleTable &to)
    {
        for (TerminalRow &row : m_queue) {
            for (TerminalPackedCell &cell : row.cells)
                cell.style = to.intern(from.at(cell.style));
        }
    }
    // The table the rows' styles index from now on.
    void useStyles(const TerminalStyleTable &styles) { m_styles = &styles; }

    // Fills the screen: rows taken back from the scrollback above the queued ones when
    // there are too few, blank rows below. Returns how many rows came back.
    int place(std::vector<TerminalRow> &screen, TerminalStyleTable &styles, int columns)
    {
        std::vector<TerminalRow> back;
        while (m_queue.size() + back.size() < m_rows) {
            TerminalRow row;
            if (!m_scrollback.pop(row, styles))
                break;
            reflowFitRow(row, columns, true);
            back.push_back(std::move(row));
        }
        screen.clear();
        screen.reserve(m_rows);
        for (auto row = back.rbegin(); row != back.rend(); ++row)
            screen.push_back(std::move(*row));
        for (TerminalRow &row : m_queue)
            screen.push_back(std::move(row));
        while (screen.size() < m_rows)
            screen.push_back(reflowBlankRow(columns));
        return int(back.size());
    }

private:
    TerminalScrollback &m_scrollback;
    const TerminalStyleTable *m_styles;
    std::size_t m_rows;
    std::deque<TerminalRow> m_queue;
    int m_pushed = 0;
};

} // namespace

void reflowTerminal(TerminalScrollback &scrollback, std::vector<TerminalRow> &screen, TerminalStyleTable &styles,
    int rows, int columns, TerminalReflowCursor &cursor)
{
    rows = std::max(rows, 1);
    columns = std::clamp(columns, 1, reflowMaxColumns);

    // The screen's content ends at the cursor's row, or at the last row with text when that
    // is lower.
    int end = -1;
    if (!screen.empty()) {
        cursor.row = std::clamp(cursor.row, 0, int(screen.size()) - 1);
        cursor.column = std::max(cursor.column, 0);
        end = cursor.row;
        for (int row = int(screen.size()) - 1; row > end; --row) {
            if (reflowTextLength(screen[std::size_t(row)], styles) > 0) {
                end = row;
                break;
            }
        }
    }

    const bool sameWidth = !screen.empty() && std::all_of(screen.begin(), screen.end(), [&](const TerminalRow &row) {
        return row.cells.size() == std::size_t(columns);
    });
    if (sameWidth) {
        TerminalReflowScreenQueue queue(scrollback, styles, rows);
        for (int row = 0; row <= end; ++row)
            queue.add(std::move(screen[std::size_t(row)]));
        const int row = cursor.row - queue.pushed();
        const int taken = queue.place(screen, styles, columns);
        cursor.row = std::clamp(row + taken, 0, rows - 1);
        cursor.column = std::min(cursor.column, columns - 1);
        return;
    }

    TerminalScrollback fresh(scrollback.capacity());
    const int count = scrollback.size();
    // The scrollback's lines from `first` on are the start of a logical line that goes on
    // onto the screen.
    int first = count;
    if (end >= 0) {
        while (first > 0 && scrollback.isWrapped(first - 1))
            --first;
    }

    // Lines wholly in the scrollback go back into it, as they are when they still fit in
    // one row. Their styles pass through a table of their own, renewed before it fills.
    {
        // Lines whose rows would all drop out of the full scrollback are left out: going
        // back from the newest, once the lines after one take the whole capacity (each at
        // least its cells over the width, one row at the least), it and those before it go.
        int start = 0;
        if (columns > 1) {
            int rowsAfter = 0;
            int cells = 0;
            for (int index = first - 1; index >= 0; --index) {
                cells += scrollback.lineColumns(index);
                if (index > 0 && scrollback.isWrapped(index - 1))
                    continue;
                if (rowsAfter >= fresh.capacity()) {
                    start = index + 1;
                    while (start < first && scrollback.isWrapped(start - 1))
                        ++start;
                    break;
                }
                rowsAfter += std::max(1, (cells + columns - 1) / columns);
                cells = 0;
            }
        }
        TerminalStyleTable scratch;
        TerminalReflowLayout layout(columns);
        TerminalRow source;
        for (int index = start; index < first; ++index) {
            const bool starts = index == 0 || !scrollback.isWrapped(index - 1);
            const bool ends = index == first - 1 || !scrollback.isWrapped(index);
            const int needed = scrollback.lineColumns(index);
            if (starts && ends && needed <= columns) {
                fresh.append(scrollback, index);
                continue;
            }
            if (scratch.size() + std::size_t(needed) + std::size_t(columns) >= TerminalStyleTable::maxStyles) {
                TerminalStyleTable renewed;
                layout.restyle(scratch, renewed);
                scratch = std::move(renewed);
            }
            scrollback.line(index, source, scratch);
            layout.append(source, int(source.cells.size()), -1);
            if (ends)
                layout.endLine();
            for (const TerminalRow &row : layout.done())
                fresh.push(row, scratch);
            layout.recycle();
        }
    }

    // The logical line that reaches the screen from the scrollback, then the screen's lines.
    // Only the rows that may end on the screen take their styles into the screen's table;
    // the scrollback's part passes through a table of its own, as above.
    TerminalStyleTable scrollbackStyles;
    TerminalReflowScreenQueue queue(fresh, scrollbackStyles, rows);
    TerminalReflowLayout layout(columns);
    const auto drain = [&] {
        for (TerminalRow &row : layout.done())
            queue.add(std::move(row));
        layout.recycle();
    };
    TerminalRow source;
    for (int index = first; index < count; ++index) {
        const std::size_t waiting = (std::size_t(rows) + 1) * std::size_t(columns);
        if (scrollbackStyles.size() + std::size_t(scrollback.lineColumns(index)) + waiting
            >= TerminalStyleTable::maxStyles) {
            TerminalStyleTable renewed;
            layout.restyle(scrollbackStyles, renewed);
            queue.restyle(scrollbackStyles, renewed);
            scrollbackStyles = std::move(renewed);
        }
        scrollback.line(index, source, scrollbackStyles);
        layout.append(source, int(source.cells.size()), -1);
        drain();
    }
    layout.restyle(scrollbackStyles, styles);
    queue.restyle(scrollbackStyles, styles);
    queue.useStyles(styles);
    for (int row = 0; row <= end; ++row) {
        const TerminalRow &line = screen[std::size_t(row)];
        layout.append(line, reflowTextLength(line, styles), row == cursor.row ? cursor.column : -1);
        if (!line.wrapped || row == end)
            layout.endLine();
        drain();
    }

    const int row = layout.hasCursor() ? layout.cursorRow() - queue.pushed() : 0;
    const int taken = queue.place(screen, styles, columns);
    scrollback.swap(fresh);
    cursor.row = std::clamp(row + taken, 0, rows - 1);
    cursor.column = std::clamp(layout.hasCursor() ? layout.cursorColumn() : 0, 0, columns - 1);
}

void resizeWithoutReflow(std::vector<TerminalRow> &screen, int rows, int columns, TerminalReflowCursor &cursor)
{
    rows = std::max(rows, 1);
    columns = std::clamp(columns, 1, reflowMaxColumns);
    for (TerminalRow &row : screen)
        reflowFitRow(row, columns, false);
    screen.resize(std::size_t(rows));
    for (TerminalRow &row : screen)
        row.cells.resize(std::size_t(columns));
    cursor.row = std::clamp(cursor.row, 0, rows - 1);
    cursor.column = std::clamp(cursor.column, 0, columns - 1);
}

} // namespace quorvel
