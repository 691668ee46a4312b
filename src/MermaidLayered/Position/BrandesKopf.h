#pragma once

#include "MermaidLayered/Layout/LayoutLabels.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace mermaid::layered::BrandesKopf {

using XCoordinates = std::unordered_map<std::string, double>;
// The four alignments' coordinates by name: "ul", "ur", "dl", "dr".
using AlignmentCoordinates = std::map<std::string, XCoordinates>;
using NeighborFn = std::function<std::vector<std::string>(const std::string &)>;
// The block graph of horizontal compaction: one node per block, edges labelled with the least
// distance between two neighbouring blocks.
struct BlockNodeLabel {};
using BlockGraph = Graph<BlockNodeLabel, double>;

// Unordered pairs of nodes whose alignment would cross an inner segment.
struct Conflicts {
    std::unordered_map<std::string, std::unordered_set<std::string>> conflicts;

    void add(const std::string &v, const std::string &w);
    bool has(const std::string &v, const std::string &w) const;
};

// Blocks of vertically aligned nodes: root names each node's block, align the next node of the
// block (the last pointing back to the root).
struct Alignment {
    std::unordered_map<std::string, std::string> root;
    std::unordered_map<std::string, std::string> align;
};

// The x of every node in the layering, balanced over the four alignments (or taken from the one
// that align names).
XCoordinates positionX(const LayoutGraph &g, double nodesep, double edgesep,
                       std::optional<LayoutOptions::Alignment> align = std::nullopt);

void findType1Conflicts(const LayoutGraph &g, const Layering &layering, Conflicts &conflicts);
void findType2Conflicts(const LayoutGraph &g, const Layering &layering, Conflicts &conflicts);
Alignment verticalAlignment(const LayoutGraph &g, const Layering &layering, const Conflicts &conflicts,
                            const NeighborFn &neighborFn);
// The least distance between the centres of u and its right neighbour v in one layer.
double separation(const LayoutGraph &g, const std::string &u, const std::string &v, bool reverseSep, double nodesep,
                  double edgesep);
BlockGraph buildBlockGraph(const LayoutGraph &g, const Layering &layering,
                           const std::unordered_map<std::string, std::string> &root, bool reverseSep, double nodesep,
                           double edgesep);
XCoordinates horizontalCompaction(const LayoutGraph &g, const Layering &layering,
                                  const std::unordered_map<std::string, std::string> &root,
                                  const std::unordered_map<std::string, std::string> &align, bool reverseSep,
                                  double nodesep, double edgesep);
// The name of the narrowest alignment, compared in the order "ul", "ur", "dl", "dr" (the first of
// equally narrow ones wins); empty when there is none.
std::string findSmallestWidthAlignment(const LayoutGraph &g, const AlignmentCoordinates &xss);
// Shifts the left-sweeping alignments to share alignTo's left edge, the right-sweeping ones its right edge.
void alignCoordinates(AlignmentCoordinates &xss, const XCoordinates &alignTo);
XCoordinates balance(const AlignmentCoordinates &xss, std::optional<LayoutOptions::Alignment> align);

} // namespace mermaid::layered::BrandesKopf
