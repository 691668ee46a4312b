/*
 * Sets the ranks of a layout graph in place, either through a callback that replaces the built-in
 * choice entirely or through the algorithm the caller selected.
 */
#include "MermaidLayered/Rank/Rank.h"

#include "MermaidLayered/Rank/FeasibleTree.h"
#include "MermaidLayered/Rank/LongestPath.h"
#include "MermaidLayered/Rank/NetworkSimplex.h"

namespace mermaid::layered::Rank {

void run(LayoutGraph &g, LayoutOptions::RankingAlgorithm algorithm,
         const std::function<void(LayoutGraph &)> &customRanker)
{
    if (customRanker) {
        customRanker(g);
        return;
    }
    switch (algorithm) {
    case LayoutOptions::RankingAlgorithm::networkSimplex:
        NetworkSimplex::run(g);
        break;
    case LayoutOptions::RankingAlgorithm::tightTree:
        // Longest path goes first, so the tree building starts from the ranks it leaves in g.
        LongestPath::run(g);
        FeasibleTree::build(g);
        break;
    case LayoutOptions::RankingAlgorithm::longestPath:
        LongestPath::run(g);
        break;
    // Whatever ranks the labels already hold stay as they are.
    case LayoutOptions::RankingAlgorithm::none:
        break;
    }
}

} // namespace mermaid::layered::Rank
