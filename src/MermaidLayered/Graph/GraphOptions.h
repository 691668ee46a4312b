#pragma once

namespace mermaid::layered {

// The three creation flags of a graph; a graph never changes them.
struct GraphOptions {
    bool directed = true;
    bool multigraph = false;
    bool compound = false;

    friend bool operator==(const GraphOptions &, const GraphOptions &) = default;
};

} // namespace mermaid::layered
