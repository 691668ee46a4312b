#pragma once

#include "MermaidLayered/Layout/LayoutLabels.h"

#include <vector>

namespace mermaid::layered::Acyclic {

// Makes g acyclic by reversing a feedback arc set in place. A reversed edge keeps its label object,
// is marked reversed, remembers its old name in forwardName and is named "rev" + a number from a
// process-wide counter (skipping names the graph already holds between the same ends).
void run(LayoutGraph &g, LayoutOptions::AcyclicAlgorithm algorithm);
// Puts every reversed edge back under its own ends and name.
void undo(LayoutGraph &g);

// The greedy feedback arc set on edge weights, as layout edges (parallel edges included).
std::vector<Edge> greedyFAS(const LayoutGraph &g);
// Every edge that closes a cycle during one depth-first walk in node order.
std::vector<Edge> dfsFAS(const LayoutGraph &g);

} // namespace mermaid::layered::Acyclic
