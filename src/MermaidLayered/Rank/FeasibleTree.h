#pragma once

#include "MermaidLayered/Layout/LayoutLabels.h"
#include "MermaidLayered/Rank/RankGraph.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace mermaid::layered::FeasibleTree {

class TreeNodeLabel {
public:
    std::optional<std::string> parent;
    int64_t low = 0;
    int64_t lim = 0;
};

class TreeEdgeLabel {
public:
    int64_t cutvalue = 0;
};

// Undirected, simple and flat.
using TreeGraph = Graph<TreeNodeLabel, TreeEdgeLabel>;

// A tree of tight edges over the nodes of a RankGraph (by its node numbers), with what network
// simplex keeps on it: each node's parent and the tree edge to it, each tree edge's cut value, and
// the postorder numbers low and lim of NetworkSimplex::initLowLimValues (x lies in the subtree of y
// exactly when low(y) <= lim(x) <= lim(y)). The tree is undirected: an edge keeps its ends in name
// order, and a node lists its neighbours as an undirected graph lists them (the ends that sort
// before it, then those after it, each in edge order). Tree edges are numbered in the order added;
// a removed edge keeps its number and is marked dead.
//
// Exchanges keep the parents, the subtree sizes and the cut values, hanging the tree from another
// node where that is cheaper; the numbers stay those of the last numbering.
class Tree {
public:
    struct Edge {
        int a;
        int b;
        int64_t cutvalue = 0;
        bool alive = true;
    };

    explicit Tree(const RankGraph &g);

    void addNode(int v);
    // Adds the edge v-w with cut value 0 and returns its number.
    int addEdge(int v, int w);
    void removeEdge(int id);
    bool hasNode(int v) const { return inTree[static_cast<std::size_t>(v)] != 0; }
    // The edge's other end.
    int other(int id, int v) const
    {
        const Edge &edge = edges[static_cast<std::size_t>(id)];
        return edge.a == v ? edge.b : edge.a;
    }
    // Whether a neighbour other of v comes in the first group of v's neighbours (its name sorts
    // before v's).
    bool listedFirst(int other, int v) const { return graph.nameLess(other, v); }
    // Whether x lies in the subtree of `root`, by the numbers of the last numbering.
    bool inSubtree(int x, int root) const
    {
        const int64_t l = lim[static_cast<std::size_t>(x)];
        return low[static_cast<std::size_t>(root)] <= l && l <= lim[static_cast<std::size_t>(root)];
    }
    // Sets an edge's cut value, keeping the set of negative ones.
    void setCutValue(int id, int64_t value);

    const RankGraph &graph;
    std::vector<char> inTree;
    // Tree nodes in the order added.
    std::vector<int> nodes;
    std::vector<Edge> edges;
    // Each node's tree edges, in the order added.
    std::vector<std::vector<int>> incident;
    std::vector<int64_t> low;
    std::vector<int64_t> lim;
    std::vector<int> parent;
    std::vector<int> parentEdge;
    // The number of nodes in the subtree hanging from each node.
    std::vector<int> size;
    // The node the tree hangs from: the one without a parent.
    int root = -1;
    // Live edges with a negative cut value, by number.
    std::set<int> negatives;

    // Scratch of the exchanges, no part of the tree's state: the smaller of the two parts that the
    // last leaving edge looked at joins, and the nodes of the other part that the search saw.
    mutable std::vector<char> inPart;
    mutable std::vector<int> part;
    mutable int partEdge = -1;
    mutable std::vector<int> otherPart;
};

// Grows a spanning tree of tight edges from the first node, shifting the tree's ranks (in g.rank)
// until a boundary edge of least slack becomes tight. Stops early (without error) when g is not
// connected.
Tree buildTree(RankGraph &g);

// The same on a layout graph: its ranks are shifted in place and the tree comes back as a graph.
TreeGraph build(LayoutGraph &g);

} // namespace mermaid::layered::FeasibleTree
