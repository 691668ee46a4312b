#include "MermaidLayered/Order/Barycenter.h"

namespace mermaid::layered::Barycenter {

std::vector<Entry> calculate(const LayoutGraph &g, const std::vector<std::string> &movable)
{
    std::vector<Entry> entries;
    entries.reserve(movable.size());
    for (const std::string &v : movable) {
        const auto inEdges = g.inEdges(v);
        if (!inEdges || inEdges->empty()) {
            entries.push_back(Entry{v, std::nullopt, 0, 0});
            continue;
        }
        double sum = 0;
        int64_t weight = 0;
        for (const Edge &e : *inEdges) {
            const auto edgeLabel = g.edge(e);
            const auto nodeU = g.node(e.v);
            if (!edgeLabel || !nodeU)
                continue;
            sum += static_cast<double>(edgeLabel->weight * nodeU->order);
            weight += edgeLabel->weight;
        }
        if (weight >= 1)
            entries.push_back(Entry{v, sum / static_cast<double>(weight), weight, 0});
        else
            entries.push_back(Entry{v, std::nullopt, 0, 0});
    }
    return entries;
}

void merge(Entry &target, const Entry &other)
{
    if (!other.barycenter)
        return;
    if (!target.barycenter) {
        target.barycenter = other.barycenter;
        target.weight = other.weight;
        return;
    }
    const int64_t weight = target.weight + other.weight;
    target.barycenter = (*other.barycenter * static_cast<double>(other.weight)
                         + static_cast<double>(target.weight) * *target.barycenter)
                        / static_cast<double>(weight);
    target.weight = weight;
}

} // namespace mermaid::layered::Barycenter
