/*
 * Turns the compound hierarchy into edges, so that a plain ranking keeps the members of a compound
 * node between its borders. run adds a root, measures depths, stretches the existing edges, then
 * walks down from the top level, adding two border nodes per compound node and edges that tie
 * children between them. cleanup, called after ranking with the options run returned, takes out
 * the root and the flagged edges but leaves the border nodes.
 */
#include "MermaidLayered/Nesting/NestingGraph.h"

#include "MermaidLayered/Layout/LabelInternals.h"
#include "MermaidLayered/Util/GraphUtil.h"

#include <algorithm>
#include <vector>

namespace mermaid::layered::NestingGraph {

namespace {

constexpr int none = LayoutGraph::none;

// Depth of every node by index (0 for none): 1 for a top-level node, one more per level down.
std::vector<int64_t> treeDepths(const LayoutGraph &g)
{
    std::vector<int64_t> depths(static_cast<std::size_t>(g.nodeIndexEnd()), 0);
    std::vector<std::pair<int, int64_t>> stack;
    g.forEachChildAt(none, [&](int v) { stack.emplace_back(v, 1); });
    while (!stack.empty()) {
        const auto [v, depth] = stack.back();
        stack.pop_back();
        depths[static_cast<std::size_t>(v)] = depth;
        g.forEachChildAt(v, [&, d = depth](int child) { stack.emplace_back(child, d + 1); });
    }
    return depths;
}

int64_t sumWeights(const LayoutGraph &g)
{
    int64_t sum = 0;
    g.forEachEdgeAt([&](int e) {
        if (const auto &label = g.edgeLabelAt(e))
            sum += label->weight;
    });
    return sum;
}

std::shared_ptr<LayeredNodeLabel> borderLabel()
{
    auto label = std::make_shared<LayeredNodeLabel>(0, 0);
    internal(*label).dummy = LayeredNodeLabel::DummyType::border;
    return label;
}

std::shared_ptr<LayeredEdgeLabel> edgeLabel(int64_t minlen, int64_t weight, bool nestingEdge)
{
    auto label = std::make_shared<LayeredEdgeLabel>(minlen, weight);
    internal(*label).nestingEdge = nestingEdge;
    return label;
}

struct Walk {
    LayoutGraph &g;
    int root;
    int64_t nodeSep;
    int64_t weight;
    int64_t height;
    const std::vector<int64_t> &depths;

    int64_t depthOf(int v) const
    {
        return static_cast<std::size_t>(v) < depths.size() ? depths[static_cast<std::size_t>(v)] : 0;
    }

    // One compound node whose children are being walked; the children are listed before its
    // border nodes join them.
    struct Frame {
        int v;
        std::vector<int> kids;
        std::size_t next = 0;
        int top;
        int bottom;
    };

    // Starts v: a leaf is tied to the root at once (returns false); a compound node gets its border
    // nodes and a frame for its children (returns true).
    bool enter(int v, std::vector<Frame> &stack)
    {
        std::vector<int> kids;
        g.forEachChildAt(v, [&](int c) { kids.push_back(c); });
        if (kids.empty()) {
            // Weight 0 keeps this edge from pulling the leaf towards the root; it only enforces
            // the distance nodeSep. The root itself also arrives here as a top-level leaf and must
            // not get an edge to itself.
            if (v != root)
                g.setEdgeAt(root, v, edgeLabel(nodeSep, 0, false));
            return false;
        }
        const int top = g.ensureNode(GraphUtil::uniqueId(g, "_bt"), borderLabel());
        const int bottom = g.ensureNode(GraphUtil::uniqueId(g, "_bb"), borderLabel());
        if (const auto &label = g.labelAt(v)) {
            g.setParentAt(top, v);
            internal(*label).extra().borderTop = g.nameAt(top);
            g.setParentAt(bottom, v);
            internal(*label).extra().borderBottom = g.nameAt(bottom);
        }
        stack.push_back(Frame{v, std::move(kids), 0, top, bottom});
        return true;
    }

    // Ties the finished child c between the borders of the compound node of frame.
    void tieChild(const Frame &frame, int c)
    {
        const auto &child = g.labelAt(c);
        if (!child)
            return;
        const auto *extras = internal(*child).extras.get();
        const bool bordered = extras && extras->borderTop;
        const int childTop = bordered ? g.ensureNode(*extras->borderTop) : c;
        const int childBottom = extras && extras->borderBottom ? g.ensureNode(*extras->borderBottom) : c;
        const int64_t thisWeight = bordered ? weight : 2 * weight;
        // The distance makes up for the depth of the compound node, so leaves line up. Take height
        // 2, nodeSep 5, the root at rank 0 and minimum distances: a top border at depth 1 sits at
        // 3 and needs 2 - 1 + 1 = 2 to reach 5, while one at depth 2 sits at 4 and needs 1.
        const int64_t minlen = childTop != childBottom ? 1 : height - depthOf(frame.v) + 1;
        g.setEdgeAt(frame.top, childTop, edgeLabel(minlen, thisWeight, true));
        g.setEdgeAt(childBottom, frame.bottom, edgeLabel(minlen, thisWeight, true));
    }

    // Only a top-level compound node is held by the root directly; a nested one hangs from its
    // parent's borders through tieChild.
    void finish(const Frame &frame)
    {
        if (g.parentAt(frame.v) == none)
            g.setEdgeAt(root, frame.top, edgeLabel(height + depthOf(frame.v), 0, false));
    }

    // The nesting walk below one top-level node, children before the edges that tie them in, with
    // an explicit stack so that deep nesting cannot exhaust the thread's stack.
    void run(int start)
    {
        std::vector<Frame> stack;
        if (!enter(start, stack))
            return;
        while (!stack.empty()) {
            Frame &frame = stack.back();
            if (frame.next < frame.kids.size()) {
                // next is advanced before enter runs, because enter may push a frame and move the
                // vector's storage, leaving the frame reference invalid. The line below therefore
                // asks for stack.back() again.
                const int c = frame.kids[frame.next++];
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
    auto rootLabel = std::make_shared<LayeredNodeLabel>(0, 0);
    internal(*rootLabel).dummy = LayeredNodeLabel::DummyType::root;
    const int root = g.ensureNode(GraphUtil::uniqueId(g, "_root"), std::move(rootLabel));

    const std::vector<int64_t> depths = treeDepths(g);
    const int64_t largest = depths.empty() ? 0 : *std::max_element(depths.begin(), depths.end());
    // Depth counts the leaf level too, so one compound node with a leaf inside gives largest 2,
    // height 1 and nodeSep 3. Leaf ranks 3 and 6 then leave 4 and 5 free for a bottom and a top
    // border.
    const int64_t height = std::max<int64_t>(largest - 1, 0);
    const int64_t nodeSep = 2 * height + 1;

    options.nestingRoot = g.nameAt(root);
    options.nodeRankFactor = nodeSep;
    if (const auto layoutOptions = g.graphLabelAs<LayoutOptions>())
        LabelInternals::nodeRankFactor(*layoutOptions) = nodeSep;

    // This must precede the walk, or the new edges, already measured in stretched ranks, would be
    // stretched again. A minlen of 2 with nodeSep 3 becomes 6.
    g.forEachEdgeAt([&](int e) {
        if (const auto &label = g.edgeLabelAt(e))
            label->minlen *= nodeSep;
    });
    // One more than all existing weights together, so a nesting edge counts for more than the real
    // edges combined. Weights 1 and 2 give 4, and a leaf's two border edges get 8 each.
    const int64_t weight = sumWeights(g) + 1;

    Walk walk{g, root, nodeSep, weight, height, depths};
    std::vector<int> topLevel;
    // The list is taken first because the walk adds nodes and sets parents, which would disturb an
    // iteration over the top level.
    g.forEachChildAt(none, [&](int v) { topLevel.push_back(v); });
    for (const int v : topLevel)
        walk.run(v);
    return options;
}

void cleanup(LayoutGraph &g, const NestingOptions &options)
{
    // The root's edges carry no nesting flag, so the loop below does not pick them up; they leave
    // with the root.
    if (options.nestingRoot)
        g.removeNode(*options.nestingRoot);
    std::vector<int> nesting;
    g.forEachEdgeAt([&](int e) {
        const auto &label = g.edgeLabelAt(e);
        if (label && internal(*label).nestingEdge)
            nesting.push_back(e);
    });
    for (const int e : nesting)
        g.removeEdgeAt(e);
}

} // namespace mermaid::layered::NestingGraph
