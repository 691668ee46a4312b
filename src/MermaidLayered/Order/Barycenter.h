#pragma once

#include "MermaidLayered/Layout/LayoutLabels.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mermaid::layered::Barycenter {

// One movable node of a sort: the weighted mean order of its neighbours on the fixed rank. v is a
// node of the graph being sorted (a layer graph's local node, or a layout graph's node index).
struct Entry {
    int v = -1;
    std::optional<double> barycenter;
    int64_t weight = 0;
    // Index in the list of movable nodes.
    int64_t i = 0;

    friend bool operator==(const Entry &, const Entry &) = default;
};

// One entry per movable node of the layout graph (node indices), in order; in-edges without a
// label are skipped and every entry's i is 0.
std::vector<Entry> calculate(const LayoutGraph &g, const std::vector<int> &movable);

// Folds other's barycenter into target, weighted by both weights.
void merge(Entry &target, const Entry &other);

} // namespace mermaid::layered::Barycenter
