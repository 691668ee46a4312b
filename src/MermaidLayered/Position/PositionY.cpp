/*
 * Walks the layers once with y as the running top edge, so the layering has to list them from top
 * to bottom.
 */
#include "MermaidLayered/Position/PositionY.h"

#include "MermaidLayered/Util/GraphUtil.h"

#include <algorithm>

namespace mermaid::layered::PositionY {

void run(LayoutGraph &g, double ranksep)
{
    run(g, ranksep, GraphUtil::layerMatrixAt(g, true));
}

void run(LayoutGraph &g, double ranksep, const IndexLayering &layering)
{
    double y = 0;
    for (const auto &layer : layering) {
        double height = 0;
        for (const int v : layer)
            height = std::max(height, g.labelAt(v)->height);
        for (const int v : layer)
            g.labelAt(v)->y = y + height * 0.5;
        // Heights 20 and 40 with ranksep 50 centre at 20, and the next layer starts at 90.
        y += height + ranksep;
    }
}

} // namespace mermaid::layered::PositionY
