#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mermaid::layered {

// A hash set of record indices, by open addressing with linear probing: the graph keeps its node
// and edge records in arrays and finds them by name or by ends through this table, without an
// allocation per entry. The table stores only indices; the caller hands in each index's hash (of
// the key kept in the record) and tells whether a stored index matches the key looked for.
class IndexTable {
public:
    static constexpr int empty = -1;

    // The stored index whose record matches, or empty. matches(index) compares the record's key.
    template<typename Matches>
    int find(std::size_t hash, Matches matches) const
    {
        if (m_slots.empty())
            return empty;
        for (std::size_t slot = hash & m_mask;; slot = (slot + 1) & m_mask) {
            const int stored = m_slots[slot];
            if (stored == empty)
                return empty;
            if (matches(stored))
                return stored;
        }
    }

    // Stores index (whose key is not stored yet). hashOf(index) gives any stored index's hash, for
    // growing the table.
    template<typename HashOf>
    void insert(int index, HashOf hashOf)
    {
        if ((m_count + 1) * 4 > m_slots.size() * 3)
            grow(hashOf);
        place(index, hashOf(index));
        ++m_count;
    }

    // Replaces the stored index `from` (found by its hash) with `to`, which has the same key.
    void replace(std::size_t hash, int from, int to)
    {
        for (std::size_t slot = hash & m_mask;; slot = (slot + 1) & m_mask) {
            if (m_slots[slot] == from) {
                m_slots[slot] = to;
                return;
            }
        }
    }

    // Removes the stored index, moving later entries of its run back so that every lookup still
    // finds them.
    template<typename HashOf>
    void erase(std::size_t hash, int index, HashOf hashOf)
    {
        std::size_t hole = hash & m_mask;
        while (m_slots[hole] != index)
            hole = (hole + 1) & m_mask;
        for (std::size_t next = (hole + 1) & m_mask; m_slots[next] != empty; next = (next + 1) & m_mask) {
            const std::size_t home = hashOf(m_slots[next]) & m_mask;
            // The entry may move back to the hole when its home does not lie after the hole on the
            // way to it.
            const bool between = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
            if (!between) {
                m_slots[hole] = m_slots[next];
                hole = next;
            }
        }
        m_slots[hole] = empty;
        --m_count;
    }

    // Room for this many entries without growing.
    template<typename HashOf>
    void reserve(std::size_t count, HashOf hashOf)
    {
        if (count * 4 > m_slots.size() * 3)
            rebuild(count, hashOf);
    }

    std::size_t size() const { return m_count; }
    void swap(IndexTable &other) noexcept
    {
        m_slots.swap(other.m_slots);
        std::swap(m_mask, other.m_mask);
        std::swap(m_count, other.m_count);
    }

private:
    void place(int index, std::size_t hash)
    {
        std::size_t slot = hash & m_mask;
        while (m_slots[slot] != empty)
            slot = (slot + 1) & m_mask;
        m_slots[slot] = index;
    }
    template<typename HashOf>
    void grow(HashOf hashOf)
    {
        rebuild(2 * (m_count + 1), hashOf);
    }
    template<typename HashOf>
    void rebuild(std::size_t count, HashOf hashOf)
    {
        std::size_t capacity = 16;
        while (count * 4 > capacity * 3)
            capacity *= 2;
        std::vector<int> old(capacity, empty);
        old.swap(m_slots);
        m_mask = capacity - 1;
        for (const int stored : old) {
            if (stored != empty)
                place(stored, hashOf(stored));
        }
    }

    std::vector<int> m_slots;
    std::size_t m_mask = 0;
    std::size_t m_count = 0;
};

} // namespace mermaid::layered
