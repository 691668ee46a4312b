#include "MermaidLayered/Order/BuildLayerGraph.h"

#include <memory>

namespace mermaid::layered::BuildLayerGraph {

std::string createRootNode(const LayoutGraph &g)
{
    for (int64_t i = 0;; ++i) {
        std::string name = "_root" + std::to_string(i);
        if (!g.hasNode(name))
            return name;
    }
}

Result build(const LayoutGraph &g, int64_t rank, const std::string &relationship,
             const std::optional<std::vector<std::string>> &nodesWithRank)
{
    std::string root = createRootNode(g);
    LayerGraph result(GraphOptions{true, false, true});
    result.setDefaultNodeLabel([&g](const std::string &v) {
        auto label = std::make_shared<LayerNodeLabel>();
        if (auto node = g.node(v))
            label->order = node->order;
        return label;
    });

    const bool useInEdges = relationship == inEdgesRelationship;
    const std::vector<std::string> candidates = nodesWithRank ? *nodesWithRank : g.nodes();
    for (const std::string &v : candidates) {
        const auto node = g.node(v);
        if (!node)
            continue;
        const bool hasSpan = node->minRank && node->maxRank;
        if (hasSpan ? !(*node->minRank <= rank && rank <= *node->maxRank) : node->rank != rank)
            continue;

        auto label = std::make_shared<LayerNodeLabel>();
        label->order = node->order;
        result.setNode(v, label);
        std::optional<std::string> parent = g.isCompound() ? g.parent(v) : std::nullopt;
        if (!parent)
            parent = root;
        if (!result.hasNode(root))
            result.setNode(root, std::make_shared<LayerNodeLabel>());
        result.setParent(v, parent);

        const auto edges = useInEdges ? g.inEdges(v) : g.outEdges(v);
        for (const Edge &e : edges.value_or(std::vector<Edge>{})) {
            const std::string &u = e.v == v ? e.w : e.v;
            const auto edgeLabel = g.edge(e);
            const int64_t weight = edgeLabel ? edgeLabel->weight : 1;
            const auto existing = result.edge(u, v);
            auto layerEdge = std::make_shared<LayerEdgeLabel>();
            layerEdge->weight = (existing ? existing->weight : 0) + weight;
            result.setEdge(u, v, layerEdge);
        }

        if (node->minRank) {
            if (auto it = node->borderLeft.find(rank); it != node->borderLeft.end())
                label->borderLeft = it->second;
            if (auto it = node->borderRight.find(rank); it != node->borderRight.end())
                label->borderRight = it->second;
        }
    }
    if (!result.hasNode(root))
        result.setNode(root, std::make_shared<LayerNodeLabel>());
    return Result{std::move(result), std::move(root)};
}

} // namespace mermaid::layered::BuildLayerGraph
