#include "MermaidLayered/Position/BrandesKopf.h"

#include "MermaidLayered/Util/GraphUtil.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace mermaid::layered::BrandesKopf {

namespace {

using LabelPosition = LayeredNodeLabel::LabelPosition;

bool isDummy(const LayoutGraph &g, const std::string &v)
{
    const auto label = g.node(v);
    return label && label->dummy;
}

int64_t orderOf(const LayoutGraph &g, const std::string &v)
{
    const auto label = g.node(v);
    return label ? label->order : 0;
}

std::vector<std::string> predecessorsOf(const LayoutGraph &g, const std::string &v)
{
    return g.predecessors(v).value_or(std::vector<std::string>{});
}

template<typename Map>
double valueOr(const Map &map, const std::string &key, double fallback)
{
    const auto it = map.find(key);
    return it == map.end() ? fallback : it->second;
}

// Scans south[from, to) for dummies whose dummy predecessors lie outside [lo, hi].
void scanType2(const LayoutGraph &g, const std::vector<std::string> &south, std::size_t from, std::size_t to,
               int64_t lo, int64_t hi, Conflicts &conflicts)
{
    for (std::size_t k = from; k < to; ++k) {
        const std::string &v = south[k];
        if (!isDummy(g, v))
            continue;
        for (const std::string &u : predecessorsOf(g, v)) {
            if (!isDummy(g, u))
                continue;
            const int64_t order = orderOf(g, u);
            if (order < lo || order > hi)
                conflicts.add(u, v);
        }
    }
}

} // namespace

void Conflicts::add(const std::string &v, const std::string &w)
{
    if (w < v)
        conflicts[w].insert(v);
    else
        conflicts[v].insert(w);
}

bool Conflicts::has(const std::string &v, const std::string &w) const
{
    const std::string &first = w < v ? w : v;
    const std::string &second = w < v ? v : w;
    const auto it = conflicts.find(first);
    return it != conflicts.end() && it->second.count(second) != 0;
}

void findType1Conflicts(const LayoutGraph &g, const Layering &layering, Conflicts &conflicts)
{
    for (std::size_t i = 1; i < layering.size(); ++i) {
        const auto &previous = layering[i - 1];
        const auto &layer = layering[i];
        int64_t lo = 0;
        std::size_t start = 0;
        for (std::size_t idx = 0; idx < layer.size(); ++idx) {
            const std::string &v = layer[idx];
            std::optional<std::string> w;
            if (isDummy(g, v)) {
                for (const std::string &u : predecessorsOf(g, v)) {
                    if (isDummy(g, u)) {
                        w = u;
                        break;
                    }
                }
            }
            if (!w && idx + 1 != layer.size())
                continue;
            const int64_t hi = w ? orderOf(g, *w) : static_cast<int64_t>(previous.size());
            for (std::size_t k = start; k <= idx; ++k) {
                const std::string &s = layer[k];
                const bool sIsDummy = isDummy(g, s);
                for (const std::string &u : predecessorsOf(g, s)) {
                    const int64_t uPos = orderOf(g, u);
                    if ((uPos < lo || uPos > hi) && !(sIsDummy && isDummy(g, u)))
                        conflicts.add(u, s);
                }
            }
            start = idx + 1;
            lo = hi;
        }
    }
}

void findType2Conflicts(const LayoutGraph &g, const Layering &layering, Conflicts &conflicts)
{
    for (std::size_t i = 1; i < layering.size(); ++i) {
        const auto &north = layering[i - 1];
        const auto &south = layering[i];
        if (south.empty())
            continue;
        int64_t lastBorderPos = -1;
        int64_t borderPos = 0;
        std::size_t start = 0;
        // The closing scan repeats after every node; with unchanged bounds it can add nothing new.
        std::optional<std::pair<std::size_t, int64_t>> lastClosingScan;
        for (std::size_t idx = 0; idx < south.size(); ++idx) {
            const std::string &v = south[idx];
            const auto label = g.node(v);
            if (label && label->dummy == LayeredNodeLabel::DummyType::border) {
                const auto predecessors = predecessorsOf(g, v);
                if (!predecessors.empty()) {
                    borderPos = orderOf(g, predecessors.front());
                    scanType2(g, south, start, idx, lastBorderPos, borderPos, conflicts);
                    start = idx;
                    lastBorderPos = borderPos;
                }
            }
            if (start != south.size() && lastClosingScan != std::pair(start, borderPos)) {
                scanType2(g, south, start, south.size(), borderPos, static_cast<int64_t>(north.size()), conflicts);
                lastClosingScan = std::pair(start, borderPos);
            }
        }
    }
}

Alignment verticalAlignment(const LayoutGraph &g, const Layering &layering, const Conflicts &conflicts,
                            const NeighborFn &neighborFn)
{
    (void)g;
    Alignment result;
    std::unordered_map<std::string, int64_t> position;
    std::size_t nodeCount = 0;
    for (const auto &layer : layering)
        nodeCount += layer.size();
    result.root.reserve(nodeCount);
    result.align.reserve(nodeCount);
    position.reserve(nodeCount);
    for (const auto &layer : layering) {
        for (std::size_t i = 0; i < layer.size(); ++i) {
            result.root[layer[i]] = layer[i];
            result.align[layer[i]] = layer[i];
            position[layer[i]] = static_cast<int64_t>(i);
        }
    }
    auto positionOf = [&position](const std::string &v) -> int64_t {
        const auto it = position.find(v);
        return it == position.end() ? 0 : it->second;
    };

    for (const auto &layer : layering) {
        int64_t lastPos = -1;
        for (const std::string &v : layer) {
            std::vector<std::string> ns = neighborFn(v);
            if (ns.empty())
                continue;
            std::stable_sort(ns.begin(), ns.end(), [&](const std::string &a, const std::string &b) {
                return positionOf(a) < positionOf(b);
            });
            const double middle = static_cast<double>(ns.size() - 1) * 0.5;
            const auto lower = static_cast<std::size_t>(std::floor(middle));
            const auto upper = static_cast<std::size_t>(std::ceil(middle));
            for (std::size_t i = lower; i <= upper; ++i) {
                const std::string &w = ns[i];
                if (result.align[v] != v)
                    continue;
                const auto rootW = result.root.find(w);
                if (lastPos < positionOf(w) && !conflicts.has(v, w) && rootW != result.root.end()) {
                    const std::string rootOfW = rootW->second;
                    result.align[w] = v;
                    result.root[v] = rootOfW;
                    result.align[v] = rootOfW;
                    lastPos = positionOf(w);
                }
            }
        }
    }
    return result;
}

double separation(const LayoutGraph &g, const std::string &u, const std::string &v, bool reverseSep, double nodesep,
                  double edgesep)
{
    const auto labelU = g.node(u);
    const auto labelV = g.node(v);
    if (!labelU || !labelV)
        return 0;
    double sum = labelV->width * 0.5;
    double delta = 0;
    if (labelV->labelpos == LabelPosition::left)
        delta = -labelV->width * 0.5;
    else if (labelV->labelpos == LabelPosition::right)
        delta = labelV->width * 0.5;
    if (delta != 0)
        sum += reverseSep ? delta : -delta;

    sum += (labelV->dummy ? edgesep : nodesep) * 0.5;
    sum += (labelU->dummy ? edgesep : nodesep) * 0.5;
    sum += labelU->width * 0.5;

    delta = 0;
    if (labelU->labelpos == LabelPosition::left)
        delta = labelU->width * 0.5;
    else if (labelU->labelpos == LabelPosition::right)
        delta = -labelU->width * 0.5;
    if (delta != 0)
        sum += reverseSep ? delta : -delta;
    return sum;
}

BlockGraph buildBlockGraph(const LayoutGraph &g, const Layering &layering,
                           const std::unordered_map<std::string, std::string> &root, bool reverseSep, double nodesep,
                           double edgesep)
{
    BlockGraph blocks(GraphOptions{true, false, false});
    for (const auto &layer : layering) {
        const std::string *u = nullptr;
        for (const std::string &v : layer) {
            const auto rootV = root.find(v);
            if (rootV == root.end())
                continue;
            blocks.setNode(rootV->second);
            if (u) {
                const std::string &rootU = root.at(*u);
                const double sep = separation(g, *u, v, reverseSep, nodesep, edgesep);
                const auto previous = blocks.edge(rootU, rootV->second);
                const double prev = previous ? *previous : 0;
                blocks.setEdge(rootU, rootV->second, std::make_shared<double>(std::max(sep, prev)));
            }
            u = &v;
        }
    }
    return blocks;
}

XCoordinates horizontalCompaction(const LayoutGraph &g, const Layering &layering,
                                  const std::unordered_map<std::string, std::string> &root,
                                  const std::unordered_map<std::string, std::string> &align, bool reverseSep,
                                  double nodesep, double edgesep)
{
    const BlockGraph blocks = buildBlockGraph(g, layering, root, reverseSep, nodesep, edgesep);

    // The two passes run on an indexed copy of the block graph: the same nodes, edges and orders.
    const std::vector<std::string> names = blocks.nodes();
    std::unordered_map<std::string, std::size_t> index;
    index.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        index.emplace(names[i], i);
    struct Link {
        std::size_t other;
        double sep;
    };
    std::vector<std::vector<Link>> inLinks(names.size());
    std::vector<std::vector<Link>> outLinks(names.size());
    for (const Edge &e : blocks.edges()) {
        const auto sep = blocks.edge(e);
        const std::size_t from = index.at(e.v);
        const std::size_t to = index.at(e.w);
        inLinks[to].push_back(Link{from, sep ? *sep : 0});
        outLinks[from].push_back(Link{to, sep ? *sep : 0});
    }
    constexpr double none = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> x(names.size(), none);
    auto valueAt = [&x](std::size_t i, double fallback) { return std::isnan(x[i]) ? fallback : x[i]; };

    // Each pass visits a block after all blocks it depends on, with an explicit stack.
    auto iterate = [&names](const std::vector<std::vector<Link>> &next, const auto &setX) {
        std::vector<std::size_t> stack(names.size());
        for (std::size_t i = 0; i < names.size(); ++i)
            stack[i] = i;
        std::vector<bool> visited(names.size(), false);
        while (!stack.empty()) {
            const std::size_t block = stack.back();
            stack.pop_back();
            if (visited[block]) {
                setX(block);
                continue;
            }
            visited[block] = true;
            stack.push_back(block);
            for (const Link &link : next[block])
                stack.push_back(link.other);
        }
    };

    // Smallest coordinates.
    iterate(inLinks, [&](std::size_t block) {
        double value = 0;
        for (const Link &link : inLinks[block])
            value = std::max(value, valueAt(link.other, 0) + link.sep);
        x[block] = value;
    });

    // Pull blocks right towards their successors, except the border nodes of the side being compacted.
    const auto skippedSide = reverseSep ? LayeredNodeLabel::BorderType::left : LayeredNodeLabel::BorderType::right;
    iterate(outLinks, [&](std::size_t block) {
        double m = std::numeric_limits<double>::infinity();
        for (const Link &link : outLinks[block])
            m = std::min(m, valueAt(link.other, std::numeric_limits<double>::infinity()) - link.sep);
        const auto label = g.node(names[block]);
        if (std::isfinite(m) && label && label->borderType != skippedSide)
            x[block] = std::max(valueAt(block, 0), m);
    });

    XCoordinates xs;
    xs.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!std::isnan(x[i]))
            xs.emplace(names[i], x[i]);
    }

    XCoordinates result;
    result.reserve(align.size());
    for (const auto &[v, unused] : align) {
        (void)unused;
        const auto rootV = root.find(v);
        if (rootV == root.end())
            continue;
        const auto x = xs.find(rootV->second);
        if (x != xs.end())
            result[v] = x->second;
    }
    // Blocks whose root has no align entry keep their own coordinate, as the in-place update would.
    for (const auto &[block, x] : xs) {
        if (!align.count(block))
            result.emplace(block, x);
    }
    return result;
}

std::string findSmallestWidthAlignment(const LayoutGraph &g, const AlignmentCoordinates &xss)
{
    std::string best;
    double bestWidth = std::numeric_limits<double>::infinity();
    for (const char *name : {"ul", "ur", "dl", "dr"}) {
        const auto it = xss.find(name);
        if (it == xss.end())
            continue;
        double max = -std::numeric_limits<double>::infinity();
        double min = std::numeric_limits<double>::infinity();
        for (const auto &[v, x] : it->second) {
            const auto label = g.node(v);
            const double halfWidth = label ? label->width * 0.5 : 0;
            max = std::max(max, x + halfWidth);
            min = std::min(min, x - halfWidth);
        }
        const double width = max - min;
        if (width < bestWidth) {
            bestWidth = width;
            best = name;
        }
    }
    return best;
}

void alignCoordinates(AlignmentCoordinates &xss, const XCoordinates &alignTo)
{
    if (alignTo.empty())
        return;
    auto minMax = [](const XCoordinates &xs) {
        if (xs.empty())
            return std::pair(0.0, 0.0);
        double min = std::numeric_limits<double>::infinity();
        double max = -std::numeric_limits<double>::infinity();
        for (const auto &[v, x] : xs) {
            (void)v;
            min = std::min(min, x);
            max = std::max(max, x);
        }
        return std::pair(min, max);
    };
    const auto [minTo, maxTo] = minMax(alignTo);
    for (const char *name : {"ul", "ur", "dl", "dr"}) {
        const auto it = xss.find(name);
        if (it == xss.end() || it->second == alignTo)
            continue;
        const auto [min, max] = minMax(it->second);
        const double delta = name[1] == 'l' ? minTo - min : maxTo - max;
        if (delta != 0) {
            for (auto &[v, x] : it->second) {
                (void)v;
                x += delta;
            }
        }
    }
}

XCoordinates balance(const AlignmentCoordinates &xss, std::optional<LayoutOptions::Alignment> align)
{
    XCoordinates result;
    const auto ul = xss.find("ul");
    if (ul == xss.end())
        return result;
    std::string alignName;
    if (align) {
        switch (*align) {
        case LayoutOptions::Alignment::upLeft:
            alignName = "ul";
            break;
        case LayoutOptions::Alignment::upRight:
            alignName = "ur";
            break;
        case LayoutOptions::Alignment::downLeft:
            alignName = "dl";
            break;
        case LayoutOptions::Alignment::downRight:
            alignName = "dr";
            break;
        }
    }
    std::vector<double> values;
    for (const auto &[v, unused] : ul->second) {
        (void)unused;
        if (align) {
            const auto chosen = xss.find(alignName);
            result[v] = chosen == xss.end() ? 0 : valueOr(chosen->second, v, 0);
            continue;
        }
        values.clear();
        for (const char *name : {"ul", "ur", "dl", "dr"}) {
            const auto it = xss.find(name);
            if (it == xss.end())
                continue;
            if (const auto x = it->second.find(v); x != it->second.end())
                values.push_back(x->second);
        }
        if (values.empty())
            continue;
        std::sort(values.begin(), values.end());
        result[v] = values.size() == 4 ? (values[1] + values[2]) * 0.5 : values[values.size() / 2];
    }
    return result;
}

XCoordinates positionX(const LayoutGraph &g, double nodesep, double edgesep, std::optional<LayoutOptions::Alignment> align)
{
    // The same steps as the functions above, run over node indices instead of names: every list
    // keeps the order the named version walks, so the coordinates come out the same.
    const Layering layering = GraphUtil::buildLayerMatrix(g);
    const std::vector<std::string> names = g.nodes();
    const std::size_t n = names.size();
    std::unordered_map<std::string_view, int64_t> index;
    index.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        index.emplace(names[i], static_cast<int64_t>(i));
    std::vector<const LayeredNodeLabel *> labels(n, nullptr);
    std::vector<std::shared_ptr<LayeredNodeLabel>> owners(n);
    for (std::size_t i = 0; i < n; ++i) {
        owners[i] = g.node(names[i]);
        labels[i] = owners[i].get();
    }
    auto isDummyAt = [&labels](int64_t i) { return labels[i] && labels[i]->dummy; };
    auto orderAt = [&labels](int64_t i) { return labels[i] ? labels[i]->order : int64_t{0}; };

    std::vector<std::vector<int64_t>> layers(layering.size());
    std::vector<bool> inLayering(n, false);
    for (std::size_t r = 0; r < layering.size(); ++r) {
        layers[r].reserve(layering[r].size());
        for (const std::string &v : layering[r]) {
            const int64_t i = index.at(v);
            layers[r].push_back(i);
            inLayering[static_cast<std::size_t>(i)] = true;
        }
    }
    if (layers.empty())
        return {};

    // Distinct predecessors and successors in edge order, as the graph lists them.
    std::vector<std::vector<int64_t>> predecessors(n);
    std::vector<std::vector<int64_t>> successors(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (!inLayering[i])
            continue;
        for (const std::string &u : g.predecessors(names[i]).value_or(std::vector<std::string>{}))
            predecessors[i].push_back(index.at(u));
        for (const std::string &w : g.successors(names[i]).value_or(std::vector<std::string>{}))
            successors[i].push_back(index.at(w));
    }

    // Unordered pairs of nodes, packed into one number.
    std::unordered_set<uint64_t> conflicts;
    auto pairKey = [](int64_t v, int64_t w) {
        const auto a = static_cast<uint64_t>(std::min(v, w));
        const auto b = static_cast<uint64_t>(std::max(v, w));
        return (a << 32) | b;
    };
    auto addConflict = [&](int64_t v, int64_t w) { conflicts.insert(pairKey(v, w)); };
    auto hasConflict = [&](int64_t v, int64_t w) { return conflicts.count(pairKey(v, w)) != 0; };

    // Type 1: non-inner segments crossing inner ones.
    for (std::size_t i = 1; i < layers.size(); ++i) {
        const auto &previous = layers[i - 1];
        const auto &layer = layers[i];
        int64_t lo = 0;
        std::size_t start = 0;
        for (std::size_t idx = 0; idx < layer.size(); ++idx) {
            const int64_t v = layer[idx];
            int64_t w = -1;
            if (isDummyAt(v)) {
                for (const int64_t u : predecessors[v]) {
                    if (isDummyAt(u)) {
                        w = u;
                        break;
                    }
                }
            }
            if (w < 0 && idx + 1 != layer.size())
                continue;
            const int64_t hi = w >= 0 ? orderAt(w) : static_cast<int64_t>(previous.size());
            for (std::size_t k = start; k <= idx; ++k) {
                const int64_t s = layer[k];
                const bool sIsDummy = isDummyAt(s);
                for (const int64_t u : predecessors[s]) {
                    const int64_t uPos = orderAt(u);
                    if ((uPos < lo || uPos > hi) && !(sIsDummy && isDummyAt(u)))
                        addConflict(u, s);
                }
            }
            start = idx + 1;
            lo = hi;
        }
    }

    // Type 2: inner segments crossing border segments.
    auto scanType2At = [&](const std::vector<int64_t> &south, std::size_t from, std::size_t to, int64_t lo, int64_t hi) {
        for (std::size_t k = from; k < to; ++k) {
            const int64_t v = south[k];
            if (!isDummyAt(v))
                continue;
            for (const int64_t u : predecessors[v]) {
                if (!isDummyAt(u))
                    continue;
                const int64_t order = orderAt(u);
                if (order < lo || order > hi)
                    addConflict(u, v);
            }
        }
    };
    for (std::size_t i = 1; i < layers.size(); ++i) {
        const auto &north = layers[i - 1];
        const auto &south = layers[i];
        if (south.empty())
            continue;
        int64_t lastBorderPos = -1;
        int64_t borderPos = 0;
        std::size_t start = 0;
        std::optional<std::pair<std::size_t, int64_t>> lastClosingScan;
        for (std::size_t idx = 0; idx < south.size(); ++idx) {
            const int64_t v = south[idx];
            if (labels[v] && labels[v]->dummy == LayeredNodeLabel::DummyType::border) {
                if (!predecessors[v].empty()) {
                    borderPos = orderAt(predecessors[v].front());
                    scanType2At(south, start, idx, lastBorderPos, borderPos);
                    start = idx;
                    lastBorderPos = borderPos;
                }
            }
            if (start != south.size() && lastClosingScan != std::pair(start, borderPos)) {
                scanType2At(south, start, south.size(), borderPos, static_cast<int64_t>(north.size()));
                lastClosingScan = std::pair(start, borderPos);
            }
        }
    }

    auto separationAt = [&](int64_t u, int64_t v, bool reverseSep) {
        const LayeredNodeLabel *labelU = labels[u];
        const LayeredNodeLabel *labelV = labels[v];
        if (!labelU || !labelV)
            return 0.0;
        double sum = labelV->width * 0.5;
        double delta = 0;
        if (labelV->labelpos == LabelPosition::left)
            delta = -labelV->width * 0.5;
        else if (labelV->labelpos == LabelPosition::right)
            delta = labelV->width * 0.5;
        if (delta != 0)
            sum += reverseSep ? delta : -delta;
        sum += (labelV->dummy ? edgesep : nodesep) * 0.5;
        sum += (labelU->dummy ? edgesep : nodesep) * 0.5;
        sum += labelU->width * 0.5;
        delta = 0;
        if (labelU->labelpos == LabelPosition::left)
            delta = labelU->width * 0.5;
        else if (labelU->labelpos == LabelPosition::right)
            delta = -labelU->width * 0.5;
        if (delta != 0)
            sum += reverseSep ? delta : -delta;
        return sum;
    };

    constexpr double none = std::numeric_limits<double>::quiet_NaN();
    // The four alignments' coordinates per node (NaN where a node has none), "ul", "ur", "dl", "dr".
    std::vector<std::vector<double>> xss;
    std::vector<int64_t> position(n, -1);
    std::vector<int64_t> root(n, -1);
    std::vector<int64_t> alignTo(n, -1);
    std::vector<int64_t> blockOf(n, -1);
    std::vector<int64_t> ns;
    for (const char vertical : {'u', 'd'}) {
        std::vector<std::vector<int64_t>> adjusted = layers;
        if (vertical == 'd')
            std::reverse(adjusted.begin(), adjusted.end());
        const auto &neighbors = vertical == 'u' ? predecessors : successors;
        for (const char horizontal : {'l', 'r'}) {
            const bool reverseSep = horizontal == 'r';
            if (reverseSep) {
                for (auto &layer : adjusted)
                    std::reverse(layer.begin(), layer.end());
            }

            // Vertical alignment.
            for (const auto &layer : adjusted) {
                for (std::size_t i = 0; i < layer.size(); ++i) {
                    root[layer[i]] = layer[i];
                    alignTo[layer[i]] = layer[i];
                    position[layer[i]] = static_cast<int64_t>(i);
                }
            }
            auto positionOf = [&position](int64_t v) { return position[v] < 0 ? int64_t{0} : position[v]; };
            for (const auto &layer : adjusted) {
                int64_t lastPos = -1;
                for (const int64_t v : layer) {
                    ns = neighbors[v];
                    if (ns.empty())
                        continue;
                    std::stable_sort(ns.begin(), ns.end(),
                                     [&](int64_t a, int64_t b) { return positionOf(a) < positionOf(b); });
                    const double middle = static_cast<double>(ns.size() - 1) * 0.5;
                    const auto lower = static_cast<std::size_t>(std::floor(middle));
                    const auto upper = static_cast<std::size_t>(std::ceil(middle));
                    for (std::size_t i = lower; i <= upper; ++i) {
                        const int64_t w = ns[i];
                        if (alignTo[v] != v)
                            continue;
                        if (lastPos < positionOf(w) && !hasConflict(v, w) && root[w] >= 0) {
                            const int64_t rootOfW = root[w];
                            alignTo[w] = v;
                            root[v] = rootOfW;
                            alignTo[v] = rootOfW;
                            lastPos = positionOf(w);
                        }
                    }
                }
            }

            // The block graph: one node per block root in the order met, edges merged to the
            // largest separation, kept in the order first added.
            std::vector<int64_t> blockRoots;
            struct BlockEdge {
                std::size_t from;
                std::size_t to;
                double sep;
            };
            std::vector<BlockEdge> blockEdges;
            std::unordered_map<uint64_t, std::size_t> edgeIndex;
            for (const auto &layer : adjusted) {
                int64_t u = -1;
                for (const int64_t v : layer) {
                    const int64_t rootV = root[v];
                    if (blockOf[rootV] < 0) {
                        blockOf[rootV] = static_cast<int64_t>(blockRoots.size());
                        blockRoots.push_back(rootV);
                    }
                    if (u >= 0) {
                        const auto from = static_cast<std::size_t>(blockOf[root[u]]);
                        const auto to = static_cast<std::size_t>(blockOf[rootV]);
                        const double sep = separationAt(u, v, reverseSep);
                        const auto [it, added] =
                            edgeIndex.try_emplace((static_cast<uint64_t>(from) << 32) | to, blockEdges.size());
                        if (added)
                            blockEdges.push_back(BlockEdge{from, to, std::max(sep, 0.0)});
                        else
                            blockEdges[it->second].sep = std::max(sep, blockEdges[it->second].sep);
                    }
                    u = v;
                }
            }

            // Horizontal compaction over the block graph, each pass visiting a block after the
            // blocks it depends on.
            const std::size_t blockCount = blockRoots.size();
            struct Link {
                std::size_t other;
                double sep;
            };
            std::vector<std::vector<Link>> inLinks(blockCount);
            std::vector<std::vector<Link>> outLinks(blockCount);
            for (const BlockEdge &e : blockEdges) {
                inLinks[e.to].push_back(Link{e.from, e.sep});
                outLinks[e.from].push_back(Link{e.to, e.sep});
            }
            std::vector<double> x(blockCount, none);
            auto valueAt = [&x](std::size_t i, double fallback) { return std::isnan(x[i]) ? fallback : x[i]; };
            auto iterate = [blockCount](const std::vector<std::vector<Link>> &next, const auto &setX) {
                std::vector<std::size_t> stack(blockCount);
                for (std::size_t i = 0; i < blockCount; ++i)
                    stack[i] = i;
                std::vector<bool> visited(blockCount, false);
                while (!stack.empty()) {
                    const std::size_t block = stack.back();
                    stack.pop_back();
                    if (visited[block]) {
                        setX(block);
                        continue;
                    }
                    visited[block] = true;
                    stack.push_back(block);
                    for (const Link &link : next[block])
                        stack.push_back(link.other);
                }
            };
            iterate(inLinks, [&](std::size_t block) {
                double value = 0;
                for (const Link &link : inLinks[block])
                    value = std::max(value, valueAt(link.other, 0) + link.sep);
                x[block] = value;
            });
            const auto skippedSide = reverseSep ? LayeredNodeLabel::BorderType::left : LayeredNodeLabel::BorderType::right;
            iterate(outLinks, [&](std::size_t block) {
                double m = std::numeric_limits<double>::infinity();
                for (const Link &link : outLinks[block])
                    m = std::min(m, valueAt(link.other, std::numeric_limits<double>::infinity()) - link.sep);
                const LayeredNodeLabel *label = labels[blockRoots[block]];
                if (std::isfinite(m) && label && label->borderType != skippedSide)
                    x[block] = std::max(valueAt(block, 0), m);
            });

            std::vector<double> xs(n, none);
            for (const auto &layer : adjusted) {
                for (const int64_t v : layer) {
                    const double value = x[static_cast<std::size_t>(blockOf[root[v]])];
                    xs[v] = reverseSep ? -value : value;
                }
            }
            for (const int64_t block : blockRoots)
                blockOf[block] = -1;
            xss.push_back(std::move(xs));
        }
    }

    // The narrowest alignment, the others shifted onto it, then the balance of the four.
    auto minMax = [&](const std::vector<double> &xs, bool withWidths) {
        double min = std::numeric_limits<double>::infinity();
        double max = -std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < n; ++i) {
            if (std::isnan(xs[i]))
                continue;
            const double halfWidth = withWidths && labels[i] ? labels[i]->width * 0.5 : 0;
            max = std::max(max, xs[i] + halfWidth);
            min = std::min(min, xs[i] - halfWidth);
        }
        return std::pair(min, max);
    };
    std::size_t reference = 0;
    double bestWidth = std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < xss.size(); ++k) {
        const auto [min, max] = minMax(xss[k], true);
        if (max - min < bestWidth) {
            bestWidth = max - min;
            reference = k;
        }
    }
    const auto [minTo, maxTo] = minMax(xss[reference], false);
    for (std::size_t k = 0; k < xss.size(); ++k) {
        if (k == reference)
            continue;
        const auto [min, max] = minMax(xss[k], false);
        const bool leftSweep = k % 2 == 0;
        const double delta = leftSweep ? minTo - min : maxTo - max;
        if (delta != 0) {
            for (double &value : xss[k]) {
                if (!std::isnan(value))
                    value += delta;
            }
        }
    }

    XCoordinates result;
    result.reserve(n);
    std::optional<std::size_t> chosen;
    if (align)
        chosen = static_cast<std::size_t>(*align);
    std::vector<double> values;
    values.reserve(xss.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (std::isnan(xss[0][i]))
            continue;
        if (chosen) {
            const double value = xss[*chosen][i];
            result[names[i]] = std::isnan(value) ? 0 : value;
            continue;
        }
        values.clear();
        for (const auto &xs : xss) {
            if (!std::isnan(xs[i]))
                values.push_back(xs[i]);
        }
        std::sort(values.begin(), values.end());
        result[names[i]] = values.size() == 4 ? (values[1] + values[2]) * 0.5 : values[values.size() / 2];
    }
    return result;
}

} // namespace mermaid::layered::BrandesKopf
