#pragma once

#include "QuorvelCore/Terminal/TerminalCell.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorvel {

// One cell as the screen keeps it, in eight bytes: the character (or where its combined
// sequence is kept), its width and its interned style.
struct TerminalPackedCell {
    // Set in `code` when the rest of it indexes the row's store of combined sequences.
    static constexpr std::uint32_t combinedFlag = 0x80000000u;

    // A code point, 0 for an empty cell; or `combinedFlag` | the sequence's offset in
    // TerminalRow::combined.
    std::uint32_t code = 0;
    // An index into the screen's TerminalStyleTable; 0 is the default style.
    std::uint16_t style = 0;
    // 1; 2 for a wide character, whose right half follows as a cell of width 0.
    std::uint8_t width = 1;
    std::uint8_t spare = 0;

    bool isCombined() const { return (code & combinedFlag) != 0; }
    std::uint32_t combinedOffset() const { return code & ~combinedFlag; }
    friend bool operator==(const TerminalPackedCell &, const TerminalPackedCell &) = default;
};

// One row of the screen: its cells, the combined sequences some of them point into (each
// stored as its length, then its code points: the base character and its marks) and
// whether its text goes on in the next row because the cursor wrapped there.
struct TerminalRow {
    std::vector<TerminalPackedCell> cells;
    std::vector<char32_t> combined;
    bool wrapped = false;
};

// The styles in use, each kept once and named by a 16-bit index. Index 0 is the default
// style and is always there. One thread.
class TerminalStyleTable {
public:
    TerminalStyleTable() { m_styles.push_back({}); }

    // The index of `style`, added when new. When the table is full, the owner rebuilds it
    // from the styles its rows still use (isFull() tells when).
    std::uint16_t intern(const TerminalStyle &style);
    const TerminalStyle &at(std::uint16_t index) const { return m_styles[index < m_styles.size() ? index : 0]; }
    std::size_t size() const { return m_styles.size(); }
    bool isFull() const { return m_styles.size() >= maxStyles; }
    void clear();

    static constexpr std::size_t maxStyles = 0xFFFF;

private:
    std::vector<TerminalStyle> m_styles;
    // Open addressing over m_styles' indexes, 0 free (index 0 is found without it).
    std::vector<std::uint16_t> m_slots;
    std::uint16_t m_last = 0;
};

} // namespace quorvel
