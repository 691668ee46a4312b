#include "MermaidLayered/Util/GraphUtil.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace mermaid::layered::GraphUtil {

namespace {

std::mutex counterLock;
int64_t nodeIdCounter = 0;

bool countsForNormalizing(const LayeredNodeLabel &label)
{
    using Dummy = LayeredNodeLabel::DummyType;
    return !label.dummy || *label.dummy == Dummy::edge || *label.dummy == Dummy::edgeLabel;
}

} // namespace

std::string uniqueId(std::string_view prefix)
{
    std::lock_guard lock(counterLock);
    ++nodeIdCounter;
    return std::string(prefix) + std::to_string(nodeIdCounter);
}

void resetIdCounter()
{
    std::lock_guard lock(counterLock);
    nodeIdCounter = 0;
}

LayoutGraph asNonCompoundGraph(const LayoutGraph &g)
{
    LayoutGraph result(GraphOptions{.directed = g.isDirected(), .multigraph = g.isMultigraph(), .compound = false});
    result.setGraph(g.graph());
    g.forEachNode([&](const std::string &v, const std::shared_ptr<LayeredNodeLabel> &label) {
        if (!g.isCompound() || g.isLeaf(v))
            result.setNode(v, label);
    });
    g.forEachEdge([&](const Edge &e, const std::shared_ptr<LayeredEdgeLabel> &label) {
        if (result.hasNode(e.v) && result.hasNode(e.w))
            result.setEdge(e.v, e.w, label, e.name);
    });
    return result;
}

LayoutGraph simplify(const LayoutGraph &g)
{
    LayoutGraph result(GraphOptions{.directed = g.isDirected(), .multigraph = false, .compound = false});
    result.setGraph(g.graph());
    g.forEachNode(
        [&](const std::string &v, const std::shared_ptr<LayeredNodeLabel> &label) { result.setNode(v, label); });
    g.forEachEdge([&](const Edge &e, const std::shared_ptr<LayeredEdgeLabel> &label) {
        if (auto existing = result.edge(e.v, e.w)) {
            if (label) {
                existing->weight += label->weight;
                existing->minlen = std::max(existing->minlen, label->minlen);
            }
        } else {
            auto fresh = std::make_shared<LayeredEdgeLabel>(label ? label->minlen : 1, label ? label->weight : 1);
            result.setEdge(e.v, e.w, fresh);
        }
    });
    return result;
}

Layering buildLayerMatrix(const LayoutGraph &g)
{
    int64_t top = 0;
    std::vector<std::string> names;
    std::vector<std::shared_ptr<LayeredNodeLabel>> labels;
    names.reserve(static_cast<std::size_t>(g.nodeCount()));
    labels.reserve(static_cast<std::size_t>(g.nodeCount()));
    g.forEachNode([&](const std::string &v, const std::shared_ptr<LayeredNodeLabel> &label) {
        names.push_back(v);
        labels.push_back(label);
        if (labels.back())
            top = std::max(top, labels.back()->rank);
    });
    std::vector<std::vector<std::pair<int64_t, std::string>>> layers(static_cast<std::size_t>(top) + 1);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!labels[i] || labels[i]->rank < 0)
            continue;
        layers[static_cast<std::size_t>(labels[i]->rank)].emplace_back(labels[i]->order, names[i]);
    }
    Layering result;
    result.reserve(layers.size());
    for (auto &layer : layers) {
        std::stable_sort(layer.begin(), layer.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        std::vector<std::string> ordered;
        ordered.reserve(layer.size());
        for (auto &entry : layer)
            ordered.push_back(std::move(entry.second));
        result.push_back(std::move(ordered));
    }
    return result;
}

void normalizeRanks(LayoutGraph &g)
{
    std::optional<int64_t> lowest;
    const auto names = g.nodes();
    for (const auto &v : names) {
        const auto label = g.node(v);
        if (label && countsForNormalizing(*label))
            lowest = lowest ? std::min(*lowest, label->rank) : label->rank;
    }
    if (!lowest)
        return;
    for (const auto &v : names) {
        if (const auto label = g.node(v))
            label->rank -= *lowest;
    }
}

void removeEmptyRanks(LayoutGraph &g)
{
    const auto names = g.nodes();
    if (g.isCompound()) {
        for (const auto &v : names) {
            if (!g.isLeaf(v))
                return;
        }
    }
    std::vector<std::shared_ptr<LayeredNodeLabel>> labels;
    std::optional<int64_t> offset;
    int64_t highest = 0;
    for (const auto &v : names) {
        if (auto label = g.node(v)) {
            offset = offset ? std::min(*offset, label->rank) : label->rank;
            highest = labels.empty() ? label->rank : std::max(highest, label->rank);
            labels.push_back(std::move(label));
        }
    }
    if (labels.empty())
        return;
    std::vector<std::vector<LayeredNodeLabel *>> layers(static_cast<std::size_t>(highest - *offset) + 1);
    for (const auto &label : labels)
        layers[static_cast<std::size_t>(label->rank - *offset)].push_back(label.get());

    int64_t factor = 1;
    if (const auto options = g.graphLabelAs<LayoutOptions>())
        factor = options->nodeRankFactor;

    int64_t delta = 0;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        if (layers[i].empty()) {
            if (factor != 0 && static_cast<int64_t>(i) % factor != 0)
                --delta;
        } else if (delta != 0) {
            for (LayeredNodeLabel *label : layers[i])
                label->rank += delta;
        }
    }
}

int64_t maxRank(const LayoutGraph &g)
{
    int64_t result = std::numeric_limits<int64_t>::min();
    for (const auto &v : g.nodes()) {
        if (const auto label = g.node(v))
            result = std::max(result, label->rank);
    }
    return result;
}

LayeredEdgeLabel::Point intersectRect(double x, double y, double width, double height,
                                      const LayeredEdgeLabel::Point &point)
{
    const double dx = point.x - x;
    const double dy = point.y - y;
    if (dx == 0 && dy == 0)
        throw GraphError::intersectionAtRectangleCenter();
    const double w = width * 0.5;
    const double h = height * 0.5;
    double sx = 0;
    double sy = 0;
    if (std::abs(dy) * w > std::abs(dx) * h) {
        const double hh = dy < 0 ? -h : h;
        sx = hh * dx / dy;
        sy = hh;
    } else if (dx == 0) {
        // Only a box of width 0 gets here (the point lies straight above or below its centre):
        // the side rule would divide 0 by 0, so leave through the top or bottom side instead.
        sx = 0;
        sy = dy < 0 ? -h : h;
    } else {
        const double ww = dx < 0 ? -w : w;
        sx = ww;
        sy = dy * ww / dx;
    }
    return LayeredEdgeLabel::Point{x + sx, y + sy};
}

std::string addBorderNode(LayoutGraph &g, std::string_view prefix, std::optional<int64_t> rank,
                          std::optional<int64_t> order)
{
    auto label = std::make_shared<LayeredNodeLabel>(0, 0);
    label->dummy = LayeredNodeLabel::DummyType::border;
    if (rank)
        label->rank = *rank;
    if (order)
        label->order = *order;
    std::string name = uniqueId(g, prefix);
    g.setNode(name, label);
    return name;
}

WeightMap successorWeights(const LayoutGraph &g)
{
    WeightMap result;
    for (const auto &v : g.nodes()) {
        auto &entry = result[v];
        const auto out = g.outEdges(v);
        for (const auto &e : *out) {
            const auto label = g.edge(e);
            entry[e.w] += label ? label->weight : 1;
        }
    }
    return result;
}

WeightMap predecessorWeights(const LayoutGraph &g)
{
    WeightMap result;
    for (const auto &v : g.nodes()) {
        auto &entry = result[v];
        const auto in = g.inEdges(v);
        for (const auto &e : *in) {
            const auto label = g.edge(e);
            entry[e.v] += label ? label->weight : 1;
        }
    }
    return result;
}

std::vector<int64_t> range(int64_t n)
{
    return range(0, n, 1);
}

std::vector<int64_t> range(int64_t start, int64_t end)
{
    return range(start, end, 1);
}

std::vector<int64_t> range(int64_t start, int64_t end, int64_t step)
{
    std::vector<int64_t> result;
    if (step > 0) {
        for (int64_t i = start; i < end; i += step)
            result.push_back(i);
    } else if (step < 0) {
        for (int64_t i = start; i > end; i += step)
            result.push_back(i);
    }
    return result;
}

} // namespace mermaid::layered::GraphUtil
