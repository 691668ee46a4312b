#include "MermaidLayered/Nesting/NestingGraph.h"

#include "MermaidLayered/Util/GraphUtil.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace mermaid::layered::NestingGraph {

namespace {

using Depths = std::unordered_map<std::string, int64_t>;

std::vector<std::string> childrenOf(const LayoutGraph &g, const std::string &v)
{
    return g.children(v).value_or(std::vector<std::string>{});
}

// Depth of every node below the top level: 1 for a top-level node, one more per level down.
Depths treeDepths(const LayoutGraph &g)
{
    Depths depths;
    std::vector<std::pair<std::string, int64_t>> stack;
    const auto topLevel = g.children();
    for (const auto &v : *topLevel)
        stack.emplace_back(v, 1);
    while (!stack.empty()) {
        auto [v, depth] = std::move(stack.back());
        stack.pop_back();
        for (const auto &child : childrenOf(g, v))
            stack.emplace_back(child, depth + 1);
        depths[std::move(v)] = depth;
    }
    return depths;
}

int64_t sumWeights(const LayoutGraph &g)
{
    int64_t sum = 0;
    for (const auto &e : g.edges()) {
        if (const auto label = g.edge(e))
            sum += label->weight;
    }
    return sum;
}

std::shared_ptr<LayeredNodeLabel> borderLabel()
{
    auto label = std::make_shared<LayeredNodeLabel>(0, 0);
    label->dummy = LayeredNodeLabel::DummyType::border;
    return label;
}

std::shared_ptr<LayeredEdgeLabel> edgeLabel(int64_t minlen, int64_t weight, bool nestingEdge)
{
    auto label = std::make_shared<LayeredEdgeLabel>(minlen, weight);
    label->nestingEdge = nestingEdge;
    return label;
}

struct Walk {
    LayoutGraph &g;
    const std::string &root;
    int64_t nodeSep;
    int64_t weight;
    int64_t height;
    const Depths &depths;

    int64_t depthOf(const std::string &v) const
    {
        const auto found = depths.find(v);
        return found == depths.end() ? 0 : found->second;
    }

    // One compound node whose children are being walked.
    struct Frame {
        std::string v;
        std::vector<std::string> kids;
        std::size_t next = 0;
        std::string top;
        std::string bottom;
    };

    // Starts v: a leaf is tied to the root at once (returns false); a compound node gets its border
    // nodes and a frame for its children (returns true).
    bool enter(const std::string &v, std::vector<Frame> &stack)
    {
        auto kids = childrenOf(g, v);
        if (kids.empty()) {
            if (v != root)
                g.setEdge(root, v, edgeLabel(nodeSep, 0, false));
            return false;
        }
        const std::string top = GraphUtil::uniqueId(g, "_bt");
        g.setNode(top, borderLabel());
        const std::string bottom = GraphUtil::uniqueId(g, "_bb");
        g.setNode(bottom, borderLabel());
        if (const auto label = g.node(v)) {
            g.setParent(top, v);
            label->borderTop = top;
            g.setParent(bottom, v);
            label->borderBottom = bottom;
        }
        stack.push_back(Frame{v, std::move(kids), 0, top, bottom});
        return true;
    }

    // Ties the finished child c between the borders of the compound node of frame.
    void tieChild(const Frame &frame, const std::string &c)
    {
        const auto child = g.node(c);
        if (!child)
            return;
        const std::string childTop = child->borderTop.value_or(c);
        const std::string childBottom = child->borderBottom.value_or(c);
        const int64_t thisWeight = child->borderTop ? weight : 2 * weight;
        const int64_t minlen = childTop != childBottom ? 1 : height - depthOf(frame.v) + 1;
        g.setEdge(frame.top, childTop, edgeLabel(minlen, thisWeight, true));
        g.setEdge(childBottom, frame.bottom, edgeLabel(minlen, thisWeight, true));
    }

    void finish(const Frame &frame)
    {
        if (!g.parent(frame.v))
            g.setEdge(root, frame.top, edgeLabel(height + depthOf(frame.v), 0, false));
    }

    // The nesting walk below one top-level node, children before the edges that tie them in, with
    // an explicit stack so that deep nesting cannot exhaust the thread's stack.
    void run(const std::string &start)
    {
        std::vector<Frame> stack;
        if (!enter(start, stack))
            return;
        while (!stack.empty()) {
            Frame &frame = stack.back();
            if (frame.next < frame.kids.size()) {
                const std::string c = frame.kids[frame.next++];
                if (!enter(c, stack))
                    tieChild(stack.back(), c);
                continue;
            }
            const Frame done = std::move(stack.back());
            stack.pop_back();
            finish(done);
            if (!stack.empty())
                tieChild(stack.back(), done.v);
        }
    }
};

} // namespace

NestingOptions run(LayoutGraph &g)
{
    NestingOptions options;
    const std::string root = GraphUtil::uniqueId(g, "_root");
    auto rootLabel = std::make_shared<LayeredNodeLabel>(0, 0);
    rootLabel->dummy = LayeredNodeLabel::DummyType::root;
    g.setNode(root, rootLabel);

    const Depths depths = treeDepths(g);
    int64_t largest = 0;
    for (const auto &entry : depths)
        largest = std::max(largest, entry.second);
    const int64_t height = std::max<int64_t>(largest - 1, 0);
    const int64_t nodeSep = 2 * height + 1;

    options.nestingRoot = root;
    options.nodeRankFactor = nodeSep;
    if (const auto layoutOptions = g.graphLabelAs<LayoutOptions>())
        layoutOptions->nodeRankFactor = nodeSep;

    for (const auto &e : g.edges()) {
        if (const auto label = g.edge(e))
            label->minlen *= nodeSep;
    }
    const int64_t weight = sumWeights(g) + 1;

    Walk walk{g, root, nodeSep, weight, height, depths};
    const auto topLevel = g.children();
    for (const auto &v : *topLevel)
        walk.run(v);
    return options;
}

void cleanup(LayoutGraph &g, const NestingOptions &options)
{
    if (options.nestingRoot)
        g.removeNode(*options.nestingRoot);
    for (const auto &e : g.edges()) {
        const auto label = g.edge(e);
        if (label && label->nestingEdge)
            g.removeEdge(e);
    }
}

} // namespace mermaid::layered::NestingGraph
