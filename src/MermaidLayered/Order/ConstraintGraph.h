#pragma once

#include "MermaidLayered/Graph/Graph.h"

namespace mermaid::layered {

// Node and edge label of a constraint graph, which carries no data.
struct ConstraintLabel {};

// Left-to-right constraints between sibling subgraphs found during one ordering sweep: an edge
// S1 -> S2 means S1 was placed left of S2. Directed, neither compound nor a multigraph.
using ConstraintGraph = Graph<ConstraintLabel, ConstraintLabel>;

} // namespace mermaid::layered
