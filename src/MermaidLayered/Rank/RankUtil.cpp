/*
 * Measures how far edges of a layout graph stretch beyond their minimum length and picks out those
 * with no stretch.
 */
#include "MermaidLayered/Rank/RankUtil.h"

namespace mermaid::layered::RankUtil {

int64_t slack(const LayoutGraph &g, const Edge &edge)
{
    const auto v = g.node(edge.v);
    const auto w = g.node(edge.w);
    const auto label = g.edge(edge);
    if (!v || !w || !label)
        return 0;
    return w->rank - v->rank - label->minlen;
}

bool isTight(const LayoutGraph &g, const Edge &edge)
{
    // An edge with a missing label counts as tight too, because its slack is reported as 0.
    return slack(g, edge) == 0;
}

std::vector<Edge> tightEdges(const LayoutGraph &g)
{
    return g.filterEdges([&g](const Edge &e) { return isTight(g, e); });
}

} // namespace mermaid::layered::RankUtil
