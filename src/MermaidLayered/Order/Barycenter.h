#pragma once

#include "MermaidLayered/Layout/LayoutLabels.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mermaid::layered::Barycenter {

// One movable node of a sort: the weighted mean order of its neighbours on the fixed rank.
struct Entry {
    std::string v;
    std::optional<double> barycenter;
    int64_t weight = 0;
    // Index in the list of movable nodes.
    int64_t i = 0;

    friend bool operator==(const Entry &, const Entry &) = default;
};

// One entry per movable node of the layout graph, in order; in-edges without a label are skipped
// and every entry's i is 0.
std::vector<Entry> calculate(const LayoutGraph &g, const std::vector<std::string> &movable);

// Folds other's barycenter into target, weighted by both weights.
void merge(Entry &target, const Entry &other);

} // namespace mermaid::layered::Barycenter
