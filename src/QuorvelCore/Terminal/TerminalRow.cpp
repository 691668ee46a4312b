/*
 * Turns full cell styles into the 16-bit indexes that cells store, by probing a hash table of
 * indexes kept beside the list of styles.
 */
#include "QuorvelCore/Terminal/TerminalRow.h"

namespace quorvel {

namespace {

std::size_t terminalRowStyleHash(const TerminalStyle &style)
{
    std::uint64_t h = style.foreground.value;
    h = h * 0x9E3779B97F4A7C15ull ^ style.background.value;
    h = h * 0x9E3779B97F4A7C15ull ^ style.flags;
    h *= 0x9E3779B97F4A7C15ull;
    // Multiplication carries differences upwards, so the high half depends on all the fields.
    return std::size_t(h >> 32);
}

} // namespace

std::uint16_t TerminalStyleTable::intern(const TerminalStyle &style)
{
    // Runs of text mostly repeat the style before.
    if (m_styles[m_last] == style)
        return m_last;
    if (style == TerminalStyle{})
        return m_last = 0;
    // Sizes run 64, 256, 1024 and so on: powers of two, as the mask needs, and over twice the
    // style count, so that probing always meets a free slot. With 25 styles, 66 exceeds 64 and the
    // table grows to 256.
    if (m_slots.size() < m_styles.size() * 2 + 16) {
        m_slots.assign(std::max<std::size_t>(64, m_slots.size() * 4), 0);
        for (std::size_t index = 1; index < m_styles.size(); ++index) {
            std::size_t slot = terminalRowStyleHash(m_styles[index]) & (m_slots.size() - 1);
            while (m_slots[slot] != 0)
                slot = (slot + 1) & (m_slots.size() - 1);
            m_slots[slot] = std::uint16_t(index);
        }
    }
    std::size_t slot = terminalRowStyleHash(style) & (m_slots.size() - 1);
    while (m_slots[slot] != 0) {
        if (m_styles[m_slots[slot]] == style)
            return m_last = m_slots[slot];
        slot = (slot + 1) & (m_slots.size() - 1);
    }
    // A new style falls back to the default here; styles already held were found above.
    if (isFull())
        return m_last = 0;
    m_styles.push_back(style);
    m_slots[slot] = std::uint16_t(m_styles.size() - 1);
    return m_last = m_slots[slot];
}

void TerminalStyleTable::clear()
{
    m_styles.assign(1, TerminalStyle{});
    m_slots.clear();
    m_last = 0;
}

} // namespace quorvel
