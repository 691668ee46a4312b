#include "MermaidLayered/Position/Position.h"

#include "MermaidLayered/Position/BrandesKopf.h"
#include "MermaidLayered/Position/PositionY.h"
#include "MermaidLayered/Util/GraphUtil.h"

namespace mermaid::layered::Position {

void run(LayoutGraph &g, double nodesep, double edgesep, double ranksep, std::optional<LayoutOptions::Alignment> align)
{
    if (!g.isNested()) {
        // The flat view of a graph without subgraphs holds the same nodes and edges in the same
        // order, with the same label objects: work on the graph itself.
        PositionY::run(g, ranksep);
        const BrandesKopf::XCoordinates xs = BrandesKopf::positionX(g, nodesep, edgesep, align);
        for (const auto &[v, x] : xs) {
            if (auto label = g.node(v))
                label->x = x;
        }
        return;
    }
    LayoutGraph copy = GraphUtil::asNonCompoundGraph(g);
    PositionY::run(copy, ranksep);
    const BrandesKopf::XCoordinates xs = BrandesKopf::positionX(copy, nodesep, edgesep, align);
    for (const auto &[v, x] : xs) {
        if (auto label = g.node(v))
            label->x = x;
    }
    for (const std::string &v : copy.nodes()) {
        const auto from = copy.node(v);
        const auto to = g.node(v);
        if (from && to)
            to->y = from->y;
    }
}

} // namespace mermaid::layered::Position
