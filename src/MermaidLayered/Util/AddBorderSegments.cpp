#include "MermaidLayered/Util/AddBorderSegments.h"

#include "MermaidLayered/Layout/LabelInternals.h"
#include "MermaidLayered/Util/GraphUtil.h"

#include <string_view>
#include <utility>

namespace mermaid::layered::AddBorderSegments {

namespace {

using Border = LayeredNodeLabel::BorderType;
constexpr int none = LayoutGraph::none;

// Adds the border node of one side of owner on one rank, chained to the one on the rank above.
int addBorderNode(LayoutGraph &g, std::string_view prefix, Border side, int owner, int64_t rank, int previous,
                  std::map<int64_t, std::string> &chain)
{
    auto label = std::make_shared<LayeredNodeLabel>(0, 0);
    internal(*label).dummy = LayeredNodeLabel::DummyType::border;
    internal(*label).borderType = side;
    label->rank = rank;
    const int border = g.ensureNode(GraphUtil::uniqueId(g, prefix), std::move(label));
    chain[rank] = g.nameAt(border);
    g.setParentAt(border, owner);
    if (previous != none)
        g.setEdgeAt(previous, border, std::make_shared<LayeredEdgeLabel>(1, 1));
    return border;
}

void addSegments(LayoutGraph &g, int v)
{
    const auto &label = g.labelAt(v);
    if (!label || !internal(*label).extras)
        return;
    auto &extras = internal(*label).extra();
    if (!extras.minRank || !extras.maxRank)
        return;
    extras.borderLeft.clear();
    extras.borderRight.clear();
    int left = none;
    int right = none;
    for (int64_t rank = *extras.minRank; rank <= *extras.maxRank; ++rank) {
        left = addBorderNode(g, "_bl", Border::left, v, rank, left, extras.borderLeft);
        right = addBorderNode(g, "_br", Border::right, v, rank, right, extras.borderRight);
    }
}

} // namespace

void run(LayoutGraph &g)
{
    if (!g.isCompound())
        return;
    // Children before their parent, siblings in node order, with an explicit stack so that deep
    // nesting cannot exhaust the thread's stack. Each frame holds a node and its next child; the
    // border nodes a pass adds come after every child taken so far, so the walk never meets them.
    struct Frame {
        int node;
        int child;
    };
    std::vector<Frame> stack;
    for (int root = g.firstChildAt(none); root != none; root = g.nextSiblingAt(root)) {
        stack.push_back(Frame{root, g.firstChildAt(root)});
        while (!stack.empty()) {
            Frame &top = stack.back();
            if (const int child = top.child; child != none) {
                top.child = g.nextSiblingAt(child);
                stack.push_back(Frame{child, g.firstChildAt(child)});
                continue;
            }
            const int done = top.node;
            stack.pop_back();
            addSegments(g, done);
        }
    }
}

} // namespace mermaid::layered::AddBorderSegments
