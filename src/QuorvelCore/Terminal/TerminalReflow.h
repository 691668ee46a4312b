#pragma once

#include "QuorvelCore/Terminal/TerminalRow.h"

#include <vector>

namespace quorvel {

class TerminalScrollback;

// Where the cursor is on the screen, before and after a resize.
struct TerminalReflowCursor {
    int row = 0;
    int column = 0;
};

// Resizes the primary screen together with its scrollback. On a change of width, rows that
// wrapped join into their logical lines again, which wrap anew at `columns`: hard line ends
// stay, a wide character that no longer fits moves whole to the next row, combined
// sequences move with their cell, and the cursor stays on its character. Then the screen
// gets the last `rows` rows up to the cursor's (or the last row with text, when lower);
// rows above them go into the scrollback (its oldest drop out when it is full), and a
// taller screen takes rows back from the scrollback's end. `screen` holds the screen's rows
// top to bottom, each `columns` cells wide afterwards, with their styles in `styles`.
void reflowTerminal(TerminalScrollback &scrollback, std::vector<TerminalRow> &screen, TerminalStyleTable &styles,
                    int rows, int columns, TerminalReflowCursor &cursor);

// Cuts or pads each row to `columns` and the screen to `rows` rows at its bottom, as the
// alternate screen resizes (a wide character the cut would split goes whole).
void resizeWithoutReflow(std::vector<TerminalRow> &screen, int rows, int columns, TerminalReflowCursor &cursor);

} // namespace quorvel
