#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace mermaid::layered {

// The identity of an edge: its two ends and an optional name. An absent name differs from an empty one.
struct EdgeId {
    std::string v;
    std::string w;
    std::optional<std::string> name;

    // "v -> w", followed by " [name]" when a name is present.
    std::string description() const;
    EdgeId reversed() const { return EdgeId{w, v, name}; }

    friend bool operator==(const EdgeId &, const EdgeId &) = default;
};

struct EdgeIdHash {
    std::size_t operator()(const EdgeId &id) const noexcept;
};

} // namespace mermaid::layered

template<>
struct std::hash<mermaid::layered::EdgeId> {
    std::size_t operator()(const mermaid::layered::EdgeId &id) const noexcept
    {
        return mermaid::layered::EdgeIdHash{}(id);
    }
};
