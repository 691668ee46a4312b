#include "MermaidLayered/Util/AddBorderSegments.h"

#include "MermaidLayered/Util/GraphUtil.h"

#include <string_view>
#include <utility>

namespace mermaid::layered::AddBorderSegments {

namespace {

using Border = LayeredNodeLabel::BorderType;

void addBorderNode(LayoutGraph &g, std::string_view prefix, Border side, const std::string &owner, int64_t rank,
                   std::map<int64_t, std::string> &chain)
{
    auto label = std::make_shared<LayeredNodeLabel>(0, 0);
    label->dummy = LayeredNodeLabel::DummyType::border;
    label->rank = rank;
    label->borderType = side;
    const std::string name = GraphUtil::uniqueId(g, prefix);
    g.setNode(name, label);
    chain[rank] = name;
    g.setParent(name, owner);
    if (const auto previous = chain.find(rank - 1); previous != chain.end())
        g.setEdge(previous->second, name, std::make_shared<LayeredEdgeLabel>(1, 1));
}

void addSegments(LayoutGraph &g, const std::string &v)
{
    const auto label = g.node(v);
    if (!label || !label->minRank || !label->maxRank)
        return;
    label->borderLeft.clear();
    label->borderRight.clear();
    for (int64_t rank = *label->minRank; rank <= *label->maxRank; ++rank) {
        addBorderNode(g, "_bl", Border::left, v, rank, label->borderLeft);
        addBorderNode(g, "_br", Border::right, v, rank, label->borderRight);
    }
}

} // namespace

void run(LayoutGraph &g)
{
    if (!g.isCompound())
        return;
    // Children before their parent, siblings in node order, with an explicit stack so that deep
    // nesting cannot exhaust the thread's stack. Each frame holds a node and its remaining children.
    struct Frame {
        std::string node;
        std::vector<std::string> children;
        std::size_t next = 0;
    };
    const auto roots = g.children();
    for (const auto &root : *roots) {
        std::vector<Frame> stack;
        stack.push_back(Frame{root, g.children(root).value_or(std::vector<std::string>{}), 0});
        while (!stack.empty()) {
            Frame &top = stack.back();
            if (top.next < top.children.size()) {
                std::string child = top.children[top.next++];
                auto grandchildren = g.children(child).value_or(std::vector<std::string>{});
                stack.push_back(Frame{std::move(child), std::move(grandchildren), 0});
                continue;
            }
            const std::string done = std::move(top.node);
            stack.pop_back();
            addSegments(g, done);
        }
    }
}

} // namespace mermaid::layered::AddBorderSegments
