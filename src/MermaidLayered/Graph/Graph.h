#pragma once

#include "MermaidLayered/Graph/Edge.h"
#include "MermaidLayered/Graph/EdgeId.h"
#include "MermaidLayered/Graph/GraphError.h"
#include "MermaidLayered/Graph/GraphOptions.h"
#include "MermaidLayered/Graph/IndexTable.h"

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace mermaid::layered {

// A compound multigraph of string-named nodes. Labels are shared objects: the graph holds
// std::shared_ptr<NodeLabel> / std::shared_ptr<EdgeLabel>, and a null pointer means "no label".
//
// Every listing follows insertion order (nodes by when they were added, edges by when they were
// added), never hash order. Besides its name, every node and every edge has an index: a number
// handed out in insertion order and never reused by this graph, so that walking indices upwards
// walks the insertion order. A node or edge added again after its removal gets a new index. The
// layout's phases walk large graphs many times and do it by index; names are looked up once.
//
// A graph is used by one thread at a time.
template<typename NodeLabel, typename EdgeLabel>
class Graph {
public:
    using NodeLabelPtr = std::shared_ptr<NodeLabel>;
    using EdgeLabelPtr = std::shared_ptr<EdgeLabel>;
    using DefaultNodeLabelFn = std::function<NodeLabelPtr(const std::string &)>;
    using DefaultEdgeLabelFn =
        std::function<EdgeLabelPtr(const std::string &, const std::string &, const std::optional<std::string> &)>;

    // The index of nothing: a missing node or edge, the root of the compound hierarchy.
    static constexpr int none = -1;

    explicit Graph(GraphOptions options = {})
        : m_options(options)
    {
    }
    Graph(const Graph &) = delete;
    Graph &operator=(const Graph &) = delete;
    Graph(Graph &&other) noexcept { swapWith(other); }
    Graph &operator=(Graph &&other) noexcept
    {
        if (this != &other) {
            Graph tmp(std::move(other));
            swapWith(tmp);
        }
        return *this;
    }
    ~Graph() = default;

    // ---- Options and graph label ----

    const GraphOptions &options() const { return m_options; }
    bool isDirected() const { return m_options.directed; }
    bool isMultigraph() const { return m_options.multigraph; }
    bool isCompound() const { return m_options.compound; }

    Graph &setGraph(std::any label)
    {
        m_graphLabel = std::move(label);
        return *this;
    }
    const std::any &graph() const { return m_graphLabel; }
    // The graph label when it holds a std::shared_ptr<T>, else null.
    template<typename T>
    std::shared_ptr<T> graphLabelAs() const
    {
        if (const auto *p = std::any_cast<std::shared_ptr<T>>(&m_graphLabel))
            return *p;
        return nullptr;
    }

    Graph &setDefaultNodeLabel(DefaultNodeLabelFn fn)
    {
        m_defaultNodeLabelFn = std::move(fn);
        return *this;
    }
    Graph &setDefaultEdgeLabel(DefaultEdgeLabelFn fn)
    {
        m_defaultEdgeLabelFn = std::move(fn);
        return *this;
    }

    // ---- Nodes ----

    Graph &setNode(const std::string &v, NodeLabelPtr label = nullptr)
    {
        ensureNode(v, std::move(label));
        return *this;
    }
    Graph &setNodes(const std::vector<std::string> &names, const NodeLabelPtr &label = nullptr)
    {
        for (const auto &v : names)
            setNode(v, label);
        return *this;
    }
    NodeLabelPtr node(const std::string &v) const
    {
        const int i = indexOf(v);
        return i == none ? nullptr : m_nodes[static_cast<std::size_t>(i)].label;
    }
    bool hasNode(const std::string &v) const { return indexOf(v) != none; }
    Graph &removeNode(const std::string &v)
    {
        if (const int i = indexOf(v); i != none)
            removeNodeAt(i);
        return *this;
    }
    int64_t nodeCount() const { return m_nodeCount; }

    // ---- Edges ----

    // Adds the edge (creating missing ends first, even when the call then throws) or relabels it.
    Graph &setEdge(const std::string &v, const std::string &w, EdgeLabelPtr label = nullptr,
                   const std::optional<std::string> &name = std::nullopt)
    {
        const int from = ensureNode(v);
        const int to = ensureNode(w);
        if (const int e = findEdgeAt(from, to, name); e != none) {
            if (label)
                m_edges[static_cast<std::size_t>(e)].label = std::move(label);
            return *this;
        }
        if (name && !m_options.multigraph)
            throw GraphError::namedEdgeOnNonMultigraph();
        if (!label && m_defaultEdgeLabelFn)
            label = m_defaultEdgeLabelFn(v, w, name);
        appendEdge(from, to, std::move(label), name);
        return *this;
    }
    Graph &setEdge(const EdgeId &id, EdgeLabelPtr label = nullptr)
    {
        return setEdge(id.v, id.w, std::move(label), id.name);
    }
    Graph &setEdge(const Edge &e, EdgeLabelPtr label = nullptr) { return setEdge(e.v, e.w, std::move(label), e.name); }
    Graph &setPath(const std::vector<std::string> &names, const EdgeLabelPtr &label = nullptr)
    {
        for (std::size_t i = 1; i < names.size(); ++i)
            setEdge(names[i - 1], names[i], label);
        return *this;
    }
    EdgeLabelPtr edge(const std::string &v, const std::string &w,
                      const std::optional<std::string> &name = std::nullopt) const
    {
        const int e = findEdge(v, w, name);
        return e == none ? nullptr : m_edges[static_cast<std::size_t>(e)].label;
    }
    EdgeLabelPtr edge(const EdgeId &id) const { return edge(id.v, id.w, id.name); }
    EdgeLabelPtr edge(const Edge &e) const { return edge(e.v, e.w, e.name); }
    bool hasEdge(const std::string &v, const std::string &w,
                 const std::optional<std::string> &name = std::nullopt) const
    {
        return findEdge(v, w, name) != none;
    }
    bool hasEdge(const EdgeId &id) const { return hasEdge(id.v, id.w, id.name); }
    bool hasEdge(const Edge &e) const { return hasEdge(e.v, e.w, e.name); }
    Graph &removeEdge(const std::string &v, const std::string &w, const std::optional<std::string> &name = std::nullopt)
    {
        if (const int e = findEdge(v, w, name); e != none)
            removeEdgeAt(e);
        return *this;
    }
    Graph &removeEdge(const EdgeId &id) { return removeEdge(id.v, id.w, id.name); }
    Graph &removeEdge(const Edge &e) { return removeEdge(e.v, e.w, e.name); }
    int64_t edgeCount() const { return m_edgeCount; }

    // ---- Compound structure ----

    Graph &setParent(const std::string &v, const std::optional<std::string> &parent = std::nullopt)
    {
        if (!m_options.compound)
            throw GraphError::parentOnNonCompound();
        const int child = ensureNode(v);
        const int p = parent ? ensureNode(*parent) : none;
        setParentAt(child, p);
        return *this;
    }
    std::optional<std::string> parent(const std::string &v) const
    {
        const int i = indexOf(v);
        const int p = i == none ? none : parentAt(i);
        return p == none ? std::nullopt : std::optional(nameAt(p));
    }
    // Children in node insertion order; without a node, the top-level nodes (all nodes on a flat
    // graph). Absent when the given node does not exist.
    std::optional<std::vector<std::string>> children(const std::optional<std::string> &v = std::nullopt) const
    {
        int parentIndex = none;
        if (v) {
            parentIndex = indexOf(*v);
            if (parentIndex == none)
                return std::nullopt;
        }
        std::vector<std::string> result;
        forEachChildAt(parentIndex, [&](int c) { result.push_back(nameAt(c)); });
        return result;
    }
    // Whether some node has a parent.
    bool isNested() const { return m_nestedCount != 0; }
    // Whether v has no children (a missing node counts as a leaf).
    bool isLeaf(const std::string &v) const
    {
        const int i = indexOf(v);
        return i == none || isLeafAt(i);
    }
    // v's parent, its parent and so on, nearest first.
    std::vector<std::string> ancestors(const std::string &v) const
    {
        std::vector<std::string> result;
        const int i = indexOf(v);
        for (int a = i == none ? none : parentAt(i); a != none; a = parentAt(a))
            result.push_back(nameAt(a));
        return result;
    }
    std::set<std::string> descendants(const std::string &v) const
    {
        std::set<std::string> result;
        const int i = indexOf(v);
        if (i == none || !m_options.compound)
            return result;
        std::vector<int> stack{i};
        while (!stack.empty()) {
            const int top = stack.back();
            stack.pop_back();
            for (int c = rec(top).firstChild; c != none; c = rec(c).nextSibling) {
                result.insert(nameAt(c));
                stack.push_back(c);
            }
        }
        return result;
    }
    std::optional<std::string> lowestCommonAncestor(const std::string &a, const std::string &b) const
    {
        const int ia = indexOf(a);
        const int ib = indexOf(b);
        if (ia == none || ib == none || !m_options.compound)
            return std::nullopt;
        std::vector<int> above;
        for (int x = ia; x != none; x = parentAt(x))
            above.push_back(x);
        for (int x = ib; x != none; x = parentAt(x)) {
            for (const int y : above) {
                if (x == y)
                    return nameAt(x);
            }
        }
        return std::nullopt;
    }

    // ---- Queries ----

    std::vector<std::string> nodes() const
    {
        std::vector<std::string> result;
        result.reserve(static_cast<std::size_t>(m_nodeCount));
        forEachNodeAt([&](int v) { result.push_back(nameAt(v)); });
        return result;
    }
    std::vector<Edge> edges() const
    {
        std::vector<Edge> result;
        result.reserve(static_cast<std::size_t>(m_edgeCount));
        forEachEdgeAt([&](int e) { result.push_back(edgeAt(e)); });
        return result;
    }
    std::vector<std::string> sources() const
    {
        std::vector<std::string> result;
        forEachNodeAt([&](int v) {
            if (rec(v).inHead == none)
                result.push_back(nameAt(v));
        });
        return result;
    }
    std::vector<std::string> sinks() const
    {
        std::vector<std::string> result;
        forEachNodeAt([&](int v) {
            if (rec(v).outHead == none)
                result.push_back(nameAt(v));
        });
        return result;
    }
    // Edges whose w is v, in the order they were added; with u, only those whose v is u.
    std::optional<std::vector<Edge>> inEdges(const std::string &v,
                                             const std::optional<std::string> &u = std::nullopt) const
    {
        const int i = indexOf(v);
        if (i == none)
            return std::nullopt;
        const int other = u ? indexOf(*u) : none;
        std::vector<Edge> result;
        if (u && other == none)
            return result;
        for (int e = rec(i).inHead; e != none; e = edgeRec(e).nextIn) {
            if (!u || edgeRec(e).v == other)
                result.push_back(edgeAt(e));
        }
        return result;
    }
    // Edges whose v is v, in the order they were added; with w, only those whose w is w.
    std::optional<std::vector<Edge>> outEdges(const std::string &v,
                                              const std::optional<std::string> &w = std::nullopt) const
    {
        const int i = indexOf(v);
        if (i == none)
            return std::nullopt;
        const int other = w ? indexOf(*w) : none;
        std::vector<Edge> result;
        if (w && other == none)
            return result;
        for (int e = rec(i).outHead; e != none; e = edgeRec(e).nextOut) {
            if (!w || edgeRec(e).w == other)
                result.push_back(edgeAt(e));
        }
        return result;
    }
    // In-edges, then out-edges; a self-loop is listed once, among the in-edges.
    std::optional<std::vector<Edge>> nodeEdges(const std::string &v,
                                               const std::optional<std::string> &u = std::nullopt) const
    {
        auto result = inEdges(v, u);
        if (!result)
            return std::nullopt;
        const int i = indexOf(v);
        const int other = u ? indexOf(*u) : none;
        if (u && other == none)
            return result;
        for (int e = rec(i).outHead; e != none; e = edgeRec(e).nextOut) {
            const EdgeRec &edge = edgeRec(e);
            if ((u && edge.w != other) || edge.w == i)
                continue;
            result->push_back(edgeAt(e));
        }
        return result;
    }
    std::optional<std::vector<std::string>> predecessors(const std::string &v) const
    {
        const int i = indexOf(v);
        if (i == none)
            return std::nullopt;
        std::vector<std::string> result;
        forEachPredecessorAt(i, [&](int u) { result.push_back(nameAt(u)); });
        return result;
    }
    std::optional<std::vector<std::string>> successors(const std::string &v) const
    {
        const int i = indexOf(v);
        if (i == none)
            return std::nullopt;
        std::vector<std::string> result;
        forEachSuccessorAt(i, [&](int w) { result.push_back(nameAt(w)); });
        return result;
    }
    // Predecessors first, then the successors not yet listed.
    std::optional<std::vector<std::string>> neighbors(const std::string &v) const
    {
        const int i = indexOf(v);
        if (i == none)
            return std::nullopt;
        std::unordered_set<int> seen;
        std::vector<std::string> result;
        for (int e = rec(i).inHead; e != none; e = edgeRec(e).nextIn) {
            if (seen.insert(edgeRec(e).v).second)
                result.push_back(nameAt(edgeRec(e).v));
        }
        for (int e = rec(i).outHead; e != none; e = edgeRec(e).nextOut) {
            if (seen.insert(edgeRec(e).w).second)
                result.push_back(nameAt(edgeRec(e).w));
        }
        return result;
    }
    std::vector<Edge> filterEdges(const std::function<bool(const Edge &)> &predicate) const
    {
        std::vector<Edge> result;
        forEachEdgeAt([&](int e) {
            Edge edge = edgeAt(e);
            if (predicate(edge))
                result.push_back(std::move(edge));
        });
        return result;
    }

    // ---- Copies ----

    // A graph with the same options, graph label, nodes, edges and parents; labels are shared.
    Graph copy() const
    {
        Graph result(m_options);
        result.m_graphLabel = m_graphLabel;
        forEachNodeAt([&](int v) { result.setNode(nameAt(v), labelAt(v)); });
        forEachEdgeAt([&](int e) {
            const EdgeRec &edge = edgeRec(e);
            result.setEdge(nameAt(edge.v), nameAt(edge.w), edge.label, edge.name);
        });
        if (m_options.compound) {
            forEachNodeAt([&](int v) {
                if (parentAt(v) != none)
                    result.setParent(nameAt(v), nameAt(parentAt(v)));
            });
        }
        return result;
    }
    // The subgraph of the nodes for which predicate holds; labels are shared. A kept node whose
    // parent is dropped becomes top-level.
    Graph filterNodes(const std::function<bool(const std::string &)> &predicate) const
    {
        Graph result(m_options);
        result.m_graphLabel = m_graphLabel;
        forEachNodeAt([&](int v) {
            if (predicate(nameAt(v)))
                result.setNode(nameAt(v), labelAt(v));
        });
        forEachEdgeAt([&](int e) {
            const EdgeRec &edge = edgeRec(e);
            if (result.hasNode(nameAt(edge.v)) && result.hasNode(nameAt(edge.w)))
                result.setEdge(nameAt(edge.v), nameAt(edge.w), edge.label, edge.name);
        });
        if (m_options.compound) {
            forEachNodeAt([&](int v) {
                const int p = parentAt(v);
                if (p != none && result.hasNode(nameAt(v)) && result.hasNode(nameAt(p)))
                    result.setParent(nameAt(v), nameAt(p));
            });
        }
        return result;
    }

    // ---- By index ----
    //
    // The same graph seen through node and edge indices. An index passed in must be one this graph
    // handed out and whose node or edge still exists (checked only where a function says so).

    // The node's index, or none.
    int indexOf(std::string_view v) const
    {
        return m_nodeTable.find(nameHash(v), [&](int i) { return rec(i).name == v; });
    }
    // One past the largest node index handed out so far.
    int nodeIndexEnd() const { return static_cast<int>(m_nodes.size()); }
    // Whether index v names a node that exists.
    bool hasNodeAt(int v) const { return v >= 0 && v < nodeIndexEnd() && m_nodes[static_cast<std::size_t>(v)].alive; }
    const std::string &nameAt(int v) const { return rec(v).name; }
    const NodeLabelPtr &labelAt(int v) const { return rec(v).label; }
    // setNode by name, returning the node's index.
    int ensureNode(const std::string &v, NodeLabelPtr label = nullptr)
    {
        const std::size_t hash = nameHash(v);
        if (const int i = m_nodeTable.find(hash, [&](int at) { return rec(at).name == v; }); i != none) {
            if (label)
                rec(i).label = std::move(label);
            return i;
        }
        if (!label && m_defaultNodeLabelFn)
            label = m_defaultNodeLabelFn(v);
        const int i = nodeIndexEnd();
        NodeRec node;
        node.name = v;
        node.hash = hash;
        node.alive = true;
        node.label = std::move(label);
        m_nodes.push_back(std::move(node));
        m_nodeTable.insert(i, hash);
        ++m_nodeCount;
        if (m_options.compound)
            linkChild(none, i);
        return i;
    }
    // Room for this many nodes and edges in all, without growing the storage while they are added.
    void reserve(std::size_t nodes, std::size_t edges)
    {
        m_nodes.reserve(nodes);
        m_edges.reserve(edges);
        m_nodeTable.reserve(nodes);
        m_edgeTable.reserve(edges);
    }
    void removeNodeAt(int v)
    {
        while (rec(v).inHead != none)
            removeEdgeAt(rec(v).inHead);
        while (rec(v).outHead != none)
            removeEdgeAt(rec(v).outHead);
        if (m_options.compound) {
            unlinkChild(v);
            while (rec(v).firstChild != none) {
                const int c = rec(v).firstChild;
                unlinkChild(c);
                linkChild(none, c);
            }
        }
        m_nodeTable.erase(rec(v).hash, v);
        rec(v) = NodeRec{};
        --m_nodeCount;
    }

    int parentAt(int v) const { return rec(v).parent; }
    bool isLeafAt(int v) const { return rec(v).firstChild == none; }
    // setParent by index; parent none moves v to the top level. Throws as setParent does.
    void setParentAt(int v, int parent)
    {
        if (!m_options.compound)
            throw GraphError::parentOnNonCompound();
        if (parent != none) {
            if (parent == v)
                throw GraphError::cycleDetected(nameAt(parent), nameAt(v));
            // Only a node with children can lie above the new parent; skipping the walk for leaves
            // keeps building deep hierarchies linear.
            if (!isLeafAt(v)) {
                for (int a = parentAt(parent); a != none; a = parentAt(a)) {
                    if (a == v)
                        throw GraphError::cycleDetected(nameAt(parent), nameAt(v));
                }
            }
        }
        if (rec(v).parent == parent)
            return;
        unlinkChild(v);
        linkChild(parent, v);
    }
    // fn(child index) for the children of v in node order; v none: the top-level nodes (every
    // node of a flat graph).
    template<typename Fn>
    void forEachChildAt(int v, Fn &&fn) const
    {
        if (!m_options.compound) {
            if (v == none)
                forEachNodeAt(fn);
            return;
        }
        for (int c = v == none ? m_rootFirst : rec(v).firstChild; c != none; c = rec(c).nextSibling)
            fn(c);
    }

    // The first child of v (none: the first top-level node) and the next sibling of c, for walking
    // the hierarchy of a compound graph without lists.
    int firstChildAt(int v) const { return v == none ? m_rootFirst : rec(v).firstChild; }
    int nextSiblingAt(int c) const { return rec(c).nextSibling; }

    // fn(node index) for every node, in node order.
    template<typename Fn>
    void forEachNodeAt(Fn &&fn) const
    {
        for (int v = 0; v < nodeIndexEnd(); ++v) {
            if (m_nodes[static_cast<std::size_t>(v)].alive)
                fn(v);
        }
    }

    // One past the largest edge index handed out so far.
    int edgeIndexEnd() const { return static_cast<int>(m_edges.size()); }
    bool hasEdgeAt(int e) const
    {
        return e >= 0 && e < edgeIndexEnd() && m_edges[static_cast<std::size_t>(e)].v != none;
    }
    // The ends of edge e in the order of its identity.
    int tailAt(int e) const { return edgeRec(e).v; }
    int headAt(int e) const { return edgeRec(e).w; }
    const std::optional<std::string> &edgeNameAt(int e) const { return edgeRec(e).name; }
    const EdgeLabelPtr &edgeLabelAt(int e) const { return edgeRec(e).label; }
    Edge edgeAt(int e) const
    {
        const EdgeRec &edge = edgeRec(e);
        return Edge(nameAt(edge.v), nameAt(edge.w), edge.name);
    }
    // The edge between the nodes v and w with this name (ignored on a simple graph), or none.
    int findEdgeAt(int v, int w, const std::optional<std::string> &name) const
    {
        if (!m_options.directed && v != w && nameAt(w) < nameAt(v))
            std::swap(v, w);
        const int first = firstEdgeBetween(v, w);
        for (int e = first; e != none; e = edgeRec(e).nextSameEnds) {
            if (!m_options.multigraph || edgeRec(e).name == name)
                return e;
        }
        return none;
    }
    // setEdge between existing nodes, returning the edge's index.
    int setEdgeAt(int v, int w, EdgeLabelPtr label = nullptr, const std::optional<std::string> &name = std::nullopt)
    {
        // An end without edges (a node just added) needs no look-up.
        const bool mayExist = rec(v).outCount + rec(v).inCount != 0 && rec(w).outCount + rec(w).inCount != 0;
        if (const int e = mayExist ? findEdgeAt(v, w, name) : none; e != none) {
            if (label)
                m_edges[static_cast<std::size_t>(e)].label = std::move(label);
            return e;
        }
        if (name && !m_options.multigraph)
            throw GraphError::namedEdgeOnNonMultigraph();
        if (!label && m_defaultEdgeLabelFn)
            label = m_defaultEdgeLabelFn(nameAt(v), nameAt(w), name);
        return appendEdge(v, w, std::move(label), name);
    }
    void removeEdgeAt(int e)
    {
        EdgeRec &edge = edgeRec(e);
        NodeRec &from = rec(edge.v);
        NodeRec &to = rec(edge.w);
        (edge.prevOut != none ? edgeRec(edge.prevOut).nextOut : from.outHead) = edge.nextOut;
        (edge.nextOut != none ? edgeRec(edge.nextOut).prevOut : from.outTail) = edge.prevOut;
        (edge.prevIn != none ? edgeRec(edge.prevIn).nextIn : to.inHead) = edge.nextIn;
        (edge.nextIn != none ? edgeRec(edge.nextIn).prevIn : to.inTail) = edge.prevIn;
        --from.outCount;
        --to.inCount;
        const std::size_t hash = endsHash(edge.v, edge.w);
        const int first = firstEdgeBetween(edge.v, edge.w);
        if (first == e) {
            if (edge.nextSameEnds == none)
                m_edgeTable.erase(hash, e);
            else
                m_edgeTable.replace(hash, e, edge.nextSameEnds);
        } else {
            int before = first;
            while (edgeRec(before).nextSameEnds != e)
                before = edgeRec(before).nextSameEnds;
            edgeRec(before).nextSameEnds = edge.nextSameEnds;
        }
        edgeRec(e) = EdgeRec{};
        --m_edgeCount;
    }

    // fn(edge index) for every edge, in edge order.
    template<typename Fn>
    void forEachEdgeAt(Fn &&fn) const
    {
        for (int e = 0; e < edgeIndexEnd(); ++e) {
            if (m_edges[static_cast<std::size_t>(e)].v != none)
                fn(e);
        }
    }
    // The in- and out-edges of node v, in the order they were added: first edge, then next.
    int firstInAt(int v) const { return rec(v).inHead; }
    int nextInAt(int e) const { return edgeRec(e).nextIn; }
    int firstOutAt(int v) const { return rec(v).outHead; }
    int nextOutAt(int e) const { return edgeRec(e).nextOut; }
    template<typename Fn>
    void forEachInEdgeAt(int v, Fn &&fn) const
    {
        for (int e = rec(v).inHead; e != none; e = edgeRec(e).nextIn)
            fn(e);
    }
    template<typename Fn>
    void forEachOutEdgeAt(int v, Fn &&fn) const
    {
        for (int e = rec(v).outHead; e != none; e = edgeRec(e).nextOut)
            fn(e);
    }
    // fn(node index) for the distinct tails of v's in-edges, in edge order.
    template<typename Fn>
    void forEachPredecessorAt(int v, Fn &&fn) const
    {
        forEachDistinctEnd(rec(v).inHead, rec(v).inCount, true, fn);
    }
    // fn(node index) for the distinct heads of v's out-edges, in edge order.
    template<typename Fn>
    void forEachSuccessorAt(int v, Fn &&fn) const
    {
        forEachDistinctEnd(rec(v).outHead, rec(v).outCount, false, fn);
    }
    int inDegreeAt(int v) const { return rec(v).inCount; }
    int outDegreeAt(int v) const { return rec(v).outCount; }

private:
    struct NodeRec {
        std::string name;
        std::size_t hash = 0;
        // False once the node is removed.
        bool alive = false;
        NodeLabelPtr label;
        int outHead = none;
        int outTail = none;
        int inHead = none;
        int inTail = none;
        int outCount = 0;
        int inCount = 0;
        // Compound hierarchy: siblings are kept in index order.
        int parent = none;
        int firstChild = none;
        int lastChild = none;
        int prevSibling = none;
        int nextSibling = none;
    };
    struct EdgeRec {
        // Ends in identity order; none once the edge is removed.
        int v = none;
        int w = none;
        // The name in the identity (always absent on a simple graph).
        std::optional<std::string> name;
        EdgeLabelPtr label;
        int prevOut = none;
        int nextOut = none;
        int prevIn = none;
        int nextIn = none;
        // The next edge between the same two ends (parallel edges of a multigraph).
        int nextSameEnds = none;
    };

    const NodeRec &rec(int v) const { return m_nodes[static_cast<std::size_t>(v)]; }
    NodeRec &rec(int v) { return m_nodes[static_cast<std::size_t>(v)]; }
    const EdgeRec &edgeRec(int e) const { return m_edges[static_cast<std::size_t>(e)]; }
    EdgeRec &edgeRec(int e) { return m_edges[static_cast<std::size_t>(e)]; }

    static std::size_t nameHash(std::string_view v) { return std::hash<std::string_view>{}(v); }
    static std::size_t endsHash(int v, int w)
    {
        // The two indices mixed into one number (splitmix64's finaliser).
        uint64_t x = (static_cast<uint64_t>(static_cast<uint32_t>(v)) << 32) | static_cast<uint32_t>(w);
        x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
        x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
        return static_cast<std::size_t>(x ^ (x >> 31));
    }
    // The first edge added between v and w (in identity order) that still exists, or none.
    int firstEdgeBetween(int v, int w) const
    {
        return m_edgeTable.find(endsHash(v, w), [&](int e) { return edgeRec(e).v == v && edgeRec(e).w == w; });
    }
    int findEdge(const std::string &v, const std::string &w, const std::optional<std::string> &name) const
    {
        const int from = indexOf(v);
        const int to = indexOf(w);
        return from == none || to == none ? none : findEdgeAt(from, to, name);
    }
    // fn(other end) for the distinct other ends of an in-list (tails) or out-list (heads), in list
    // order. Short lists look back along the list; long ones keep a set.
    template<typename Fn>
    void forEachDistinctEnd(int head, int count, bool tails, Fn &fn) const
    {
        const auto next = [&](int e) { return tails ? edgeRec(e).nextIn : edgeRec(e).nextOut; };
        const auto end = [&](int e) { return tails ? edgeRec(e).v : edgeRec(e).w; };
        if (count > 16) {
            std::unordered_set<int> seen;
            for (int e = head; e != none; e = next(e)) {
                if (seen.insert(end(e)).second)
                    fn(end(e));
            }
            return;
        }
        for (int e = head; e != none; e = next(e)) {
            bool earlier = false;
            for (int x = head; x != e && !earlier; x = next(x))
                earlier = end(x) == end(e);
            if (!earlier)
                fn(end(e));
        }
    }

    int appendEdge(int v, int w, EdgeLabelPtr label, const std::optional<std::string> &name)
    {
        if (!m_options.directed && v != w && nameAt(w) < nameAt(v))
            std::swap(v, w);
        const int e = edgeIndexEnd();
        EdgeRec edge;
        edge.v = v;
        edge.w = w;
        if (m_options.multigraph)
            edge.name = name;
        edge.label = std::move(label);
        NodeRec &from = rec(v);
        edge.prevOut = from.outTail;
        NodeRec &to = rec(w);
        edge.prevIn = to.inTail;
        const int first = firstEdgeBetween(v, w);
        m_edges.push_back(std::move(edge));
        if (first == none) {
            m_edgeTable.insert(e, endsHash(v, w));
        } else {
            int last = first;
            while (edgeRec(last).nextSameEnds != none)
                last = edgeRec(last).nextSameEnds;
            edgeRec(last).nextSameEnds = e;
        }
        NodeRec &source = rec(v);
        (source.outTail != none ? edgeRec(source.outTail).nextOut : source.outHead) = e;
        source.outTail = e;
        ++source.outCount;
        NodeRec &target = rec(w);
        (target.inTail != none ? edgeRec(target.inTail).nextIn : target.inHead) = e;
        target.inTail = e;
        ++target.inCount;
        ++m_edgeCount;
        return e;
    }

    // Links v into the child list of parent (none: the top level), keeping index order. New nodes
    // come last, so the walk back from the end is short in practice.
    void linkChild(int parent, int v)
    {
        int &first = parent == none ? m_rootFirst : rec(parent).firstChild;
        int &last = parent == none ? m_rootLast : rec(parent).lastChild;
        int after = last;
        while (after != none && after > v)
            after = rec(after).prevSibling;
        NodeRec &node = rec(v);
        node.parent = parent;
        node.prevSibling = after;
        node.nextSibling = after == none ? first : rec(after).nextSibling;
        (after == none ? first : rec(after).nextSibling) = v;
        (node.nextSibling == none ? last : rec(node.nextSibling).prevSibling) = v;
        if (parent != none)
            ++m_nestedCount;
    }
    void unlinkChild(int v)
    {
        NodeRec &node = rec(v);
        const int parent = node.parent;
        int &first = parent == none ? m_rootFirst : rec(parent).firstChild;
        int &last = parent == none ? m_rootLast : rec(parent).lastChild;
        (node.prevSibling == none ? first : rec(node.prevSibling).nextSibling) = node.nextSibling;
        (node.nextSibling == none ? last : rec(node.nextSibling).prevSibling) = node.prevSibling;
        node.prevSibling = none;
        node.nextSibling = none;
        node.parent = none;
        if (parent != none)
            --m_nestedCount;
    }

    void swapWith(Graph &other) noexcept
    {
        std::swap(m_options, other.m_options);
        m_graphLabel.swap(other.m_graphLabel);
        m_nodes.swap(other.m_nodes);
        m_nodeTable.swap(other.m_nodeTable);
        m_edges.swap(other.m_edges);
        m_edgeTable.swap(other.m_edgeTable);
        std::swap(m_nodeCount, other.m_nodeCount);
        std::swap(m_edgeCount, other.m_edgeCount);
        std::swap(m_rootFirst, other.m_rootFirst);
        std::swap(m_rootLast, other.m_rootLast);
        std::swap(m_nestedCount, other.m_nestedCount);
        std::swap(m_defaultNodeLabelFn, other.m_defaultNodeLabelFn);
        std::swap(m_defaultEdgeLabelFn, other.m_defaultEdgeLabelFn);
    }

    GraphOptions m_options;
    std::any m_graphLabel;
    std::vector<NodeRec> m_nodes;
    // The live nodes by name.
    IndexTable m_nodeTable;
    std::vector<EdgeRec> m_edges;
    // The first live edge between each two ends, by (tail index, head index).
    IndexTable m_edgeTable;
    int64_t m_nodeCount = 0;
    int64_t m_edgeCount = 0;
    // The top-level nodes of a compound graph, in index order.
    int m_rootFirst = none;
    int m_rootLast = none;
    // How many nodes have a parent.
    int64_t m_nestedCount = 0;
    DefaultNodeLabelFn m_defaultNodeLabelFn;
    DefaultEdgeLabelFn m_defaultEdgeLabelFn;
};

} // namespace mermaid::layered
