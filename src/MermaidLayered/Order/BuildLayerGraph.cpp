#include "MermaidLayered/Order/BuildLayerGraph.h"

#include "MermaidLayered/Layout/LabelInternals.h"

#include <map>

namespace mermaid::layered::BuildLayerGraph {

int LayerGraph::addNode(int node, int64_t order)
{
    const int v = size();
    m_node.push_back(node);
    m_order.push_back(order);
    m_labelled.push_back(1);
    m_parent.push_back(none);
    m_borderLeft.push_back(none);
    m_borderRight.push_back(none);
    return v;
}

void LayerGraph::setBorders(int v, int left, int right)
{
    m_borderLeft[static_cast<std::size_t>(v)] = left;
    m_borderRight[static_cast<std::size_t>(v)] = right;
}

void LayerGraph::addEdge(int from, int to, int64_t weight)
{
    m_edges.emplace_back(to, from, weight);
}

void LayerGraph::finish()
{
    const auto n = static_cast<std::size_t>(size());
    // Children, grouped by parent in node order (counting sort keeps the order within a group).
    m_childStart.assign(n + 1, 0);
    for (std::size_t v = 0; v < n; ++v) {
        if (m_parent[v] != none)
            ++m_childStart[static_cast<std::size_t>(m_parent[v]) + 1];
    }
    for (std::size_t v = 1; v <= n; ++v)
        m_childStart[v] += m_childStart[v - 1];
    m_childList.assign(static_cast<std::size_t>(m_childStart[n]), none);
    std::vector<int> cursor(m_childStart.begin(), m_childStart.end() - 1);
    for (std::size_t v = 0; v < n; ++v) {
        if (m_parent[v] != none)
            m_childList[static_cast<std::size_t>(cursor[static_cast<std::size_t>(m_parent[v])]++)] = static_cast<int>(v);
    }
    // In-edges, grouped by head in the order added; an edge from a tail already listed adds its
    // weight to the earlier one.
    m_inStart.assign(n + 1, 0);
    for (const auto &[to, from, weight] : m_edges)
        ++m_inStart[static_cast<std::size_t>(to) + 1];
    for (std::size_t v = 1; v <= n; ++v)
        m_inStart[v] += m_inStart[v - 1];
    std::vector<InEdge> grouped(m_edges.size());
    cursor.assign(m_inStart.begin(), m_inStart.end() - 1);
    for (const auto &[to, from, weight] : m_edges)
        grouped[static_cast<std::size_t>(cursor[static_cast<std::size_t>(to)]++)] = InEdge{from, weight};
    m_inList.clear();
    m_inList.reserve(grouped.size());
    std::vector<int> at(n, none);
    for (std::size_t v = 0; v < n; ++v) {
        const auto begin = static_cast<std::size_t>(m_inStart[v]);
        const auto end = static_cast<std::size_t>(m_inStart[v + 1]);
        m_inStart[v] = static_cast<int>(m_inList.size());
        for (std::size_t k = begin; k < end; ++k) {
            const InEdge &edge = grouped[k];
            int &slot = at[static_cast<std::size_t>(edge.from)];
            if (slot >= m_inStart[v]) {
                m_inList[static_cast<std::size_t>(slot)].weight += edge.weight;
            } else {
                slot = static_cast<int>(m_inList.size());
                m_inList.push_back(edge);
            }
        }
    }
    m_inStart[n] = static_cast<int>(m_inList.size());
    m_edges.clear();
    m_edges.shrink_to_fit();
}

std::span<const int> LayerGraph::children(int v) const
{
    const auto i = static_cast<std::size_t>(v);
    return {m_childList.data() + m_childStart[i], static_cast<std::size_t>(m_childStart[i + 1] - m_childStart[i])};
}

std::span<const LayerGraph::InEdge> LayerGraph::inEdges(int v) const
{
    const auto i = static_cast<std::size_t>(v);
    return {m_inList.data() + m_inStart[i], static_cast<std::size_t>(m_inStart[i + 1] - m_inStart[i])};
}

std::string createRootNode(const LayoutGraph &g)
{
    for (int64_t i = 0;; ++i) {
        std::string name = "_root" + std::to_string(i);
        if (!g.hasNode(name))
            return name;
    }
}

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

    LayerGraph build(int64_t rank, bool useInEdges, const std::vector<int> &candidates)
    {
        LayerGraph lg;
        lg.rootName = createRootNode(m_g);
        std::vector<int> entered;
        // The local node of layout node v, entering it with the order v has in g when new.
        const auto localOf = [&](int v) {
            int &local = m_local[static_cast<std::size_t>(v)];
            if (local == none) {
                const auto &label = m_g.labelAt(v);
                local = lg.addNode(v, label ? label->order : 0);
                entered.push_back(v);
            }
            return local;
        };
        std::vector<std::pair<int, std::pair<std::string, std::string>>> borders;
        for (const int v : candidates) {
            const auto &label = m_g.labelAt(v);
            if (!label)
                continue;
            const auto &extras = internal(*label).extra();
            const bool spans = extras.minRank && extras.maxRank;
            if (spans ? !(*extras.minRank <= rank && rank <= *extras.maxRank) : label->rank != rank)
                continue;
            const int local = localOf(v);
            if (lg.root == none)
                lg.root = lg.addNode(none, 0);
            const int parent = m_g.isCompound() ? m_g.parentAt(v) : LayoutGraph::none;
            lg.setParent(local, parent != LayoutGraph::none ? localOf(parent) : lg.root);
            const auto addEdge = [&](int e) {
                const int other = m_g.tailAt(e) == v ? m_g.headAt(e) : m_g.tailAt(e);
                const auto &edgeLabel = m_g.edgeLabelAt(e);
                lg.addEdge(localOf(other), local, edgeLabel ? edgeLabel->weight : 1);
            };
            if (useInEdges)
                m_g.forEachInEdgeAt(v, addEdge);
            else
                m_g.forEachOutEdgeAt(v, addEdge);
            if (extras.minRank) {
                const auto left = extras.borderLeft.find(rank);
                const auto right = extras.borderRight.find(rank);
                if (left != extras.borderLeft.end() && right != extras.borderRight.end())
                    borders.emplace_back(local, std::pair(left->second, right->second));
            }
        }
        if (lg.root == none)
            lg.root = lg.addNode(none, 0);
        // A border node that is not a node of this rank still takes its place in the sort: it
        // enters last, with neither parent nor edges.
        for (const auto &[local, names] : borders) {
            const int left = m_g.indexOf(names.first);
            const int right = m_g.indexOf(names.second);
            lg.setBorders(local, left != LayoutGraph::none ? localOf(left) : lg.addNode(none, 0),
                          right != LayoutGraph::none ? localOf(right) : lg.addNode(none, 0));
        }
        lg.finish();
        for (const int v : entered)
            m_local[static_cast<std::size_t>(v)] = none;
        return lg;
    }

private:
    const LayoutGraph &m_g;
    std::vector<int> m_local;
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
    std::map<int64_t, std::vector<int>> nodesByRank;
    g.forEachNodeAt([&](int v) {
        const auto &label = g.labelAt(v);
        if (!label)
            return;
        nodesByRank[label->rank].push_back(v);
        const auto &extras = internal(*label).extra();
        if (extras.minRank && extras.maxRank) {
            for (int64_t r = *extras.minRank; r <= *extras.maxRank; ++r) {
                if (r != label->rank)
                    nodesByRank[r].push_back(v);
            }
        }
    });
    Builder builder(g);
    const bool useInEdges = relationship == inEdgesRelationship;
    std::vector<LayerGraph> result;
    result.reserve(ranks.size());
    for (const int64_t rank : ranks) {
        const auto it = nodesByRank.find(rank);
        result.push_back(builder.build(rank, useInEdges, it != nodesByRank.end() ? it->second : std::vector<int>{}));
    }
    return result;
}

} // namespace mermaid::layered::BuildLayerGraph
