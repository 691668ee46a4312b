#pragma once

#include "QuorvelCore/Terminal/TerminalCell.h"
#include "QuorvelCore/Terminal/TerminalRow.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace quorvel {

// Whether `cell` shows nothing: no character and no background of its own. Such cells at a
// row's end are not text: the scrollback does not keep them, and reflow drops them.
bool isBlankTerminalCell(const TerminalPackedCell &cell, const TerminalStyleTable &styles);

// The lines that scrolled off the top of a terminal, newest last, at most `capacity` of
// them (the oldest go first). Each line is kept compact in one allocation: its text as
// UTF-8 and its style as runs, with a short list of the cells that are not one character
// of width one (wide, combining or empty cells), so a line of 120 columns takes a few
// hundred bytes instead of the screen's eight bytes a cell. A line keeps its cells
// without the trailing empty ones, whatever the width it was pushed at, and whether it
// wrapped into the next; reflowTerminal() rewraps them. One thread.
class TerminalScrollback {
public:
    explicit TerminalScrollback(int capacity = 10000);
    ~TerminalScrollback();
    TerminalScrollback(const TerminalScrollback &) = delete;
    TerminalScrollback &operator=(const TerminalScrollback &) = delete;

    int capacity() const { return m_capacity; }
    int size() const { return m_count; }

    // Appends a screen row (trailing empty cells are not stored) with its styles resolved,
    // keeping whether it wrapped into the next.
    void push(const TerminalRow &row, const TerminalStyleTable &styles);
    // Whether line `index` (0 is the oldest) wrapped into the next one.
    bool isWrapped(int index) const;
    // Takes the newest line back as a row of its stored cells (a wide character always with
    // its right half), its styles interned into `styles`. False when there is none.
    bool pop(TerminalRow &row, TerminalStyleTable &styles);
    // Line `index` (0 is the oldest) as cells, without trailing empty cells.
    void line(int index, std::vector<TerminalCell> &cells) const;
    // Line `index` as a row, as pop() gives it, leaving it in place.
    void line(int index, TerminalRow &row, TerminalStyleTable &styles) const;
    // The columns line `index` takes: its cells without the trailing empty ones.
    int lineColumns(int index) const;
    // Moves line `index` of `from` to the end of this one as it is stored; it stays in
    // `from` as an empty line.
    void append(TerminalScrollback &from, int index);
    void swap(TerminalScrollback &other) noexcept;
    void clear();
    // Bytes held by the lines (their allocations, not the ring's slots).
    std::size_t memoryUsage() const { return m_bytes; }

private:
    struct Run;
    struct Exception;
    using Line = std::unique_ptr<std::uint8_t[]>;
    const Line &at(int index) const { return m_lines[std::size_t((m_start + index) % m_capacity)]; }
    template<typename Source> void pack(const Source &source, int columns, bool wrapped);
    void store(Line line, std::size_t size);
    void dropNewest();
    template<typename StyleVisitor, typename CellVisitor>
    static void forEachCell(const std::uint8_t *data, StyleVisitor style, CellVisitor cell);
    static std::size_t lineBytes(const Line &line);

    int m_capacity;
    int m_start = 0;
    int m_count = 0;
    std::size_t m_bytes = 0;
    std::vector<Line> m_lines;
    // Reused while a line is packed, so that a push allocates only the line itself.
    std::vector<std::uint8_t> m_text;
    std::vector<Run> m_runs;
    std::vector<Exception> m_exceptions;
};

} // namespace quorvel
