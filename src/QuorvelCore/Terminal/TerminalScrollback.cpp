#include "QuorvelCore/Terminal/TerminalScrollback.h"

#include <algorithm>
#include <cstring>

namespace quorvel {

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
    std::uint8_t count;
    std::uint8_t width;
};

namespace {

// Layout of one stored line (all little-endian host order, read with memcpy):
//   Header, then the UTF-8 text, then `runCount` Runs, then `exceptionCount` Exceptions.
struct Header {
    std::uint32_t textBytes;
    std::uint16_t columns;        // cells stored (trailing empty ones dropped)
    std::uint16_t runCount;
    std::uint16_t exceptionCount;
    std::uint8_t filledToEnd;
    std::uint8_t padding;
};

int appendUtf8(std::uint8_t *out, char32_t c)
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

char32_t readUtf8(const std::uint8_t *&in)
{
    const std::uint8_t first = *in++;
    if (first < 0x80)
        return first;
    int extra = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : 1;
    char32_t c = first & (0x3F >> extra);
    while (extra-- > 0)
        c = (c << 6) | (*in++ & 0x3F);
    return c;
}

bool isEmptyDefault(const TerminalCell &cell)
{
    return cell.count == 0 && cell.width != 0 && cell.style.background.isDefault()
           && (cell.style.flags & TerminalStyle::reverse) == 0;
}

} // namespace

TerminalScrollback::TerminalScrollback(int capacity) : m_capacity(std::max(capacity, 1)), m_lines(std::size_t(m_capacity)) {}

TerminalScrollback::~TerminalScrollback() = default;

void TerminalScrollback::push(const TerminalCell *cells, int columns)
{
    columns = std::clamp(columns, 0, 0xFFFF);
    int stored = columns;
    while (stored > 0 && isEmptyDefault(cells[stored - 1]))
        --stored;
    // A wide character's right half stays with it.
    if (stored > 0 && stored < columns && cells[stored - 1].width == 2)
        ++stored;

    // One pass packs the text, the style runs and the odd cells into the reused buffers.
    const std::size_t textLimit = std::size_t(stored) * TerminalCell::maxCharacters * 4;
    if (m_text.size() < textLimit)
        m_text.resize(textLimit);
    std::uint8_t *text = m_text.data();
    m_runs.clear();
    m_exceptions.clear();
    std::size_t written = 0;
    const TerminalStyle *previous = nullptr;
    for (int column = 0; column < stored; ++column) {
        const TerminalCell &cell = cells[column];
        if (cell.width == 0)
            continue;
        if (cell.count == 1 && cell.characters[0] < 0x80)
            text[written++] = std::uint8_t(cell.characters[0]);
        else {
            for (int i = 0; i < cell.count; ++i)
                written += std::size_t(appendUtf8(text + written, cell.characters[i]));
        }
        if (cell.count != 1 || cell.width != 1)
            m_exceptions.push_back({std::uint16_t(column), cell.count, cell.width});
        if (!previous || !(*previous == cell.style))
            m_runs.push_back({std::uint16_t(column), cell.style.flags, cell.style.foreground.value,
                              cell.style.background.value});
        previous = &cell.style;
    }
    const std::size_t size = sizeof(Header) + written + m_runs.size() * sizeof(Run)
                             + m_exceptions.size() * sizeof(Exception);
    Line line(new std::uint8_t[size]);
    Header header {};
    header.columns = std::uint16_t(stored);
    header.textBytes = std::uint32_t(written);
    header.runCount = std::uint16_t(m_runs.size());
    header.exceptionCount = std::uint16_t(m_exceptions.size());
    header.filledToEnd = columns > 0 && !isEmptyDefault(cells[columns - 1]) && cells[columns - 1].count > 0 ? 1 : 0;
    if (columns > 1 && cells[columns - 1].width == 0)
        header.filledToEnd = 1;
    std::uint8_t *out = line.get();
    std::memcpy(out, &header, sizeof header);
    if (written > 0)
        std::memcpy(out + sizeof header, text, written);
    if (!m_runs.empty())
        std::memcpy(out + sizeof header + written, m_runs.data(), m_runs.size() * sizeof(Run));
    if (!m_exceptions.empty())
        std::memcpy(out + sizeof header + written + m_runs.size() * sizeof(Run), m_exceptions.data(),
                    m_exceptions.size() * sizeof(Exception));

    if (m_count == m_capacity) {
        Line &oldest = m_lines[std::size_t(m_start)];
        Header old {};
        std::memcpy(&old, oldest.get(), sizeof old);
        m_bytes -= sizeof(Header) + old.textBytes + old.runCount * sizeof(Run) + old.exceptionCount * sizeof(Exception);
        oldest = std::move(line);
        m_start = (m_start + 1) % m_capacity;
    } else {
        m_lines[std::size_t((m_start + m_count) % m_capacity)] = std::move(line);
        ++m_count;
    }
    m_bytes += size;
}

void TerminalScrollback::line(int index, std::vector<TerminalCell> &cells) const
{
    cells.clear();
    if (index < 0 || index >= m_count)
        return;
    const std::uint8_t *data = at(index).get();
    Header header {};
    std::memcpy(&header, data, sizeof header);
    const std::uint8_t *text = data + sizeof header;
    const std::uint8_t *runs = text + header.textBytes;
    const std::uint8_t *exceptions = runs + header.runCount * sizeof(Run);
    const std::uint8_t *textEnd = runs;
    cells.resize(header.columns);
    int nextRun = 0;
    int nextException = 0;
    Run run {};
    Exception exception {};
    if (header.exceptionCount > 0)
        std::memcpy(&exception, exceptions, sizeof exception);
    TerminalStyle style;
    for (int column = 0; column < header.columns; ++column) {
        TerminalCell &cell = cells[std::size_t(column)];
        if (nextRun < header.runCount) {
            std::memcpy(&run, runs + std::size_t(nextRun) * sizeof(Run), sizeof run);
            if (run.column == column) {
                style.flags = run.flags;
                style.foreground.value = run.foreground;
                style.background.value = run.background;
                ++nextRun;
            }
        }
        cell.style = style;
        int count = 1;
        int width = 1;
        if (nextException < header.exceptionCount && exception.column == column) {
            count = exception.count;
            width = exception.width;
            if (++nextException < header.exceptionCount)
                std::memcpy(&exception, exceptions + std::size_t(nextException) * sizeof(Exception), sizeof exception);
        }
        cell.count = 0;
        for (int i = 0; i < count && text < textEnd; ++i) {
            const char32_t c = readUtf8(text);
            if (i < TerminalCell::maxCharacters)
                cell.characters[cell.count++] = c;
        }
        cell.width = std::uint8_t(width);
        if (width == 2 && column + 1 < header.columns) {
            TerminalCell &half = cells[std::size_t(++column)];
            half.count = 0;
            half.width = 0;
            half.style = style;
        }
    }
}

bool TerminalScrollback::isFilledToEnd(int index) const
{
    if (index < 0 || index >= m_count)
        return false;
    Header header {};
    std::memcpy(&header, at(index).get(), sizeof header);
    return header.filledToEnd != 0;
}

bool TerminalScrollback::pop(TerminalCell *cells, int columns)
{
    if (m_count == 0)
        return false;
    std::vector<TerminalCell> stored;
    line(m_count - 1, stored);
    for (int column = 0; column < columns; ++column)
        cells[column] = column < int(stored.size()) ? stored[std::size_t(column)] : TerminalCell{};
    for (int column = 0; column < columns; ++column) {
        if (cells[column].width == 0 && column > 0)
            cells[column].style = cells[column - 1].style;
    }
    // A wide character cut by a narrower screen becomes an empty cell.
    if (columns > 0 && cells[columns - 1].width == 2)
        cells[columns - 1] = TerminalCell{};
    Line &newest = m_lines[std::size_t((m_start + m_count - 1) % m_capacity)];
    Header header {};
    std::memcpy(&header, newest.get(), sizeof header);
    m_bytes -= sizeof(Header) + header.textBytes + header.runCount * sizeof(Run) + header.exceptionCount * sizeof(Exception);
    newest.reset();
    --m_count;
    return true;
}

void TerminalScrollback::clear()
{
    for (Line &line : m_lines)
        line.reset();
    m_start = 0;
    m_count = 0;
    m_bytes = 0;
}

void TerminalScrollback::push(const TerminalRow &row, const TerminalStyleTable &styles)
{
    std::vector<TerminalCell> cells(row.cells.size());
    for (std::size_t column = 0; column < row.cells.size(); ++column) {
        const TerminalPackedCell &packed = row.cells[column];
        TerminalCell &cell = cells[column];
        cell.width = packed.width;
        cell.style = styles.at(packed.style);
        if (packed.isCombined()) {
            const std::size_t offset = packed.combinedOffset();
            const std::size_t length = offset < row.combined.size() ? std::size_t(row.combined[offset]) : 0;
            for (std::size_t i = 0; i < length && i < std::size_t(TerminalCell::maxCharacters); ++i)
                cell.characters[cell.count++] = row.combined[offset + 1 + i];
        } else if (packed.code != 0) {
            cell.characters[0] = packed.code;
            cell.count = 1;
        }
    }
    push(cells.data(), int(cells.size()));
}

bool TerminalScrollback::isWrapped(int index) const
{
    return isFilledToEnd(index);
}

} // namespace quorvel
