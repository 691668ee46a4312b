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
// wrapped join into their logical lines again (a line may start in the scrollback and end
// on the screen), which wrap anew at `columns`: hard line ends stay, trailing empty cells
// are not text, a wide character that no longer fits moves whole to the next row (the row
// it leaves ends in an empty cell), combined sequences move with their cell, and the cursor
// stays on its character, or at its offset past the end of its line's text. In a single
// column a wide character stands alone in its row, its right half past the row's end.
// Rows below the cursor that hold nothing are dropped.
// Then the screen gets the last `rows` rows up to the cursor's (or the last row with text,
// when lower); rows above them go into the scrollback (its oldest drop out when it is
// full; a cursor whose row went with them stays in its column on the top row); when there
// are fewer, the screen takes rows back from the scrollback's end until it is full or the
// scrollback empty, and is padded below. With the width unchanged only this step runs.
// `screen` holds the screen's rows top to bottom, each `columns` cells wide afterwards,
// with their styles in `styles` (styles coming back from the scrollback are interned there).
void reflowTerminal(TerminalScrollback &scrollback, std::vector<TerminalRow> &screen, TerminalStyleTable &styles,
    int rows, int columns, TerminalReflowCursor &cursor);

// Cuts or pads each row to `columns` and the screen to `rows` rows at its bottom, keeping
// its top rows, as the alternate screen resizes: a wide character the cut would split
// becomes an empty cell, and the cursor is clamped to the screen.
void resizeWithoutReflow(std::vector<TerminalRow> &screen, int rows, int columns, TerminalReflowCursor &cursor);

} // namespace quorvel
