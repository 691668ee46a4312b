#include "QuorvelCore/Terminal/TerminalReflow.h"

#include "QuorvelCore/Terminal/TerminalScrollback.h"

#include <algorithm>

namespace quorvel {

void reflowTerminal(TerminalScrollback &, std::vector<TerminalRow> &screen, TerminalStyleTable &, int rows, int columns,
                    TerminalReflowCursor &cursor)
{
    resizeWithoutReflow(screen, rows, columns, cursor);
}

void resizeWithoutReflow(std::vector<TerminalRow> &screen, int rows, int columns, TerminalReflowCursor &cursor)
{
    for (TerminalRow &row : screen) {
        row.cells.resize(std::size_t(columns));
        if (columns > 0 && row.cells.back().width == 2)
            row.cells.back() = TerminalPackedCell{0, row.cells.back().style, 1, 0};
    }
    screen.resize(std::size_t(rows));
    for (TerminalRow &row : screen)
        row.cells.resize(std::size_t(columns));
    cursor.row = std::clamp(cursor.row, 0, rows - 1);
    cursor.column = std::clamp(cursor.column, 0, columns - 1);
}

} // namespace quorvel
