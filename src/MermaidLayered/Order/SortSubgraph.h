#pragma once

#include "MermaidLayered/Layout/LayoutLabels.h"
#include "MermaidLayered/Order/Barycenter.h"
#include "MermaidLayered/Order/BuildLayerGraph.h"
#include "MermaidLayered/Order/ConstraintGraph.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mermaid::layered::SortSubgraph {

// The new order of the nodes below one compound node, and the barycenter with which that compound
// node competes among its siblings.
struct Result {
    std::vector<int> vs;
    std::optional<double> barycenter;
    int64_t weight = 0;
};

// A group of sibling entries during conflict resolution. Entries refer to each other by pointer;
// all of them are owned by one resolveConflicts call.
struct MappedEntry {
    int64_t indegree = 0;
    std::vector<MappedEntry *> in;
    std::vector<MappedEntry *> out;
    std::vector<int> vs;
    int64_t i = 0;
    std::optional<double> barycenter;
    int64_t weight = 0;
    bool merged = false;
};

// A group of sibling nodes that stays together in the given order.
struct ResolvedEntry {
    std::vector<int> vs;
    int64_t i = 0;
    std::optional<double> barycenter;
    int64_t weight = 0;

    friend bool operator==(const ResolvedEntry &, const ResolvedEntry &) = default;
};

// Sorts the children of v in a layer graph by barycenter, recursing into child subgraphs so that
// each stays a contiguous block between its border nodes, and keeping the sibling order that cg
// records. The graphs are not changed; the result lists local nodes of g.
Result sortLayerGraph(const BuildLayerGraph::LayerGraph &g, int v, const ConstraintGraph &cg, bool biasRight);

// sortLayerGraph for many layer graphs in a row: the scratch space of one sort serves the next, so
// that a sweep over every rank allocates next to nothing. The steps below are the same sort's,
// each on its own.
class Sorter {
public:
    Sorter();
    ~Sorter();
    Sorter(const Sorter &) = delete;
    Sorter &operator=(const Sorter &) = delete;

    // The result stays valid until the next sort.
    const Result &sort(const BuildLayerGraph::LayerGraph &g, int v, const ConstraintGraph &cg, bool biasRight);

private:
    friend std::vector<ResolvedEntry> resolveConflicts(const std::vector<Barycenter::Entry> &entries,
                                                       const ConstraintGraph &cg,
                                                       const BuildLayerGraph::LayerGraph &g);
    friend std::vector<int> sortEntries(const std::vector<ResolvedEntry> &entries, bool biasRight);
    struct Scratch;
    std::unique_ptr<Scratch> m;
};

// The same procedure on the layout graph itself, without constraints: the subgraph v's members by
// name, its borders taken from the last rank its left borders cover.
struct NamedResult {
    std::vector<std::string> vs;
    std::optional<double> barycenter;
    int64_t weight = 0;
};
NamedResult sort(const LayoutGraph &g, const std::string &v, bool biasRight);

// One entry per movable node of the layer graph, in order, i being the index in movable.
std::vector<Barycenter::Entry> calculateLayerBarycenters(const BuildLayerGraph::LayerGraph &g,
                                                         const std::vector<int> &movable);

// Groups the entries (local nodes of g) so that the sibling order of cg holds: where a
// constrained-earlier entry has a barycenter not below the later one's, the two are fused. The
// result always holds every entry's node exactly once, also when cg joins entries in a cycle.
std::vector<ResolvedEntry> resolveConflicts(const std::vector<Barycenter::Entry> &entries, const ConstraintGraph &cg,
                                            const BuildLayerGraph::LayerGraph &g);

// Fuses source into target, source's nodes first.
void mergeEntries(MappedEntry &target, MappedEntry &source);

// Entries with a barycenter sorted by it; entries without one keep about their old index. Every
// entry's nodes appear exactly once in the result.
std::vector<int> sortEntries(const std::vector<ResolvedEntry> &entries, bool biasRight);

} // namespace mermaid::layered::SortSubgraph
