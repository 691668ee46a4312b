#include "MermaidLayered/Position/BrandesKopf.h"

#include "MermaidLayered/Util/GraphUtil.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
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
    const Layering layering = GraphUtil::buildLayerMatrix(g);
    Conflicts conflicts;
    findType1Conflicts(g, layering, conflicts);
    findType2Conflicts(g, layering, conflicts);

    // Neighbour lists are read many times; look each up once.
    std::unordered_map<std::string, std::vector<std::string>> predecessors;
    std::unordered_map<std::string, std::vector<std::string>> successors;
    for (const auto &layer : layering) {
        for (const std::string &v : layer) {
            predecessors.emplace(v, g.predecessors(v).value_or(std::vector<std::string>{}));
            successors.emplace(v, g.successors(v).value_or(std::vector<std::string>{}));
        }
    }
    auto lookup = [](const std::unordered_map<std::string, std::vector<std::string>> &lists) {
        return [&lists](const std::string &v) {
            const auto it = lists.find(v);
            return it == lists.end() ? std::vector<std::string>{} : it->second;
        };
    };

    AlignmentCoordinates xss;
    for (const char vertical : {'u', 'd'}) {
        Layering adjusted = layering;
        if (vertical == 'd')
            std::reverse(adjusted.begin(), adjusted.end());
        const NeighborFn neighborFn = vertical == 'u' ? NeighborFn(lookup(predecessors)) : NeighborFn(lookup(successors));
        for (const char horizontal : {'l', 'r'}) {
            if (horizontal == 'r') {
                for (auto &layer : adjusted)
                    std::reverse(layer.begin(), layer.end());
            }
            const Alignment alignment = verticalAlignment(g, adjusted, conflicts, neighborFn);
            XCoordinates xs = horizontalCompaction(g, adjusted, alignment.root, alignment.align, horizontal == 'r',
                                                   nodesep, edgesep);
            if (horizontal == 'r') {
                for (auto &[v, x] : xs) {
                    (void)v;
                    x = -x;
                }
            }
            xss[std::string{vertical, horizontal}] = std::move(xs);
        }
    }

    const std::string reference = findSmallestWidthAlignment(g, xss);
    if (!reference.empty()) {
        const XCoordinates alignTo = xss.at(reference);
        alignCoordinates(xss, alignTo);
    }
    return balance(xss, align);
}

} // namespace mermaid::layered::BrandesKopf
