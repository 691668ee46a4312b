#pragma once

#include "Quorvel/Style/Style.h"
#include "QuorvelShared/ProjectFile/QuorvelFile.h"
#include "QuorvelShared/Projects/Project.h"


namespace quorvel {

// One project on the Board: its library record, its parsed QUORVEL.md as the last scan left
// it in the insights store, and the colour of its cards. The Board's derivations
// (BoardView::projects, BoardView::cards) are pure and defined beside it, in BoardEntries.cpp.
// Plain value; any thread.
struct BoardEntry {
    Project project;
    QuorvelFile file;
    NamedColor tint = NamedColor::blue;

    friend bool operator==(const BoardEntry &, const BoardEntry &) = default;
};

} // namespace quorvel
