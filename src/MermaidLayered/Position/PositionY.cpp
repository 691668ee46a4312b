#include "MermaidLayered/Position/PositionY.h"

#include "MermaidLayered/Util/GraphUtil.h"

#include <algorithm>

namespace mermaid::layered::PositionY {

void run(LayoutGraph &g, double ranksep)
{
    const Layering layering = GraphUtil::buildLayerMatrix(g);
    double y = 0;
    for (const auto &layer : layering) {
        double height = 0;
        for (const std::string &v : layer) {
            if (auto label = g.node(v))
                height = std::max(height, label->height);
        }
        for (const std::string &v : layer) {
            if (auto label = g.node(v))
                label->y = y + height * 0.5;
        }
        y += height + ranksep;
    }
}

} // namespace mermaid::layered::PositionY
