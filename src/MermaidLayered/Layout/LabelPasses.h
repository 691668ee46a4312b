#pragma once

#include "MermaidLayered/Layout/LayoutLabels.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace mermaid::layered::LabelPasses {

// A self loop set aside while ranking and ordering run.
struct SelfEdge {
    Edge edge;
    std::shared_ptr<LayeredEdgeLabel> label;
};
using SelfEdgeMap = std::map<std::string, std::vector<SelfEdge>>;

// Halves options.ranksep, doubles every minlen and widens side-placed edge text by its offset.
void makeSpaceForEdgeLabels(LayoutGraph &g, LayoutOptions &options);
// Takes every labelled self loop out of g, listed under its node.
SelfEdgeMap removeSelfEdges(LayoutGraph &g);
// Adds an "_ep" proxy node on the rank midway between the ends of every edge with a text box.
void injectEdgeLabelProxies(LayoutGraph &g);
// Records on every compound node the ranks of its top and bottom border nodes.
void assignRankMinMax(LayoutGraph &g);
// Removes the proxies, leaving their rank in the edge label's labelRank.
void removeEdgeLabelProxies(LayoutGraph &g);
// Puts an "_se" placeholder right after each node with self loops, in the node's rank.
void insertSelfEdges(LayoutGraph &g, const SelfEdgeMap &selfEdges);
// Brings self loops back as five-point loops beside their node, replacing the placeholders.
void positionSelfEdges(LayoutGraph &g);

} // namespace mermaid::layered::LabelPasses
