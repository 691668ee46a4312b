#pragma once

#include "MermaidLayered/Layout/LayoutLabels.h"

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// Horizontal coordinates by Brandes and Köpf: four vertical alignments of the layering, a horizontal
// compaction of each, the four aligned to the narrowest, then a balanced x per node. The steps work
// on node indices of the layout graph, which they read as the graph without its compound nodes
// (the nodes that have children, and the edges that touch them, are not seen).
namespace mermaid::layered::BrandesKopf {

// x per node index; NaN where a node has none.
using XCoordinates = std::vector<double>;
// The four alignments' coordinates in the order "ul", "ur", "dl", "dr".
using AlignmentCoordinates = std::array<XCoordinates, 4>;
inline constexpr std::array<const char *, 4> alignmentNames{"ul", "ur", "dl", "dr"};

// What the steps read of the layout graph: its nodes without children, each node's distinct
// predecessors and successors among them (in edge order), and their labels.
class FlatView {
public:
    explicit FlatView(const LayoutGraph &g);

    const LayoutGraph &graph() const { return m_g; }
    // One past the largest node index.
    int size() const { return m_g.nodeIndexEnd(); }
    std::span<const int> predecessors(int v) const { return span(m_predStart, m_pred, v); }
    std::span<const int> successors(int v) const { return span(m_succStart, m_succ, v); }
    // The node's label; null for a node without a label or with children.
    const LayeredNodeLabel *label(int v) const { return m_labels[static_cast<std::size_t>(v)]; }
    bool isDummy(int v) const { return box(v).dummy.has_value(); }
    // The node's order, 0 without a label.
    int64_t order(int v) const { return box(v).order; }

    // What the alignment and compaction read of a node's label again and again, packed by node
    // index so that they need not reach the labels (0 and false without a label).
    struct Box {
        int64_t order = 0;
        double width = 0;
        bool labelled = false;
        bool labelLeft = false;
        bool labelRight = false;
        std::optional<LayeredNodeLabel::DummyType> dummy;
        std::optional<LayeredNodeLabel::BorderType> borderType;
    };
    const Box &box(int v) const { return m_boxes[static_cast<std::size_t>(v)]; }

private:
    static std::span<const int> span(const std::vector<int> &start, const std::vector<int> &list, int v)
    {
        const auto i = static_cast<std::size_t>(v);
        return {list.data() + start[i], static_cast<std::size_t>(start[i + 1] - start[i])};
    }

    const LayoutGraph &m_g;
    std::vector<const LayeredNodeLabel *> m_labels;
    std::vector<Box> m_boxes;
    std::vector<int> m_predStart;
    std::vector<int> m_pred;
    std::vector<int> m_succStart;
    std::vector<int> m_succ;
};

using NeighborFn = std::function<std::span<const int>(int)>;

// Unordered pairs of nodes whose alignment would cross an inner segment.
class Conflicts {
public:
    void add(int v, int w);
    bool has(int v, int w) const;
    bool empty() const { return m_pairs.empty(); }

private:
    std::unordered_set<uint64_t> m_pairs;
};

// Blocks of vertically aligned nodes, by node index: root names each node's block, align the next
// node of the block (the last pointing back to the root); -1 for nodes outside the layering.
struct Alignment {
    std::vector<int> root;
    std::vector<int> align;
};

// The block graph of horizontal compaction: one node per block (its root, in the order met), and
// an edge from the block of each node's left neighbour to the node's block, labelled with the
// largest separation between them, in the order first added.
struct BlockGraph {
    struct Edge {
        int from;
        int to;
        double separation;
    };
    std::vector<int> blocks;
    std::vector<Edge> edges;
};

// The x of every node of the layering, balanced over the four alignments (or taken from the one
// that align names), by node name.
std::unordered_map<std::string, double> positionX(const LayoutGraph &g, double nodesep, double edgesep,
                                                  std::optional<LayoutOptions::Alignment> align = std::nullopt);
// The same by node index.
XCoordinates positionXAt(const FlatView &g, double nodesep, double edgesep,
                         std::optional<LayoutOptions::Alignment> align = std::nullopt);
// The same with the layer matrix of g's nodes without children already at hand.
XCoordinates positionXAt(const FlatView &g, const IndexLayering &layering, double nodesep, double edgesep,
                         std::optional<LayoutOptions::Alignment> align);

void findType1Conflicts(const FlatView &g, const IndexLayering &layering, Conflicts &conflicts);
void findType2Conflicts(const FlatView &g, const IndexLayering &layering, Conflicts &conflicts);
Alignment verticalAlignment(const FlatView &g, const IndexLayering &layering, const Conflicts &conflicts,
                            const NeighborFn &neighborFn);
// The least distance between the centres of u and its right neighbour v in one layer.
double separation(const FlatView &g, int u, int v, bool reverseSep, double nodesep, double edgesep);
BlockGraph buildBlockGraph(const FlatView &g, const IndexLayering &layering, const std::vector<int> &root,
                           bool reverseSep, double nodesep, double edgesep);
XCoordinates horizontalCompaction(const FlatView &g, const IndexLayering &layering, const std::vector<int> &root,
                                  const std::vector<int> &align, bool reverseSep, double nodesep, double edgesep);
// The index of the narrowest alignment, compared in the order "ul", "ur", "dl", "dr" (the first of
// equally narrow ones wins); -1 when there is none.
int findSmallestWidthAlignment(const FlatView &g, const AlignmentCoordinates &xss);
// Shifts the left-sweeping alignments to share the reference's left edge, the right-sweeping ones
// its right edge.
void alignCoordinates(AlignmentCoordinates &xss, int alignTo);
XCoordinates balance(const AlignmentCoordinates &xss, std::optional<LayoutOptions::Alignment> align);

} // namespace mermaid::layered::BrandesKopf
