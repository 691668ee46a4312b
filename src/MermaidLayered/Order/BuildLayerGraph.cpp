#include "MermaidLayered/Order/BuildLayerGraph.h"

#include "MermaidLayered/Layout/LabelInternals.h"

#include <algorithm>
#include <utility>

namespace mermaid::layered::BuildLayerGraph {

void LayerGraph::reserve(std::size_t nodes, std::size_t edges)
{
    m_nodes.reserve(nodes + 1);
    m_edges.reserve(edges);
}

int LayerGraph::addNode(int node, int64_t order)
{
    const int v = size();
    Node added;
    added.node = node;
    added.order = order;
    m_nodes.push_back(added);
    ++m_size;
    return v;
}

void LayerGraph::setBorders(int v, int left, int right)
{
    at(v).borderLeft = left;
    at(v).borderRight = right;
}

void LayerGraph::addEdge(int from, int to, int64_t weight)
{
    m_edges.push_back(PendingEdge{to, from, weight});
}

void LayerGraph::finish()
{
    m_nodes.push_back(Node{});
    const auto n = static_cast<std::size_t>(m_size);
    // Children, grouped by parent in node order: count, then hand out places from the back, so that
    // each start ends where the group begins.
    for (Node &node : m_nodes)
        node.childStart = 0;
    for (std::size_t v = 0; v < n; ++v) {
        if (m_nodes[v].parent != none)
            ++m_nodes[static_cast<std::size_t>(m_nodes[v].parent)].childStart;
    }
    int total = 0;
    for (Node &node : m_nodes) {
        total += node.childStart;
        node.childStart = total;
    }
    m_childList.assign(static_cast<std::size_t>(total), none);
    for (std::size_t v = n; v-- > 0;) {
        if (m_nodes[v].parent != none)
            m_childList[static_cast<std::size_t>(--m_nodes[static_cast<std::size_t>(m_nodes[v].parent)].childStart)] =
                static_cast<int>(v);
    }
    // In-edges, grouped by head in the order added the same way; an edge from a tail already
    // listed adds its weight to the earlier one.
    for (Node &node : m_nodes)
        node.inStart = 0;
    for (const PendingEdge &edge : m_edges)
        ++m_nodes[static_cast<std::size_t>(edge.to)].inStart;
    total = 0;
    for (Node &node : m_nodes) {
        total += node.inStart;
        node.inStart = total;
    }
    m_inList.assign(m_edges.size(), InEdge{none, 0});
    for (std::size_t k = m_edges.size(); k-- > 0;) {
        const PendingEdge &edge = m_edges[k];
        m_inList[static_cast<std::size_t>(--m_nodes[static_cast<std::size_t>(edge.to)].inStart)] = InEdge{edge.from, edge.weight};
    }
    std::size_t kept = 0;
    for (std::size_t v = 0; v < n; ++v) {
        const auto begin = static_cast<std::size_t>(m_nodes[v].inStart);
        const auto end = static_cast<std::size_t>(m_nodes[v + 1].inStart);
        m_nodes[v].inStart = static_cast<int>(kept);
        const std::size_t first = kept;
        for (std::size_t k = begin; k < end; ++k) {
            const InEdge edge = m_inList[k];
            std::size_t j = first;
            while (j < kept && m_inList[j].from != edge.from)
                ++j;
            if (j < kept)
                m_inList[j].weight += edge.weight;
            else
                m_inList[kept++] = edge;
        }
    }
    m_nodes[n].inStart = static_cast<int>(kept);
    m_inList.resize(kept);
    m_inList.shrink_to_fit();
    m_nodes.shrink_to_fit();
    m_edges.clear();
    m_edges.shrink_to_fit();
}

std::span<const int> LayerGraph::children(int v) const
{
    const auto i = static_cast<std::size_t>(v);
    return {m_childList.data() + m_nodes[i].childStart,
            static_cast<std::size_t>(m_nodes[i + 1].childStart - m_nodes[i].childStart)};
}

std::span<const LayerGraph::InEdge> LayerGraph::inEdges(int v) const
{
    const auto i = static_cast<std::size_t>(v);
    return {m_inList.data() + m_nodes[i].inStart, static_cast<std::size_t>(m_nodes[i + 1].inStart - m_nodes[i].inStart)};
}

std::string createRootNode(const LayoutGraph &g)
{
    for (int64_t i = 0;; ++i) {
        std::string name = "_root" + std::to_string(i);
        if (!g.hasNode(name))
            return name;
    }
}

// What building many layer graphs reads of a layout graph, taken once into packed lists.
struct NodeFacts {
    // Each node's edges as (other end, weight), in the order the graph lists them: node v's are
    // [start[v], start[v + 1]) of list.
    struct Adjacency {
        std::vector<int> start;
        std::vector<std::pair<int, int64_t>> list;

        std::span<const std::pair<int, int64_t>> of(int v) const
        {
            const auto i = static_cast<std::size_t>(v);
            return {list.data() + start[i], static_cast<std::size_t>(start[i + 1] - start[i])};
        }
    };

    explicit NodeFacts(const LayoutGraph &g)
    {
        const auto n = static_cast<std::size_t>(g.nodeIndexEnd());
        order.assign(n, 0);
        parent.assign(n, LayoutGraph::none);
        spans.assign(n, false);
        low.assign(n, 0);
        high.assign(n, -1);
        g.forEachNodeAt([&](int v) {
            const auto i = static_cast<std::size_t>(v);
            if (g.isCompound())
                parent[i] = g.parentAt(v);
            const auto &label = g.labelAt(v);
            if (!label)
                return;
            const auto &extras = internal(*label).extra();
            order[i] = label->order;
            spans[i] = extras.minRank.has_value();
            const bool ranged = extras.minRank && extras.maxRank;
            low[i] = ranged ? *extras.minRank : label->rank;
            high[i] = ranged ? *extras.maxRank : label->rank;
        });
        // A node's edges are listed in the order they were added, which is the order of their
        // indices: counting by end and filling in edge order keeps it.
        in.start.assign(n + 1, 0);
        out.start.assign(n + 1, 0);
        g.forEachEdgeAt([&](int e) {
            ++in.start[static_cast<std::size_t>(g.headAt(e)) + 1];
            ++out.start[static_cast<std::size_t>(g.tailAt(e)) + 1];
        });
        for (std::size_t v = 1; v <= n; ++v) {
            in.start[v] += in.start[v - 1];
            out.start[v] += out.start[v - 1];
        }
        in.list.resize(static_cast<std::size_t>(in.start[n]));
        out.list.resize(static_cast<std::size_t>(out.start[n]));
        std::vector<int> inNext(in.start.begin(), in.start.end() - 1);
        std::vector<int> outNext(out.start.begin(), out.start.end() - 1);
        g.forEachEdgeAt([&](int e) {
            const auto &label = g.edgeLabelAt(e);
            const int64_t weight = label ? label->weight : 1;
            const int tail = g.tailAt(e);
            const int head = g.headAt(e);
            in.list[static_cast<std::size_t>(inNext[static_cast<std::size_t>(head)]++)] = {tail, weight};
            out.list[static_cast<std::size_t>(outNext[static_cast<std::size_t>(tail)]++)] = {head, weight};
        });
    }

    // Each node's order (0 without a label), its compound parent (none at the top), whether it is
    // a subgraph with a rank span, and the ranks it is a node of: its span, else its rank (none
    // without a label: low > high).
    std::vector<int64_t> order;
    std::vector<int> parent;
    std::vector<bool> spans;
    std::vector<int64_t> low;
    std::vector<int64_t> high;
    Adjacency in;
    Adjacency out;
};

namespace {

// Builds layer graphs of one layout graph, with one map from layout node to local node kept
// (cleared after each build) for all of them.
class Builder {
public:
    explicit Builder(const LayoutGraph &g)
        : m_g(g)
        , m_local(static_cast<std::size_t>(g.nodeIndexEnd()), none)
    {
    }

    // Builds that read the nodes and edges from facts (taken from g) instead of from g: the
    // candidates are then taken as nodes of the rank without looking again.
    Builder(const LayoutGraph &g, const NodeFacts &facts)
        : Builder(g)
    {
        m_facts = &facts;
    }

    LayerGraph build(int64_t rank, bool useInEdges, std::span<const int> candidates)
    {
        LayerGraph lg;
        // Room for the rank's nodes, the root and one other end per edge (an upper bound), and the
        // edges; finish() gives back what the nodes did not take.
        const NodeFacts::Adjacency *adjacency = m_facts ? (useInEdges ? &m_facts->in : &m_facts->out) : nullptr;
        std::size_t edges = 0;
        for (const int v : candidates) {
            edges += adjacency ? adjacency->of(v).size()
                               : static_cast<std::size_t>(useInEdges ? m_g.inDegreeAt(v) : m_g.outDegreeAt(v));
        }
        lg.reserve(candidates.size() + 1 + edges, edges);
        lg.rootName = createRootNode(m_g);
        m_entered.clear();
        m_borders.clear();
        // The local node of layout node v, entering it with the order v has in g when new.
        const auto localOf = [&](int v) {
            int &local = m_local[static_cast<std::size_t>(v)];
            if (local == none) {
                local = lg.addNode(v, orderOf(v));
                m_entered.push_back(v);
            }
            return local;
        };
        for (const int v : candidates) {
            if (!m_facts && !ofRank(v, rank))
                continue;
            const int local = localOf(v);
            if (lg.root == none)
                lg.root = lg.addNode(none, 0);
            const int parent = m_facts ? m_facts->parent[static_cast<std::size_t>(v)]
                               : m_g.isCompound() ? m_g.parentAt(v)
                                                  : LayoutGraph::none;
            lg.setParent(local, parent != LayoutGraph::none ? localOf(parent) : lg.root);
            if (adjacency) {
                for (const auto &[other, weight] : adjacency->of(v))
                    lg.addEdge(localOf(other), local, weight);
            } else {
                const auto addEdge = [&](int e) {
                    const int other = m_g.tailAt(e) == v ? m_g.headAt(e) : m_g.tailAt(e);
                    const auto &edgeLabel = m_g.edgeLabelAt(e);
                    lg.addEdge(localOf(other), local, edgeLabel ? edgeLabel->weight : 1);
                };
                if (useInEdges)
                    m_g.forEachInEdgeAt(v, addEdge);
                else
                    m_g.forEachOutEdgeAt(v, addEdge);
            }
            if (m_facts ? m_facts->spans[static_cast<std::size_t>(v)] : internal(*m_g.labelAt(v)).extra().minRank.has_value()) {
                const auto &extras = internal(*m_g.labelAt(v)).extra();
                const auto left = extras.borderLeft.find(rank);
                const auto right = extras.borderRight.find(rank);
                if (left != extras.borderLeft.end() && right != extras.borderRight.end())
                    m_borders.push_back(Borders{local, &left->second, &right->second});
            }
        }
        if (lg.root == none)
            lg.root = lg.addNode(none, 0);
        // A border node that is not a node of this rank still takes its place in the sort: it
        // enters last, with neither parent nor edges.
        for (const Borders &borders : m_borders) {
            const int left = m_g.indexOf(*borders.left);
            const int right = m_g.indexOf(*borders.right);
            lg.setBorders(borders.local, left != LayoutGraph::none ? localOf(left) : lg.addNode(none, 0),
                          right != LayoutGraph::none ? localOf(right) : lg.addNode(none, 0));
        }
        lg.finish();
        for (const int v : m_entered)
            m_local[static_cast<std::size_t>(v)] = none;
        return lg;
    }

    // Whether v is a node of this rank: labelled, and within its rank span or else of this rank.
    bool ofRank(int v, int64_t rank) const
    {
        const auto &label = m_g.labelAt(v);
        if (!label)
            return false;
        const auto &extras = internal(*label).extra();
        if (extras.minRank && extras.maxRank)
            return *extras.minRank <= rank && rank <= *extras.maxRank;
        return label->rank == rank;
    }

private:
    int64_t orderOf(int v) const
    {
        if (m_facts)
            return m_facts->order[static_cast<std::size_t>(v)];
        const auto &label = m_g.labelAt(v);
        return label ? label->order : 0;
    }

    struct Borders {
        int local;
        const std::string *left;
        const std::string *right;
    };

    const LayoutGraph &m_g;
    // Each layout node's local node in the layer graph being built (none otherwise), and the
    // layout nodes entered so far, to clear it again.
    std::vector<int> m_local;
    std::vector<int> m_entered;
    std::vector<Borders> m_borders;
    const NodeFacts *m_facts = nullptr;
};

} // namespace

LayerGraph build(const LayoutGraph &g, int64_t rank, const std::string &relationship,
                 const std::optional<std::vector<int>> &nodesWithRank)
{
    std::vector<int> candidates;
    if (nodesWithRank)
        candidates = *nodesWithRank;
    else
        g.forEachNodeAt([&](int v) { candidates.push_back(v); });
    return Builder(g).build(rank, relationship == inEdgesRelationship, candidates);
}

std::vector<LayerGraph> buildAll(const LayoutGraph &g, const std::vector<int64_t> &ranks,
                                 const std::string &relationship)
{
    return Batch(g).buildAll(ranks, relationship);
}

Batch::Batch(const LayoutGraph &g)
    : m_g(g)
    , m_facts(std::make_unique<NodeFacts>(g))
{
}

Batch::~Batch() = default;

std::vector<LayerGraph> Batch::buildAll(const std::vector<int64_t> &ranks, const std::string &relationship)
{
    // The nodes of each rank from 0 up to the largest one asked for, in node order (a subgraph on
    // every rank it spans, and only there), packed: rank r's nodes are [start[r], start[r + 1]) of the list.
    int64_t top = -1;
    for (const int64_t rank : ranks)
        top = std::max(top, rank);
    const auto rankCount = static_cast<std::size_t>(top + 1);
    std::vector<int> start(rankCount + 1, 0);
    std::vector<int> list;
    const NodeFacts &facts = *m_facts;
    const auto forEachRank = [&](int v, const auto &fn) {
        const auto i = static_cast<std::size_t>(v);
        for (int64_t r = std::max<int64_t>(facts.low[i], 0); r <= std::min(facts.high[i], top); ++r)
            fn(static_cast<std::size_t>(r));
    };
    m_g.forEachNodeAt([&](int v) { forEachRank(v, [&](std::size_t r) { ++start[r + 1]; }); });
    for (std::size_t r = 1; r <= rankCount; ++r)
        start[r] += start[r - 1];
    list.resize(static_cast<std::size_t>(start[rankCount]));
    std::vector<int> cursor(start.begin(), start.end() - 1);
    m_g.forEachNodeAt([&](int v) { forEachRank(v, [&](std::size_t r) { list[static_cast<std::size_t>(cursor[r]++)] = v; }); });

    Builder builder(m_g, facts);
    const bool useInEdges = relationship == inEdgesRelationship;
    std::vector<LayerGraph> result;
    result.reserve(ranks.size());
    for (const int64_t rank : ranks) {
        std::span<const int> nodes;
        if (rank >= 0) {
            const auto r = static_cast<std::size_t>(rank);
            nodes = {list.data() + start[r], static_cast<std::size_t>(start[r + 1] - start[r])};
        }
        result.push_back(builder.build(rank, useInEdges, nodes));
    }
    return result;
}

} // namespace mermaid::layered::BuildLayerGraph
