#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mermaid::layered {

// A hash set of record indices, by open addressing with linear probing: the graph keeps its node
// and edge records in arrays and finds them by name or by ends through this table, without an
// allocation per entry. The caller hands in each key's hash and tells whether a stored index
// matches the key looked for. Each slot keeps 32 bits of its entry's hash beside the index, which
// both place the entry and turn away most other keys without a look at their records (on a large
// graph each such look is a cache miss).
class IndexTable {
public:
    static constexpr int empty = -1;

    // The stored index whose record matches, or empty. matches(index) compares the record's key.
    template<typename Matches>
    int find(std::size_t hash, Matches matches) const
    {
        if (m_slots.empty())
            return empty;
        const uint32_t tag = tagOf(hash);
        for (std::size_t slot = tag & m_mask;; slot = (slot + 1) & m_mask) {
            const Slot &stored = m_slots[slot];
            if (stored.index == empty)
                return empty;
            if (stored.tag == tag && matches(stored.index))
                return stored.index;
        }
    }

    // Stores index, whose key (of this hash) is not stored yet.
    void insert(int index, std::size_t hash)
    {
        if ((m_count + 1) * 4 > m_slots.size() * 3)
            rebuild(2 * (m_count + 1));
        place(Slot{index, tagOf(hash)});
        ++m_count;
    }

    // Replaces the stored index `from` (found by its hash) with `to`, which has the same key.
    void replace(std::size_t hash, int from, int to)
    {
        for (std::size_t slot = tagOf(hash) & m_mask;; slot = (slot + 1) & m_mask) {
            if (m_slots[slot].index == from) {
                m_slots[slot].index = to;
                return;
            }
        }
    }

    // Removes the stored index, moving later entries of its run back so that every lookup still
    // finds them.
    void erase(std::size_t hash, int index)
    {
        std::size_t hole = tagOf(hash) & m_mask;
        while (m_slots[hole].index != index)
            hole = (hole + 1) & m_mask;
        for (std::size_t next = (hole + 1) & m_mask; m_slots[next].index != empty; next = (next + 1) & m_mask) {
            const std::size_t home = m_slots[next].tag & m_mask;
            // The entry may move back to the hole when its home does not lie after the hole on the
            // way to it.
            const bool between = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
            if (!between) {
                m_slots[hole] = m_slots[next];
                hole = next;
            }
        }
        m_slots[hole] = Slot{};
        --m_count;
    }

    // Room for this many entries without growing.
    void reserve(std::size_t count)
    {
        if (count * 4 > m_slots.size() * 3)
            rebuild(count);
    }

    std::size_t size() const { return m_count; }
    void swap(IndexTable &other) noexcept
    {
        m_slots.swap(other.m_slots);
        std::swap(m_mask, other.m_mask);
        std::swap(m_count, other.m_count);
    }

private:
    struct Slot {
        int index = empty;
        uint32_t tag = 0;
    };

    // Both halves of the hash folded into 32 bits (tables stay far below 2^32 slots).
    static uint32_t tagOf(std::size_t hash)
    {
        const auto wide = static_cast<uint64_t>(hash);
        return static_cast<uint32_t>(wide ^ (wide >> 32));
    }

    void place(Slot entry)
    {
        std::size_t slot = entry.tag & m_mask;
        while (m_slots[slot].index != empty)
            slot = (slot + 1) & m_mask;
        m_slots[slot] = entry;
    }
    void rebuild(std::size_t count)
    {
        std::size_t capacity = 16;
        while (count * 4 > capacity * 3)
            capacity *= 2;
        std::vector<Slot> old(capacity);
        old.swap(m_slots);
        m_mask = capacity - 1;
        for (const Slot &stored : old) {
            if (stored.index != empty)
                place(stored);
        }
    }

    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
    std::size_t m_count = 0;
};

} // namespace mermaid::layered
