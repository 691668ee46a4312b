/*
 * Turns an edge's identity into readable text and into a hash over the same three fields.
 */
#include "MermaidLayered/Graph/EdgeId.h"

#include <functional>

namespace mermaid::layered {

std::string EdgeId::description() const
{
    std::string text = v + " -> " + w;
    if (name)
        text += " [" + *name + "]";
    return text;
}

std::size_t EdgeIdHash::operator()(const EdgeId &id) const noexcept
{
    const std::hash<std::string> hashString;
    std::size_t seed = hashString(id.v);
    const auto combine = [&seed](std::size_t value) {
        seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    };
    combine(hashString(id.w));
    // Mixes in the name's presence separately, because an absent name and an empty one are unequal
    // identities.
    combine(id.name ? 1 : 0);
    if (id.name)
        combine(hashString(*id.name));
    return seed;
}

} // namespace mermaid::layered
