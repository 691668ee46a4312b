#pragma once

#include "MermaidLayered/Graph/EdgeId.h"

namespace mermaid::layered {

// An edge as the graph's queries hand it out: the same three fields as its identity.
struct Edge {
    std::string v;
    std::string w;
    std::optional<std::string> name;

    Edge() = default;
    Edge(std::string v, std::string w, std::optional<std::string> name = std::nullopt)
        : v(std::move(v))
        , w(std::move(w))
        , name(std::move(name))
    {
    }
    explicit Edge(const EdgeId &id)
        : v(id.v)
        , w(id.w)
        , name(id.name)
    {
    }

    EdgeId id() const { return EdgeId{v, w, name}; }
    std::string description() const { return id().description(); }

    friend bool operator==(const Edge &, const Edge &) = default;
};

} // namespace mermaid::layered

template<>
struct std::hash<mermaid::layered::Edge> {
    std::size_t operator()(const mermaid::layered::Edge &edge) const noexcept
    {
        return mermaid::layered::EdgeIdHash{}(edge.id());
    }
};
