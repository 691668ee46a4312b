#pragma once

#include "MermaidLayered/Layout/LayoutLabels.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace mermaid::layered {

// The graph of one rank that an ordering sweep sorts: the rank's nodes under their compound parents
// (top-level ones under a synthetic root), and weighted edges from the fixed neighbouring rank into
// them. Its nodes are numbered locally, in the order they entered the layer graph, which is the
// order their parent lists them in; each stands for a node of the layout graph (by its index there)
// except the root. Built once per ordering run and reused by every sweep, which refreshes the orders.
namespace BuildLayerGraph {

constexpr int none = -1;

class LayerGraph {
public:
    struct InEdge {
        int from;
        int64_t weight;
    };

    // Room for this many nodes and edges, so that building does not grow the storage.
    void reserve(std::size_t nodes, std::size_t edges);
    // Adds a node standing for layout node `node` (none: not a layout node) with that order.
    int addNode(int node, int64_t order = 0);
    void setParent(int v, int parent) { at(v).parent = parent; }
    // The compound node v's left and right border node on this rank.
    void setBorders(int v, int left, int right);
    // Adds weight to the edge from -> to, creating it when missing.
    void addEdge(int from, int to, int64_t weight);
    // Makes the children and in-edge lists; call once after the last node and edge.
    void finish();

    int size() const { return m_size; }
    // The layout node v stands for, or none.
    int node(int v) const { return at(v).node; }
    int64_t order(int v) const { return at(v).order; }
    void setOrder(int v, int64_t order) { at(v).order = order; }
    // Whether v stands for a node with a label (false only where the layout graph lacks one).
    bool labelled(int v) const { return at(v).labelled; }
    void setLabelled(int v, bool labelled) { at(v).labelled = labelled; }
    int parent(int v) const { return at(v).parent; }
    int borderLeft(int v) const { return at(v).borderLeft; }
    int borderRight(int v) const { return at(v).borderRight; }
    // v's children in the order they entered, and the edges into v, each tail once.
    std::span<const int> children(int v) const;
    std::span<const InEdge> inEdges(int v) const;

    // The synthetic root and its name.
    int root = none;
    std::string rootName;

private:
    struct Node {
        int64_t order = 0;
        int node = none;
        int parent = none;
        int borderLeft = none;
        int borderRight = none;
        // Where the node's children and in-edges start in the lists below (finish() fills them).
        int childStart = 0;
        int inStart = 0;
        bool labelled = true;
    };
    struct PendingEdge {
        int to;
        int from;
        int64_t weight;
    };
    const Node &at(int v) const { return m_nodes[static_cast<std::size_t>(v)]; }
    Node &at(int v) { return m_nodes[static_cast<std::size_t>(v)]; }

    int m_size = 0;
    // The nodes, and after finish() one more that marks where the last node's lists end.
    std::vector<Node> m_nodes;
    // Edges as added; finish() turns them into the in-edge lists.
    std::vector<PendingEdge> m_edges;
    std::vector<int> m_childList;
    std::vector<InEdge> m_inList;
};

// Which edges of a rank's nodes feed its layer graph.
inline constexpr const char *inEdgesRelationship = "inEdges";
inline constexpr const char *outEdgesRelationship = "outEdges";

// The layer graph of one rank. relationship "inEdges" takes each node's in-edges, anything else its
// out-edges. nodesWithRank limits the nodes examined (node indices; all nodes of g when absent).
LayerGraph build(const LayoutGraph &g, int64_t rank, const std::string &relationship,
                 const std::optional<std::vector<int>> &nodesWithRank = std::nullopt);

// The layer graphs of several ranks, in the order of the ranks: the nodes are grouped by rank once
// (a compound node on every rank it spans) and each group built as build() does.
std::vector<LayerGraph> buildAll(const LayoutGraph &g, const std::vector<int64_t> &ranks,
                                 const std::string &relationship);

struct NodeFacts;

// Builds the layer graphs of a layout graph that stays the same in between, as buildAll does: the
// nodes' ranks and orders and the edges' ends and weights are read from the graph once.
class Batch {
public:
    explicit Batch(const LayoutGraph &g);
    ~Batch();
    Batch(const Batch &) = delete;
    Batch &operator=(const Batch &) = delete;

    std::vector<LayerGraph> buildAll(const std::vector<int64_t> &ranks, const std::string &relationship);

private:
    const LayoutGraph &m_g;
    std::unique_ptr<NodeFacts> m_facts;
};

// "_root" followed by the first number from 0 up that is not a node of g.
std::string createRootNode(const LayoutGraph &g);

} // namespace BuildLayerGraph

} // namespace mermaid::layered
