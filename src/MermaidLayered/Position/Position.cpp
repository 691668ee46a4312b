#include "MermaidLayered/Position/Position.h"

#include "MermaidLayered/Position/BrandesKopf.h"
#include "MermaidLayered/Position/PositionY.h"
#include "MermaidLayered/Util/GraphUtil.h"

#include <cmath>

namespace mermaid::layered::Position {

void run(LayoutGraph &g, double nodesep, double edgesep, double ranksep, std::optional<LayoutOptions::Alignment> align)
{
    // Both steps read g without its compound nodes, as they would read asNonCompoundGraph(g): the
    // same nodes and edges in the same orders, with the same label objects.
    // Neither step changes ranks or orders, so one layer matrix serves both.
    const IndexLayering layering = GraphUtil::layerMatrixAt(g, true);
    PositionY::run(g, ranksep, layering);
    const BrandesKopf::FlatView view(g);
    const BrandesKopf::XCoordinates xs = BrandesKopf::positionXAt(view, layering, nodesep, edgesep, align);
    for (std::size_t v = 0; v < xs.size(); ++v) {
        if (!std::isnan(xs[v]))
            g.labelAt(static_cast<int>(v))->x = xs[v];
    }
}

} // namespace mermaid::layered::Position
