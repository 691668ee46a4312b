#pragma once

#include "MermaidLayered/Layout/LayoutLabels.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mermaid::layered::GraphUtil {

// A new node name: the prefix followed by the next value of one process-wide counter.
std::string uniqueId(std::string_view prefix);

// A new node name that no node of g carries yet. The caller's node names come from diagram text,
// so a plain counter name could take over one of them.
template<typename NodeLabel, typename EdgeLabel>
std::string uniqueId(const Graph<NodeLabel, EdgeLabel> &g, std::string_view prefix)
{
    std::string name = uniqueId(prefix);
    while (g.hasNode(name))
        name = uniqueId(prefix);
    return name;
}

// Sets the process-wide name counter back to 0. For tests only.
void resetIdCounter();

// A copy without compound nodes (and without the edges that touch one); labels are shared.
LayoutGraph asNonCompoundGraph(const LayoutGraph &g);
// A flat copy with one edge per pair of ends: weights summed, minlen the largest; new edge labels.
LayoutGraph simplify(const LayoutGraph &g);
// Nodes by rank (0 up to the largest rank), each rank sorted by order; negative ranks are left out.
Layering buildLayerMatrix(const LayoutGraph &g);
// Puts one layer's node indices in the order orderOf(v) gives them, ties by index. Orders that are
// the positions 0 to size - 1 (the usual case) place the nodes directly; placed is scratch space.
template<typename OrderOf>
void sortLayerByOrder(std::vector<int> &layer, std::vector<int> &placed, const OrderOf &orderOf)
{
    constexpr int unplaced = -1;
    placed.assign(layer.size(), unplaced);
    bool direct = true;
    for (const int v : layer) {
        const int64_t order = orderOf(v);
        if (order < 0 || order >= static_cast<int64_t>(layer.size()) || placed[static_cast<std::size_t>(order)] != unplaced) {
            direct = false;
            break;
        }
        placed[static_cast<std::size_t>(order)] = v;
    }
    if (direct) {
        layer.swap(placed);
        return;
    }
    std::sort(layer.begin(), layer.end(), [&orderOf](int a, int b) {
        const int64_t orderA = orderOf(a);
        const int64_t orderB = orderOf(b);
        return orderA < orderB || (orderA == orderB && a < b);
    });
}

// The same layer matrix as node indices of g. leavesOnly leaves compound nodes out, as the matrix
// of asNonCompoundGraph(g) would.
IndexLayering layerMatrixAt(const LayoutGraph &g, bool leavesOnly = false);
// The names of a layer matrix of node indices of g, and the way back.
Layering namesOf(const LayoutGraph &g, const IndexLayering &layering);
IndexLayering indicesOf(const LayoutGraph &g, const Layering &layering);
// Shifts ranks so that the smallest rank of the real nodes and edge dummies is 0.
void normalizeRanks(LayoutGraph &g);
// Removes ranks without nodes, except at multiples of the graph label's nodeRankFactor.
void removeEmptyRanks(LayoutGraph &g);
// The largest rank; the smallest 64-bit integer when no node has a label.
int64_t maxRank(const LayoutGraph &g);
// Where the segment from the box centre (x, y) towards point leaves the box. Throws
// GraphError::intersectionAtRectangleCenter when point is the centre.
LayeredEdgeLabel::Point intersectRect(double x, double y, double width, double height,
                                      const LayeredEdgeLabel::Point &point);

// Helpers that no phase uses.
std::string addBorderNode(LayoutGraph &g, std::string_view prefix, std::optional<int64_t> rank = std::nullopt,
                          std::optional<int64_t> order = std::nullopt);
using WeightMap = std::map<std::string, std::map<std::string, int64_t>>;
WeightMap successorWeights(const LayoutGraph &g);
WeightMap predecessorWeights(const LayoutGraph &g);
std::vector<int64_t> range(int64_t n);
std::vector<int64_t> range(int64_t start, int64_t end);
std::vector<int64_t> range(int64_t start, int64_t end, int64_t step);

template<typename T>
struct Partition {
    std::vector<T> lhs;
    std::vector<T> rhs;
};

template<typename T, typename Predicate>
Partition<T> partition(const std::vector<T> &values, Predicate predicate)
{
    Partition<T> result;
    for (const T &value : values) {
        if (predicate(value))
            result.lhs.push_back(value);
        else
            result.rhs.push_back(value);
    }
    return result;
}

} // namespace mermaid::layered::GraphUtil
