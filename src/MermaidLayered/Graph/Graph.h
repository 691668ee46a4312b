#pragma once

#include "MermaidLayered/Graph/Edge.h"
#include "MermaidLayered/Graph/EdgeId.h"
#include "MermaidLayered/Graph/GraphError.h"
#include "MermaidLayered/Graph/GraphOptions.h"

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace mermaid::layered {

// A compound multigraph of string-named nodes. Labels are shared objects: the graph holds
// std::shared_ptr<NodeLabel> / std::shared_ptr<EdgeLabel>, and a null pointer means "no label".
//
// Every listing follows insertion order (nodes by when they were added, edges by when they were
// added), never hash order. Internally each node keeps its in- and out-edges in intrusive lists and
// its children ordered by the node's insertion sequence, so removals and child listings do not scan
// the whole graph.
template<typename NodeLabel, typename EdgeLabel>
class Graph {
public:
    using NodeLabelPtr = std::shared_ptr<NodeLabel>;
    using EdgeLabelPtr = std::shared_ptr<EdgeLabel>;
    using DefaultNodeLabelFn = std::function<NodeLabelPtr(const std::string &)>;
    using DefaultEdgeLabelFn =
        std::function<EdgeLabelPtr(const std::string &, const std::string &, const std::optional<std::string> &)>;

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
        if (auto it = m_nodes.find(v); it != m_nodes.end()) {
            if (label)
                it->second.label = std::move(label);
            return *this;
        }
        if (!label && m_defaultNodeLabelFn)
            label = m_defaultNodeLabelFn(v);
        auto [slot, inserted] = m_nodes.try_emplace(v);
        (void)inserted;
        NodeRec *node = &slot->second;
        node->key = &slot->first;
        node->seq = m_nextSeq++;
        node->label = std::move(label);
        node->prev = m_lastNode;
        if (m_lastNode)
            m_lastNode->next = node;
        else
            m_firstNode = node;
        m_lastNode = node;
        if (m_options.compound)
            m_rootChildren.emplace(node->seq, node);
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
        const NodeRec *rec = find(v);
        return rec ? rec->label : nullptr;
    }
    bool hasNode(const std::string &v) const { return m_nodes.count(v) != 0; }
    Graph &removeNode(const std::string &v)
    {
        NodeRec *node = find(v);
        if (!node)
            return *this;
        while (node->inHead)
            removeEdgeRec(node->inHead);
        while (node->outHead)
            removeEdgeRec(node->outHead);
        if (m_options.compound) {
            childMapOf(node->parent).erase(node->seq);
            for (auto &[seq, child] : node->children) {
                child->parent = nullptr;
                m_rootChildren.emplace(seq, child);
            }
            node->children.clear();
            node->parent = nullptr;
        }
        if (node->prev)
            node->prev->next = node->next;
        else
            m_firstNode = node->next;
        if (node->next)
            node->next->prev = node->prev;
        else
            m_lastNode = node->prev;
        m_nodes.erase(m_nodes.find(v));
        return *this;
    }
    int64_t nodeCount() const { return static_cast<int64_t>(m_nodes.size()); }

    // ---- Edges ----

    // Adds the edge (creating missing ends first, even when the call then throws) or relabels it.
    Graph &setEdge(const std::string &v, const std::string &w, EdgeLabelPtr label = nullptr,
                   const std::optional<std::string> &name = std::nullopt)
    {
        EdgeId id = makeEdgeId(v, w, name);
        NodeRec *nodeV = find(v);
        if (!nodeV) {
            setNode(v);
            nodeV = find(v);
        }
        NodeRec *nodeW = find(w);
        if (!nodeW) {
            setNode(w);
            nodeW = find(w);
        }
        // The identity lists the ends in its own order (an undirected graph may swap them).
        NodeRec *from = id.v == v ? nodeV : nodeW;
        NodeRec *to = id.v == v ? nodeW : nodeV;
        if (auto it = m_edges.find(id); it != m_edges.end()) {
            if (label)
                it->second.label = std::move(label);
            return *this;
        }
        if (name && !m_options.multigraph)
            throw GraphError::namedEdgeOnNonMultigraph();
        if (!label && m_defaultEdgeLabelFn)
            label = m_defaultEdgeLabelFn(v, w, name);
        auto [slot, inserted] = m_edges.try_emplace(std::move(id));
        (void)inserted;
        EdgeRec *edge = &slot->second;
        edge->label = std::move(label);
        edge->edge = Edge(slot->first);
        edge->from = from;
        edge->to = to;
        // Global order.
        edge->prevAll = m_lastEdge;
        if (m_lastEdge)
            m_lastEdge->nextAll = edge;
        else
            m_firstEdge = edge;
        m_lastEdge = edge;
        // Out-list of v.
        edge->prevOut = edge->from->outTail;
        if (edge->from->outTail)
            edge->from->outTail->nextOut = edge;
        else
            edge->from->outHead = edge;
        edge->from->outTail = edge;
        ++edge->from->outCount;
        // In-list of w.
        edge->prevIn = edge->to->inTail;
        if (edge->to->inTail)
            edge->to->inTail->nextIn = edge;
        else
            edge->to->inHead = edge;
        edge->to->inTail = edge;
        ++edge->to->inCount;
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
        const EdgeRec *rec = findEdge(makeEdgeId(v, w, name));
        return rec ? rec->label : nullptr;
    }
    EdgeLabelPtr edge(const EdgeId &id) const { return edge(id.v, id.w, id.name); }
    EdgeLabelPtr edge(const Edge &e) const { return edge(e.v, e.w, e.name); }
    bool hasEdge(const std::string &v, const std::string &w,
                 const std::optional<std::string> &name = std::nullopt) const
    {
        return findEdge(makeEdgeId(v, w, name)) != nullptr;
    }
    bool hasEdge(const EdgeId &id) const { return hasEdge(id.v, id.w, id.name); }
    bool hasEdge(const Edge &e) const { return hasEdge(e.v, e.w, e.name); }
    Graph &removeEdge(const std::string &v, const std::string &w, const std::optional<std::string> &name = std::nullopt)
    {
        if (EdgeRec *rec = findEdge(makeEdgeId(v, w, name)))
            removeEdgeRec(rec);
        return *this;
    }
    Graph &removeEdge(const EdgeId &id) { return removeEdge(id.v, id.w, id.name); }
    Graph &removeEdge(const Edge &e) { return removeEdge(e.v, e.w, e.name); }
    int64_t edgeCount() const { return static_cast<int64_t>(m_edges.size()); }
    // The edge as a map from "v", "w" and "name" to its parts.
    static std::map<std::string, std::optional<std::string>> edgeAsObj(const Edge &e)
    {
        return {{"v", e.v}, {"w", e.w}, {"name", e.name}};
    }

    // ---- Compound structure ----

    Graph &setParent(const std::string &v, const std::optional<std::string> &parent = std::nullopt)
    {
        if (!m_options.compound)
            throw GraphError::parentOnNonCompound();
        if (!hasNode(v))
            setNode(v);
        NodeRec *parentRec = nullptr;
        if (parent) {
            if (!hasNode(*parent))
                setNode(*parent);
            if (*parent == v)
                throw GraphError::cycleDetected(*parent, v);
            parentRec = find(*parent);
            // Only a node with children can lie above the new parent; skipping the walk for leaves
            // keeps building deep hierarchies linear.
            const NodeRec *node = find(v);
            if (!node->children.empty()) {
                for (const NodeRec *a = parentRec->parent; a; a = a->parent) {
                    if (a == node)
                        throw GraphError::cycleDetected(*parent, v);
                }
            }
        }
        NodeRec *node = find(v);
        childMapOf(node->parent).erase(node->seq);
        node->parent = parentRec;
        childMapOf(parentRec).emplace(node->seq, node);
        return *this;
    }
    std::optional<std::string> parent(const std::string &v) const
    {
        if (!m_options.compound)
            return std::nullopt;
        const NodeRec *rec = find(v);
        if (!rec || !rec->parent)
            return std::nullopt;
        return rec->parent->name();
    }
    // Children in node insertion order; without a node, the top-level nodes (all nodes on a flat
    // graph). Absent when the given node does not exist.
    std::optional<std::vector<std::string>> children(const std::optional<std::string> &v = std::nullopt) const
    {
        std::vector<std::string> result;
        if (!m_options.compound) {
            if (v)
                return hasNode(*v) ? std::optional(result) : std::nullopt;
            return nodes();
        }
        const std::map<uint64_t, NodeRec *> *kids = &m_rootChildren;
        if (v) {
            const NodeRec *rec = find(*v);
            if (!rec)
                return std::nullopt;
            kids = &rec->children;
        }
        result.reserve(kids->size());
        for (const auto &entry : *kids)
            result.push_back(entry.second->name());
        return result;
    }
    // Whether some node has a parent.
    bool isNested() const { return m_options.compound && m_rootChildren.size() != m_nodes.size(); }
    // Whether v has no children (a missing node counts as a leaf).
    bool isLeaf(const std::string &v) const
    {
        if (!m_options.compound)
            return true;
        const NodeRec *rec = find(v);
        return !rec || rec->children.empty();
    }
    // v's parent, its parent and so on, nearest first.
    std::vector<std::string> ancestors(const std::string &v) const
    {
        std::vector<std::string> result;
        if (!m_options.compound)
            return result;
        const NodeRec *rec = find(v);
        for (const NodeRec *a = rec ? rec->parent : nullptr; a; a = a->parent)
            result.push_back(a->name());
        return result;
    }
    std::set<std::string> descendants(const std::string &v) const
    {
        std::set<std::string> result;
        if (!m_options.compound)
            return result;
        const NodeRec *rec = find(v);
        if (!rec)
            return result;
        std::vector<const NodeRec *> stack{rec};
        while (!stack.empty()) {
            const NodeRec *top = stack.back();
            stack.pop_back();
            for (const auto &entry : top->children) {
                result.insert(entry.second->name());
                stack.push_back(entry.second);
            }
        }
        return result;
    }
    std::optional<std::string> lowestCommonAncestor(const std::string &a, const std::string &b) const
    {
        if (!m_options.compound)
            return std::nullopt;
        std::unordered_set<std::string> above;
        above.insert(a);
        for (auto &name : ancestors(a))
            above.insert(std::move(name));
        std::optional<std::string> x = b;
        while (x) {
            if (above.count(*x))
                return x;
            x = parent(*x);
        }
        return std::nullopt;
    }

    // ---- Queries ----

    std::vector<std::string> nodes() const
    {
        std::vector<std::string> result;
        result.reserve(m_nodes.size());
        for (const NodeRec *n = m_firstNode; n; n = n->next)
            result.push_back(n->name());
        return result;
    }
    std::vector<Edge> edges() const
    {
        std::vector<Edge> result;
        result.reserve(m_edges.size());
        for (const EdgeRec *e = m_firstEdge; e; e = e->nextAll)
            result.push_back(e->edge);
        return result;
    }
    std::vector<std::string> sources() const
    {
        std::vector<std::string> result;
        for (const NodeRec *n = m_firstNode; n; n = n->next) {
            if (!n->inHead)
                result.push_back(n->name());
        }
        return result;
    }
    std::vector<std::string> sinks() const
    {
        std::vector<std::string> result;
        for (const NodeRec *n = m_firstNode; n; n = n->next) {
            if (!n->outHead)
                result.push_back(n->name());
        }
        return result;
    }
    // Edges whose w is v, in the order they were added; with u, only those whose v is u.
    std::optional<std::vector<Edge>> inEdges(const std::string &v,
                                             const std::optional<std::string> &u = std::nullopt) const
    {
        const NodeRec *rec = find(v);
        if (!rec)
            return std::nullopt;
        std::vector<Edge> result;
        result.reserve(static_cast<std::size_t>(rec->inCount));
        for (const EdgeRec *e = rec->inHead; e; e = e->nextIn) {
            if (!u || e->edge.v == *u)
                result.push_back(e->edge);
        }
        return result;
    }
    // Edges whose v is v, in the order they were added; with w, only those whose w is w.
    std::optional<std::vector<Edge>> outEdges(const std::string &v,
                                              const std::optional<std::string> &w = std::nullopt) const
    {
        const NodeRec *rec = find(v);
        if (!rec)
            return std::nullopt;
        std::vector<Edge> result;
        result.reserve(static_cast<std::size_t>(rec->outCount));
        for (const EdgeRec *e = rec->outHead; e; e = e->nextOut) {
            if (!w || e->edge.w == *w)
                result.push_back(e->edge);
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
        const NodeRec *rec = find(v);
        for (const EdgeRec *e = rec->outHead; e; e = e->nextOut) {
            if (u && e->edge.w != *u)
                continue;
            // A self-loop is already listed among the in-edges.
            if (e->edge.v == e->edge.w)
                continue;
            result->push_back(e->edge);
        }
        return result;
    }
    std::optional<std::vector<std::string>> predecessors(const std::string &v) const
    {
        const NodeRec *rec = find(v);
        if (!rec)
            return std::nullopt;
        std::vector<std::string> result;
        std::unordered_set<const NodeRec *> seen;
        for (const EdgeRec *e = rec->inHead; e; e = e->nextIn) {
            if (seen.insert(e->from).second)
                result.push_back(e->from->name());
        }
        return result;
    }
    std::optional<std::vector<std::string>> successors(const std::string &v) const
    {
        const NodeRec *rec = find(v);
        if (!rec)
            return std::nullopt;
        std::vector<std::string> result;
        std::unordered_set<const NodeRec *> seen;
        for (const EdgeRec *e = rec->outHead; e; e = e->nextOut) {
            if (seen.insert(e->to).second)
                result.push_back(e->to->name());
        }
        return result;
    }
    // Predecessors first, then the successors not yet listed.
    std::optional<std::vector<std::string>> neighbors(const std::string &v) const
    {
        const NodeRec *rec = find(v);
        if (!rec)
            return std::nullopt;
        std::vector<std::string> result;
        std::unordered_set<const NodeRec *> seen;
        for (const EdgeRec *e = rec->inHead; e; e = e->nextIn) {
            if (seen.insert(e->from).second)
                result.push_back(e->from->name());
        }
        for (const EdgeRec *e = rec->outHead; e; e = e->nextOut) {
            if (seen.insert(e->to).second)
                result.push_back(e->to->name());
        }
        return result;
    }
    std::vector<Edge> filterEdges(const std::function<bool(const Edge &)> &predicate) const
    {
        std::vector<Edge> result;
        for (const EdgeRec *e = m_firstEdge; e; e = e->nextAll) {
            if (predicate(e->edge))
                result.push_back(e->edge);
        }
        return result;
    }

    // Visitors over the graph's own records, in the same orders as the listings above, without
    // building lists: fn(name, label) per node, fn(edge, label) per edge.
    template<typename Fn>
    void forEachNode(Fn &&fn) const
    {
        for (const NodeRec *n = m_firstNode; n; n = n->next)
            fn(n->name(), n->label);
    }
    template<typename Fn>
    void forEachEdge(Fn &&fn) const
    {
        for (const EdgeRec *e = m_firstEdge; e; e = e->nextAll)
            fn(e->edge, e->label);
    }
    // Out-edges of v in the order they were added; nothing for a missing node.
    template<typename Fn>
    void forEachOutEdge(const std::string &v, Fn &&fn) const
    {
        if (const NodeRec *rec = find(v)) {
            for (const EdgeRec *e = rec->outHead; e; e = e->nextOut)
                fn(e->edge, e->label);
        }
    }
    // In-edges of v in the order they were added; nothing for a missing node.
    template<typename Fn>
    void forEachInEdge(const std::string &v, Fn &&fn) const
    {
        if (const NodeRec *rec = find(v)) {
            for (const EdgeRec *e = rec->inHead; e; e = e->nextIn)
                fn(e->edge, e->label);
        }
    }

    // ---- Copies ----

    // A graph with the same options, graph label, nodes, edges and parents; labels are shared.
    Graph copy() const
    {
        Graph result(m_options);
        result.m_graphLabel = m_graphLabel;
        for (const NodeRec *n = m_firstNode; n; n = n->next)
            result.setNode(n->name(), n->label);
        for (const EdgeRec *e = m_firstEdge; e; e = e->nextAll)
            result.setEdge(e->edge.v, e->edge.w, e->label, e->edge.name);
        if (m_options.compound) {
            for (const NodeRec *n = m_firstNode; n; n = n->next) {
                if (n->parent)
                    result.setParent(n->name(), n->parent->name());
            }
        }
        return result;
    }
    // The subgraph of the nodes for which predicate holds; labels are shared. A kept node whose
    // parent is dropped becomes top-level.
    Graph filterNodes(const std::function<bool(const std::string &)> &predicate) const
    {
        Graph result(m_options);
        result.m_graphLabel = m_graphLabel;
        for (const NodeRec *n = m_firstNode; n; n = n->next) {
            if (predicate(n->name()))
                result.setNode(n->name(), n->label);
        }
        for (const EdgeRec *e = m_firstEdge; e; e = e->nextAll) {
            if (!result.hasNode(e->edge.v) || !result.hasNode(e->edge.w))
                continue;
            try {
                result.setEdge(e->edge.v, e->edge.w, e->label, e->edge.name);
            } catch (const GraphError &) {
            }
        }
        if (m_options.compound) {
            for (const NodeRec *n = result.m_firstNode; n; n = n->next) {
                const NodeRec *source = find(n->name());
                if (source->parent && result.hasNode(source->parent->name())) {
                    try {
                        result.setParent(n->name(), source->parent->name());
                    } catch (const GraphError &) {
                    }
                }
            }
        }
        return result;
    }

private:
    struct NodeRec;
    struct EdgeRec {
        Edge edge;
        EdgeLabelPtr label;
        NodeRec *from = nullptr;
        NodeRec *to = nullptr;
        EdgeRec *prevAll = nullptr;
        EdgeRec *nextAll = nullptr;
        EdgeRec *prevOut = nullptr;
        EdgeRec *nextOut = nullptr;
        EdgeRec *prevIn = nullptr;
        EdgeRec *nextIn = nullptr;
    };
    struct NodeRec {
        // The node's name, which is its key in m_nodes (map entries never move).
        const std::string *key = nullptr;
        const std::string &name() const { return *key; }
        NodeLabelPtr label;
        uint64_t seq = 0;
        NodeRec *prev = nullptr;
        NodeRec *next = nullptr;
        EdgeRec *outHead = nullptr;
        EdgeRec *outTail = nullptr;
        EdgeRec *inHead = nullptr;
        EdgeRec *inTail = nullptr;
        int64_t outCount = 0;
        int64_t inCount = 0;
        NodeRec *parent = nullptr;
        // Children keyed by their insertion sequence, so they list in node insertion order.
        std::map<uint64_t, NodeRec *> children;
    };

    EdgeId makeEdgeId(const std::string &v, const std::string &w, const std::optional<std::string> &name) const
    {
        // std::string compares as unsigned bytes, which is code-point order for UTF-8.
        const bool swap = !m_options.directed && v != w && w < v;
        return EdgeId{swap ? w : v, swap ? v : w, m_options.multigraph ? name : std::nullopt};
    }
    NodeRec *find(const std::string &v) const
    {
        auto it = m_nodes.find(v);
        return it == m_nodes.end() ? nullptr : const_cast<NodeRec *>(&it->second);
    }
    EdgeRec *findEdge(const EdgeId &id) const
    {
        auto it = m_edges.find(id);
        return it == m_edges.end() ? nullptr : const_cast<EdgeRec *>(&it->second);
    }
    std::map<uint64_t, NodeRec *> &childMapOf(NodeRec *parent) { return parent ? parent->children : m_rootChildren; }
    void removeEdgeRec(EdgeRec *edge)
    {
        if (edge->prevAll)
            edge->prevAll->nextAll = edge->nextAll;
        else
            m_firstEdge = edge->nextAll;
        if (edge->nextAll)
            edge->nextAll->prevAll = edge->prevAll;
        else
            m_lastEdge = edge->prevAll;

        NodeRec *from = edge->from;
        if (edge->prevOut)
            edge->prevOut->nextOut = edge->nextOut;
        else
            from->outHead = edge->nextOut;
        if (edge->nextOut)
            edge->nextOut->prevOut = edge->prevOut;
        else
            from->outTail = edge->prevOut;
        --from->outCount;

        NodeRec *to = edge->to;
        if (edge->prevIn)
            edge->prevIn->nextIn = edge->nextIn;
        else
            to->inHead = edge->nextIn;
        if (edge->nextIn)
            edge->nextIn->prevIn = edge->prevIn;
        else
            to->inTail = edge->prevIn;
        --to->inCount;

        m_edges.erase(m_edges.find(edge->edge.id()));
    }
    void swapWith(Graph &other) noexcept
    {
        std::swap(m_options, other.m_options);
        m_graphLabel.swap(other.m_graphLabel);
        m_nodes.swap(other.m_nodes);
        m_edges.swap(other.m_edges);
        std::swap(m_firstNode, other.m_firstNode);
        std::swap(m_lastNode, other.m_lastNode);
        std::swap(m_firstEdge, other.m_firstEdge);
        std::swap(m_lastEdge, other.m_lastEdge);
        m_rootChildren.swap(other.m_rootChildren);
        std::swap(m_nextSeq, other.m_nextSeq);
        std::swap(m_defaultNodeLabelFn, other.m_defaultNodeLabelFn);
        std::swap(m_defaultEdgeLabelFn, other.m_defaultEdgeLabelFn);
    }

    GraphOptions m_options;
    std::any m_graphLabel;
    // Node-based maps: records stay where they are while the maps grow.
    std::unordered_map<std::string, NodeRec> m_nodes;
    std::unordered_map<EdgeId, EdgeRec, EdgeIdHash> m_edges;
    NodeRec *m_firstNode = nullptr;
    NodeRec *m_lastNode = nullptr;
    EdgeRec *m_firstEdge = nullptr;
    EdgeRec *m_lastEdge = nullptr;
    std::map<uint64_t, NodeRec *> m_rootChildren;
    uint64_t m_nextSeq = 0;
    DefaultNodeLabelFn m_defaultNodeLabelFn;
    DefaultEdgeLabelFn m_defaultEdgeLabelFn;
};

} // namespace mermaid::layered
