// The layered layout on small graphs decoded from the input: every layout ends with finite
// coordinates for every node and a finite route for every edge.
//   input: <flags> <node count> per node: <width> <height> [<parent>] <edge count> per edge:
//          <from> <to> <minlen> <weight> <text width> <text height> <text side>
#include "support/FuzzTarget.h"

#include "MermaidLayered/Graph/GraphError.h"
#include "MermaidLayered/Layout/LayeredLayout.h"

#include <cmath>
#include <string>
#include <vector>

using namespace mermaid::layered;

namespace {

bool isFinite(double value)
{
    return std::isfinite(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    quorvel::fuzz::FuzzInput input(data, size);
    const uint8_t flags = input.byte();
    const bool compound = flags & 1;
    auto options = std::make_shared<LayoutOptions>();
    const LayoutOptions::RankDirection directions[] = {
        LayoutOptions::RankDirection::topBottom, LayoutOptions::RankDirection::bottomTop,
        LayoutOptions::RankDirection::leftRight, LayoutOptions::RankDirection::rightLeft};
    options->rankdir = directions[(flags >> 1) & 3];
    const LayoutOptions::RankingAlgorithm rankers[] = {
        LayoutOptions::RankingAlgorithm::networkSimplex, LayoutOptions::RankingAlgorithm::tightTree,
        LayoutOptions::RankingAlgorithm::longestPath, LayoutOptions::RankingAlgorithm::networkSimplex};
    options->ranker = rankers[(flags >> 3) & 3];
    options->acyclicer = flags & 32 ? LayoutOptions::AcyclicAlgorithm::dfs : LayoutOptions::AcyclicAlgorithm::greedy;
    options->marginx = flags & 64 ? 16 : 0;
    options->marginy = options->marginx;

    LayoutGraph graph(GraphOptions{true, true, compound});
    const unsigned nodeCount = 1 + input.number(12);
    const auto nodeName = [](unsigned i) { return "n" + std::to_string(i); };
    for (unsigned i = 0; i < nodeCount; ++i) {
        const double width = 1 + input.number(120);
        const double height = 1 + input.number(60);
        graph.setNode(nodeName(i), std::make_shared<LayeredNodeLabel>(width, height));
    }
    if (compound) {
        // Subgraphs are nodes whose children come before them, so that no parent chain loops.
        for (unsigned i = 1; i < nodeCount; ++i) {
            const unsigned parent = input.number(nodeCount + 1);
            if (parent > i && parent < nodeCount)
                graph.setParent(nodeName(i), nodeName(parent));
        }
    }
    // Edges join leaves: a diagram turns an edge to a subgraph into edges of its own.
    std::vector<std::string> leaves;
    for (const std::string &v : graph.nodes()) {
        if (graph.children(v).value_or(std::vector<std::string>()).empty())
            leaves.push_back(v);
    }
    const unsigned edgeCount = input.number(2 * nodeCount + 1);
    for (unsigned i = 0; i < edgeCount; ++i) {
        const std::string &from = leaves[input.number(unsigned(leaves.size()))];
        const std::string &to = leaves[input.number(unsigned(leaves.size()))];
        auto label = std::make_shared<LayeredEdgeLabel>(1 + input.number(3), 1 + input.number(4));
        label->width = input.number(40);
        label->height = input.number(20);
        const LayeredNodeLabel::LabelPosition sides[] = {LayeredNodeLabel::LabelPosition::center,
                                                         LayeredNodeLabel::LabelPosition::left,
                                                         LayeredNodeLabel::LabelPosition::right};
        label->labelpos = sides[input.number(3)];
        graph.setEdge(from, to, label, "e" + std::to_string(i));
    }

    layout(graph, options);

    FUZZ_CHECK(isFinite(options->width) && isFinite(options->height));
    for (const std::string &v : graph.nodes()) {
        const auto label = graph.node(v);
        FUZZ_CHECK(isFinite(label->x) && isFinite(label->y) && isFinite(label->width) && isFinite(label->height));
    }
    for (const Edge &e : graph.edges()) {
        const auto label = graph.edge(e);
        FUZZ_CHECK(!label->points.empty());
        for (const LayeredEdgeLabel::Point &point : label->points)
            FUZZ_CHECK(isFinite(point.x) && isFinite(point.y));
        FUZZ_CHECK(isFinite(label->x) && isFinite(label->y));
    }
    return 0;
}
