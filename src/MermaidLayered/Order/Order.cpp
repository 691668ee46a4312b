#include "MermaidLayered/Order/Order.h"

#include "MermaidLayered/Order/AddSubgraphConstraints.h"
#include "MermaidLayered/Order/CrossCount.h"
#include "MermaidLayered/Order/InitOrder.h"
#include "MermaidLayered/Order/SortSubgraph.h"
#include "MermaidLayered/Util/GraphUtil.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <map>

namespace mermaid::layered::Order {

namespace {

// The weighted crossing count of CrossCount::count over a graph whose edges stay the same while
// only node orders change: the out-edges are indexed once instead of being looked up per count.
class IndexedCrossCount {
public:
    explicit IndexedCrossCount(const LayoutGraph &g)
    {
        const std::vector<std::string> names = g.nodes();
        m_index.reserve(names.size());
        for (std::size_t i = 0; i < names.size(); ++i)
            m_index.emplace(names[i], i);
        m_out.resize(names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            for (const Edge &e : g.outEdges(names[i]).value_or(std::vector<Edge>{})) {
                const auto label = g.edge(e);
                m_out[i].emplace_back(m_index.at(e.w), label ? label->weight : 1);
            }
        }
        m_southPos.assign(names.size(), -1);
    }

    int64_t count(const Layering &layering)
    {
        int64_t total = 0;
        for (std::size_t i = 1; i < layering.size(); ++i)
            total += twoLayers(layering[i - 1], layering[i]);
        return total;
    }

private:
    int64_t twoLayers(const std::vector<std::string> &north, const std::vector<std::string> &south)
    {
        if (south.empty())
            return 0;
        std::vector<std::size_t> southNodes;
        southNodes.reserve(south.size());
        for (std::size_t k = 0; k < south.size(); ++k) {
            if (auto it = m_index.find(south[k]); it != m_index.end()) {
                m_southPos[it->second] = static_cast<int64_t>(k);
                southNodes.push_back(it->second);
            }
        }
        m_entries.clear();
        for (const std::string &v : north) {
            const auto it = m_index.find(v);
            if (it == m_index.end())
                continue;
            const std::size_t first = m_entries.size();
            for (const auto &[w, weight] : m_out[it->second]) {
                if (m_southPos[w] >= 0)
                    m_entries.emplace_back(m_southPos[w], weight);
            }
            std::stable_sort(m_entries.begin() + static_cast<std::ptrdiff_t>(first), m_entries.end(),
                             [](const auto &a, const auto &b) { return a.first < b.first; });
        }
        for (const std::size_t w : southNodes)
            m_southPos[w] = -1;

        int64_t firstIndex = 1;
        while (firstIndex < static_cast<int64_t>(south.size()))
            firstIndex <<= 1;
        m_tree.assign(static_cast<std::size_t>(2 * firstIndex - 1), 0);
        firstIndex -= 1;
        int64_t crossings = 0;
        for (const auto &[pos, weight] : m_entries) {
            int64_t index = pos + firstIndex;
            m_tree[static_cast<std::size_t>(index)] += weight;
            int64_t weightSum = 0;
            while (index > 0) {
                if (index % 2 != 0)
                    weightSum += m_tree[static_cast<std::size_t>(index + 1)];
                index = (index - 1) / 2;
                m_tree[static_cast<std::size_t>(index)] += weight;
            }
            crossings += weight * weightSum;
        }
        return crossings;
    }

    std::unordered_map<std::string, std::size_t> m_index;
    std::vector<std::vector<std::pair<std::size_t, int64_t>>> m_out;
    std::vector<int64_t> m_southPos;
    std::vector<std::pair<int64_t, int64_t>> m_entries;
    std::vector<int64_t> m_tree;
};

} // namespace

void run(LayoutGraph &g, bool disableOptimization, const CustomOrder &customOrder)
{
    if (customOrder) {
        customOrder(g, InitOrder::run(g));
        return;
    }

    const int64_t maxRank = GraphUtil::maxRank(g);
    std::vector<int64_t> downRanks;
    std::vector<int64_t> upRanks;
    if (maxRank > 0) {
        for (int64_t r = 1; r <= maxRank; ++r)
            downRanks.push_back(r);
        for (int64_t r = maxRank - 1; r >= 0; --r)
            upRanks.push_back(r);
    }
    auto downLayerGraphs = buildLayerGraphs(g, downRanks, BuildLayerGraph::inEdgesRelationship);
    auto upLayerGraphs = buildLayerGraphs(g, upRanks, BuildLayerGraph::outEdgesRelationship);

    Layering layering = InitOrder::run(g);
    assignOrder(g, layering);
    if (disableOptimization)
        return;

    IndexedCrossCount crossings(g);
    int64_t bestCount = std::numeric_limits<int64_t>::max();
    Layering best = layering;
    for (int64_t i = 0, lastBest = 0; lastBest < 4; ++i, ++lastBest) {
        sweepLayerGraphs(g, i % 2 != 0 ? downLayerGraphs : upLayerGraphs, (i & 2) != 0);
        layering = GraphUtil::buildLayerMatrix(g);
        const int64_t count = crossings.count(layering);
        if (count < bestCount) {
            lastBest = -1;
            best = std::move(layering);
            bestCount = count;
        }
    }
    assignOrder(g, best);
}

std::vector<BuildLayerGraph::Result> buildLayerGraphs(const LayoutGraph &g, const std::vector<int64_t> &ranks,
                                                      const std::string &relationship)
{
    std::map<int64_t, std::vector<std::string>> nodesByRank;
    for (const std::string &v : g.nodes()) {
        const auto label = g.node(v);
        if (!label)
            continue;
        nodesByRank[label->rank].push_back(v);
        if (label->minRank && label->maxRank) {
            for (int64_t r = *label->minRank; r <= *label->maxRank; ++r) {
                if (r != label->rank)
                    nodesByRank[r].push_back(v);
            }
        }
    }
    std::vector<BuildLayerGraph::Result> result;
    result.reserve(ranks.size());
    for (const int64_t rank : ranks) {
        auto it = nodesByRank.find(rank);
        result.push_back(BuildLayerGraph::build(g, rank, relationship,
                                                it != nodesByRank.end() ? it->second : std::vector<std::string>{}));
    }
    return result;
}

void assignOrder(LayoutGraph &g, const Layering &layering)
{
    for (const auto &layer : layering) {
        for (std::size_t i = 0; i < layer.size(); ++i) {
            if (auto label = g.node(layer[i]))
                label->order = static_cast<int64_t>(i);
        }
    }
}

void sweepLayerGraphs(LayoutGraph &g, std::vector<BuildLayerGraph::Result> &layerGraphs, bool biasRight)
{
    ConstraintGraph cg(GraphOptions{true, false, false});
    for (BuildLayerGraph::Result &layer : layerGraphs) {
        BuildLayerGraph::LayerGraph &lg = layer.graph;
        for (const std::string &v : lg.nodes()) {
            const auto node = g.node(v);
            const auto layerNode = lg.node(v);
            if (node && layerNode)
                layerNode->order = node->order;
        }
        const SortSubgraph::Result sorted = SortSubgraph::sortLayerGraph(lg, layer.root, cg, biasRight);
        for (std::size_t i = 0; i < sorted.vs.size(); ++i) {
            const auto order = static_cast<int64_t>(i);
            if (auto layerNode = lg.node(sorted.vs[i]))
                layerNode->order = order;
            if (auto node = g.node(sorted.vs[i]))
                node->order = order;
        }
        AddSubgraphConstraints::run(lg, cg, sorted.vs);
    }
}

} // namespace mermaid::layered::Order
