/*
 * Packs terminal rows into compact single allocations, keeps them in a fixed ring and unpacks them
 * on demand. push() hands a screen row to pack(), which gathers text, style runs and exceptions in
 * reused buffers, and store() puts the finished block into the ring. forEachCell() walks that
 * layout for both line() overloads, so pack(), forEachCell(), lineColumns() and lineBytes() have
 * to agree on it. m_bytes follows each block in and out of the ring, including the ones append()
 * moves between two scrollbacks.
 */
#include "QuorvelCore/Terminal/TerminalScrollback.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace quorvel {

// A stretch of cells in one style, from `column` up to where the next run starts. It holds the
// resolved colours and flags instead of a style index, so a stored line stays readable after the
// screen renumbers its styles.
struct TerminalScrollback::Run {
    std::uint16_t column;
    std::uint16_t flags;
    std::uint32_t foreground;
    std::uint32_t background;
};

// A cell that is not one character of width one. The right half of a wide cell is not
// listed: it follows from the width.
struct TerminalScrollback::Exception {
    std::uint16_t column;
    // 0 for an empty cell, more than 1 for a combined sequence; a plain wide character has 1 here
    // and 2 in `width`.
    std::uint8_t count;
    std::uint8_t width;
};

namespace {

// Layout of one stored line (all little-endian host order, read with memcpy):
//   ScrollbackHeader, then the UTF-8 text, then `runCount` Runs, then `exceptionCount` Exceptions.
struct ScrollbackHeader {
    // The runs start right after this many bytes of text, so they can land on any address; that is
    // why they are copied out with memcpy and not read through a cast pointer.
    std::uint32_t textBytes;
    std::uint16_t columns; // cells stored (trailing empty ones dropped)
    std::uint16_t runCount;
    std::uint16_t exceptionCount;
    // Whether the line goes on in the next: a row's wrapped flag, or for cells whether
    // the last column held a character.
    std::uint8_t joined;
    std::uint8_t padding;
};

// The most code points a cell keeps (its count is one byte).
constexpr std::size_t scrollbackMaxCharacters = 0xFF;

// A null line gives an all-zero header, which reads as no columns and not joined; isWrapped()
// relies on this for a slot whose line was moved out.
ScrollbackHeader scrollbackHeader(const std::uint8_t *data)
{
    ScrollbackHeader header {};
    if (data)
        std::memcpy(&header, data, sizeof header);
    return header;
}

// Writes one to four bytes and returns how many; `out` must have room for them. U+00E9 takes the
// second branch: 0xE9 >> 6 is 3, giving 0xC3, and the low six bits 0x29 give 0xA9.
int scrollbackAppendUtf8(std::uint8_t *out, char32_t c)
{
    if (c < 0x80) {
        out[0] = std::uint8_t(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = std::uint8_t(0xC0 | (c >> 6));
        out[1] = std::uint8_t(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = std::uint8_t(0xE0 | (c >> 12));
        out[1] = std::uint8_t(0x80 | ((c >> 6) & 0x3F));
        out[2] = std::uint8_t(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = std::uint8_t(0xF0 | ((c >> 18) & 0x07));
    out[1] = std::uint8_t(0x80 | ((c >> 12) & 0x3F));
    out[2] = std::uint8_t(0x80 | ((c >> 6) & 0x3F));
    out[3] = std::uint8_t(0x80 | (c & 0x3F));
    return 4;
}

// Reads one code point and moves `in` past all its bytes. It checks neither the bytes nor the end
// of the text, so it fits only text written by scrollbackAppendUtf8().
char32_t scrollbackReadUtf8(const std::uint8_t *&in)
{
    const std::uint8_t first = *in++;
    if (first < 0x80)
        return first;
    // The lead byte tells how many bytes follow, and the mask drops its length bits: 0xC3 has one
    // more byte, 0xC3 & 0x1F is 3, and 3 << 6 | 0x29 gives back 0xE9.
    int extra = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : 1;
    char32_t c = first & (0x3F >> extra);
    while (extra-- > 0)
        c = (c << 6) | (*in++ & 0x3F);
    return c;
}

// A screen row, whose styles are resolved once a run.
struct ScrollbackRowSource {
    const TerminalRow &row;
    const TerminalStyleTable &styles;

    bool isBlank(int column) const { return isBlankTerminalCell(row.cells[std::size_t(column)], styles); }
    int width(int column) const { return row.cells[std::size_t(column)].width; }
    // An upper bound, four bytes for each cell and for each entry of the row's combined store, so
    // that pack() can size its buffer once and write without checks.
    std::size_t textLimit(int columns) const { return (std::size_t(columns) + row.combined.size()) * 4; }
    std::size_t appendText(int column, std::uint8_t *out, std::uint8_t &count) const
    {
        const TerminalPackedCell &cell = row.cells[std::size_t(column)];
        if (!cell.isCombined()) {
            count = cell.code != 0 ? 1 : 0;
            if (cell.code == 0)
                return 0;
            if (cell.code < 0x80) {
                out[0] = std::uint8_t(cell.code);
                return 1;
            }
            return std::size_t(scrollbackAppendUtf8(out, cell.code));
        }
        // A sequence: its length, then its code points.
        const std::size_t offset = cell.combinedOffset();
        // The stored length is cut to the entries that really follow it and to what the one-byte
        // count can hold. The inner min keeps the unsigned subtraction from wrapping when the
        // offset lies at or past the end of the store.
        std::size_t length = offset < row.combined.size() ? std::size_t(row.combined[offset]) : 0;
        length = std::min(
            {length, row.combined.size() - std::min(row.combined.size(), offset + 1), scrollbackMaxCharacters});
        count = std::uint8_t(length);
        std::size_t written = 0;
        for (std::size_t i = 0; i < length; ++i)
            written += std::size_t(scrollbackAppendUtf8(out + written, row.combined[offset + 1 + i]));
        return written;
    }
    // Compares indexes, which needs no look-up; two indexes with equal styles would merely start
    // one more run.
    bool sameStyle(int a, int b) const { return row.cells[std::size_t(a)].style == row.cells[std::size_t(b)].style; }
    const TerminalStyle &style(int column) const { return styles.at(row.cells[std::size_t(column)].style); }
    // Copies the ASCII characters of width one from `column` on that have the style of
    // the cell at `previous`, up to `end`; returns how many.
    int copyPlain(int previous, int column, int end, std::uint8_t *out) const
    {
        const TerminalPackedCell *cells = row.cells.data();
        const std::uint16_t style = cells[previous].style;
        int copied = 0;
        for (; column + copied < end; ++copied) {
            const TerminalPackedCell &cell = cells[column + copied];
            // Subtracting 1 in unsigned arithmetic tests both ends at once: code 0 wraps to a huge
            // value and fails like 0x80 and above, so 0x01 to 0x7F pass.
            if (cell.code - 1u >= 0x7Fu || cell.width != 1 || cell.style != style)
                break;
            out[copied] = std::uint8_t(cell.code);
        }
        return copied;
    }
};

} // namespace

// The right half of a wide character has no code either, but its width of 0 makes it count as not
// blank; otherwise trimming a row's end would cut the character in two. A reversed empty cell
// shows the foreground colour, so it is kept too.
bool isBlankTerminalCell(const TerminalPackedCell &cell, const TerminalStyleTable &styles)
{
    if (cell.code != 0 || cell.width == 0)
        return false;
    if (cell.style == 0)
        return true;
    const TerminalStyle &style = styles.at(cell.style);
    return style.background.isDefault() && (style.flags & TerminalStyle::reverse) == 0;
}

// At least one slot, so the ring's modulo never divides by zero. The slots are allocated here once
// and start out null.
TerminalScrollback::TerminalScrollback(int capacity)
    : m_capacity(std::max(capacity, 1))
    , m_lines(std::size_t(m_capacity))
{
}

// Defined here because Run and Exception are incomplete in the header, and destroying their
// vectors needs the complete types.
TerminalScrollback::~TerminalScrollback() = default;

template<typename Source> void TerminalScrollback::pack(const Source &source, int columns, bool wrapped)
{
    // Columns are stored in 16 bits, in the header as well as in runs and exceptions.
    columns = std::clamp(columns, 0, 0xFFFF);
    int stored = columns;
    while (stored > 0 && source.isBlank(stored - 1))
        --stored;

    // One pass packs the text, the style runs and the odd cells into the reused buffers.
    const std::size_t textLimit = source.textLimit(stored);
    // The buffer only grows, and the pointer into it is taken after the resize, which may move it.
    if (m_text.size() < textLimit)
        m_text.resize(textLimit);
    std::uint8_t *text = m_text.data();
    m_runs.clear();
    m_exceptions.clear();
    std::size_t written = 0;
    // The last cell packed that was not a right half; -1 until the first one, which therefore
    // always starts a run.
    int previous = -1;
    for (int column = 0; column < stored; ++column) {
        if (previous >= 0) {
            // The fast path for plain text: these cells need neither a run nor an exception,
            // because they continue the style of `previous` and are one ASCII character of width
            // one.
            const int plain = source.copyPlain(previous, column, stored, text + written);
            if (plain > 0) {
                written += std::size_t(plain);
                // One less than was copied, as the loop's own increment adds the last one.
                column += plain - 1;
                previous = column;
                continue;
            }
        }
        const int width = source.width(column);
        if (width == 0)
            continue;
        std::uint8_t count = 0;
        written += source.appendText(column, text + written, count);
        // For "ab" and a wide CJK character in one style, only the cell at column 2 is listed. The
        // block is then 12 bytes of header, 5 of text, one run of 12 and one exception of 4, 33 in
        // all.
        if (count != 1 || width != 1)
            m_exceptions.push_back({std::uint16_t(column), count, std::uint8_t(width)});
        if (previous < 0 || !source.sameStyle(previous, column)) {
            const TerminalStyle &style = source.style(column);
            m_runs.push_back({std::uint16_t(column), style.flags, style.foreground.value, style.background.value});
        }
        previous = column;
    }
    const std::size_t size
        = sizeof(ScrollbackHeader) + written + m_runs.size() * sizeof(Run) + m_exceptions.size() * sizeof(Exception);
    Line line(new std::uint8_t[size]);
    ScrollbackHeader header {};
    header.columns = std::uint16_t(stored);
    header.textBytes = std::uint32_t(written);
    header.runCount = std::uint16_t(m_runs.size());
    header.exceptionCount = std::uint16_t(m_exceptions.size());
    header.joined = wrapped ? 1 : 0;
    std::uint8_t *out = line.get();
    std::memcpy(out, &header, sizeof header);
    if (written > 0)
        std::memcpy(out + sizeof header, text, written);
    if (!m_runs.empty())
        std::memcpy(out + sizeof header + written, m_runs.data(), m_runs.size() * sizeof(Run));
    if (!m_exceptions.empty())
        std::memcpy(out + sizeof header + written + m_runs.size() * sizeof(Run), m_exceptions.data(),
            m_exceptions.size() * sizeof(Exception));
    store(std::move(line), size);
}

void TerminalScrollback::store(Line line, std::size_t size)
{
    // A full ring overwrites its oldest slot and moves the start on: with capacity 3 and start 1,
    // slot 1 takes the new line and slot 2 becomes the oldest. The old line's bytes are subtracted
    // first, as its size is read from the block about to be freed.
    if (m_count == m_capacity) {
        Line &oldest = m_lines[std::size_t(m_start)];
        m_bytes -= lineBytes(oldest);
        oldest = std::move(line);
        m_start = (m_start + 1) % m_capacity;
    } else {
        m_lines[std::size_t((m_start + m_count) % m_capacity)] = std::move(line);
        ++m_count;
    }
    m_bytes += size;
}

void TerminalScrollback::push(const TerminalRow &row, const TerminalStyleTable &styles)
{
    pack(ScrollbackRowSource {row, styles}, int(std::min<std::size_t>(row.cells.size(), 0xFFFF)), row.wrapped);
}

// Walks a stored line: style(TerminalStyle) where a run of a style starts, then for each
// cell but right halves cell(column, count, width, text, textEnd), which reads the cell's
// `count` characters from `text` on.
template<typename StyleVisitor, typename CellVisitor>
void TerminalScrollback::forEachCell(const std::uint8_t *data, StyleVisitor style, CellVisitor cell)
{
    // `data` must not be null, which both callers check. `text` goes to the cell visitor by
    // reference, and the visitor has to advance it by exactly the cell's characters, or each later
    // cell reads the wrong ones.
    const ScrollbackHeader header = scrollbackHeader(data);
    const std::uint8_t *text = data + sizeof header;
    const std::uint8_t *runs = text + header.textBytes;
    const std::uint8_t *exceptions = runs + header.runCount * sizeof(Run);
    const std::uint8_t *textEnd = runs;
    int nextRun = 0;
    int nextException = 0;
    Run run {};
    Exception exception {};
    if (header.runCount > 0)
        std::memcpy(&run, runs, sizeof run);
    if (header.exceptionCount > 0)
        std::memcpy(&exception, exceptions, sizeof exception);
    for (int column = 0; column < header.columns; ++column) {
        // Runs and exceptions are matched in column order, one at a time. pack() never lists a
        // right half, so the column skipped after a wide cell cannot hold an entry that would
        // block the ones behind it.
        if (nextRun < header.runCount && run.column == column) {
            TerminalStyle resolved;
            resolved.flags = run.flags;
            resolved.foreground.value = run.foreground;
            resolved.background.value = run.background;
            style(resolved);
            if (++nextRun < header.runCount)
                std::memcpy(&run, runs + std::size_t(nextRun) * sizeof(Run), sizeof run);
        }
        int count = 1;
        int width = 1;
        if (nextException < header.exceptionCount && exception.column == column) {
            count = exception.count;
            width = exception.width;
            if (++nextException < header.exceptionCount)
                std::memcpy(&exception, exceptions + std::size_t(nextException) * sizeof(Exception), sizeof exception);
        }
        cell(column, count, width, text, textEnd);
        if (width == 2)
            ++column;
    }
}

void TerminalScrollback::line(int index, std::vector<TerminalCell> &cells) const
{
    cells.clear();
    if (index < 0 || index >= m_count || !at(index))
        return;
    cells.resize(scrollbackHeader(at(index).get()).columns);
    TerminalStyle current;
    forEachCell(
        at(index).get(), [&](const TerminalStyle &style) { current = style; },
        [&](int column, int count, int width, const std::uint8_t *&text, const std::uint8_t *textEnd) {
            TerminalCell &cell = cells[std::size_t(column)];
            cell.style = current;
            cell.count = 0;
            // Characters beyond what a TerminalCell holds are still read, so that `text` ends at
            // the next cell's first byte.
            for (int i = 0; i < count && text < textEnd; ++i) {
                const char32_t c = scrollbackReadUtf8(text);
                if (i < TerminalCell::maxCharacters)
                    cell.characters[cell.count++] = c;
            }
            cell.width = std::uint8_t(width);
            if (width == 2 && std::size_t(column) + 1 < cells.size()) {
                TerminalCell &half = cells[std::size_t(column) + 1];
                half.count = 0;
                half.width = 0;
                half.style = current;
            }
        });
}

void TerminalScrollback::line(int index, TerminalRow &row, TerminalStyleTable &styles) const
{
    row.cells.clear();
    row.combined.clear();
    row.wrapped = false;
    if (index < 0 || index >= m_count || !at(index))
        return;
    const ScrollbackHeader header = scrollbackHeader(at(index).get());
    row.wrapped = header.joined != 0;
    row.cells.reserve(std::size_t(header.columns) + 1);
    std::uint16_t current = 0;
    forEachCell(
        at(index).get(), [&](const TerminalStyle &style) { current = styles.intern(style); },
        [&](int, int count, int width, const std::uint8_t *&text, const std::uint8_t *textEnd) {
            std::uint32_t code = 0;
            if (count == 1 && text < textEnd) {
                code = scrollbackReadUtf8(text);
            } else if (count > 1) {
                // The cell's code holds the offset of a length entry, followed by the code points:
                // an "e" with U+0301 in an empty store becomes 2, 'e', U+0301 at offset 0. The
                // length is filled in last, when the number actually read is known.
                code = TerminalPackedCell::combinedFlag | std::uint32_t(row.combined.size());
                row.combined.push_back(0);
                const std::size_t lengthAt = row.combined.size() - 1;
                for (int i = 0; i < count && text < textEnd; ++i)
                    row.combined.push_back(scrollbackReadUtf8(text));
                row.combined[lengthAt] = char32_t(row.combined.size() - lengthAt - 1);
            }
            row.cells.push_back({code, current, std::uint8_t(width), 0});
            // A wide character always comes with its right half.
            if (width == 2)
                row.cells.push_back({0, current, 0, 0});
        });
}

int TerminalScrollback::lineColumns(int index) const
{
    if (index < 0 || index >= m_count || !at(index))
        return 0;
    const std::uint8_t *data = at(index).get();
    const ScrollbackHeader header = scrollbackHeader(data);
    if (header.exceptionCount == 0)
        return header.columns;
    // A wide character in the last stored column still takes its right half's column.
    Exception last {};
    std::memcpy(&last,
        data + sizeof header + header.textBytes + header.runCount * sizeof(Run)
            + (header.exceptionCount - 1) * sizeof(Exception),
        sizeof last);
    return std::max<int>(header.columns, last.column + last.width);
}

bool TerminalScrollback::isWrapped(int index) const
{
    if (index < 0 || index >= m_count)
        return false;
    return scrollbackHeader(at(index).get()).joined != 0;
}

bool TerminalScrollback::pop(TerminalRow &row, TerminalStyleTable &styles)
{
    if (m_count == 0)
        return false;
    // A line that append() moved out comes back as an empty row, still with true, since it counts
    // as a line until it is dropped.
    line(m_count - 1, row, styles);
    dropNewest();
    return true;
}

void TerminalScrollback::dropNewest()
{
    Line &newest = m_lines[std::size_t((m_start + m_count - 1) % m_capacity)];
    m_bytes -= lineBytes(newest);
    newest.reset();
    --m_count;
}

std::size_t TerminalScrollback::lineBytes(const Line &line)
{
    if (!line)
        return 0;
    const ScrollbackHeader header = scrollbackHeader(line.get());
    return sizeof(ScrollbackHeader) + header.textBytes + header.runCount * sizeof(Run)
        + header.exceptionCount * sizeof(Exception);
}

void TerminalScrollback::append(TerminalScrollback &from, int index)
{
    if (index < 0 || index >= from.m_count)
        return;
    // Taken by reference, since the move below must leave null in the slot of `from`; its count
    // stays, so the indexes of its other lines do not shift.
    Line &line = from.m_lines[std::size_t((from.m_start + index) % from.m_capacity)];
    if (!line) {
        // A line moved out before stays an empty line.
        const TerminalRow empty;
        push(empty, TerminalStyleTable {});
        return;
    }
    // Read before the move, when the header is still reachable. The block itself changes owner
    // without being packed again.
    const std::size_t size = lineBytes(line);
    from.m_bytes -= size;
    store(std::move(line), size);
}

void TerminalScrollback::swap(TerminalScrollback &other) noexcept
{
    // The packing buffers are left out, as they carry nothing from one push to the next.
    std::swap(m_capacity, other.m_capacity);
    std::swap(m_start, other.m_start);
    std::swap(m_count, other.m_count);
    std::swap(m_bytes, other.m_bytes);
    m_lines.swap(other.m_lines);
}

void TerminalScrollback::clear()
{
    // Frees the lines but keeps the slots, so the capacity stays as it was.
    for (Line &line : m_lines)
        line.reset();
    m_start = 0;
    m_count = 0;
    m_bytes = 0;
}

} // namespace quorvel
