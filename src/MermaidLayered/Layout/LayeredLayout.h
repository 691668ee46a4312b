#pragma once

#include "MermaidLayered/Layout/LayoutLabels.h"

#include <memory>

namespace mermaid::layered {

// The entry of the layered layout. The caller's graph is copied into a private layout graph, the
// phases run on the copy, and node centres and ranks, compound box sizes, edge routes, edge-text
// centres and the drawing size are written back into the caller's own label objects and options.
// Throws GraphError when a phase fails; the caller's labels are then left as they were.
namespace LayeredLayout {

// options: when null, the graph label's LayoutOptions, else fresh defaults. The chosen object
// becomes the graph label and receives the drawing size; its ranksep is halved by the layout, so
// do not reuse it for another layout.
void layout(LayoutGraph &graph, std::shared_ptr<LayoutOptions> options = nullptr);

// The steps of one layout, in the order layout runs them.
LayoutGraph buildLayoutGraph(const LayoutGraph &graph, const std::shared_ptr<LayoutOptions> &options);
void runLayout(LayoutGraph &g, LayoutOptions &options);
void updateInputGraph(LayoutGraph &graph, const LayoutGraph &layoutGraph);

} // namespace LayeredLayout

// The same as LayeredLayout::layout.
void layout(LayoutGraph &graph, std::shared_ptr<LayoutOptions> options = nullptr);

} // namespace mermaid::layered
