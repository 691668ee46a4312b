#pragma once

#include "MermaidLayered/Layout/LayoutLabels.h"

namespace mermaid::layered {

// The layout module's own access to what its phases note on labels and options beyond the public
// fields. Only the module's sources (and its tests) include this header.
struct LabelInternals {
    using NodeFields = LayeredNodeLabel::Internal;
    using NodeOrigin = LayeredNodeLabel::Origin;
    using NodeExtras = LayeredNodeLabel::Extras;
    using EdgeFields = LayeredEdgeLabel::Internal;

    static NodeFields &of(LayeredNodeLabel &label) { return label.m_internal; }
    static const NodeFields &of(const LayeredNodeLabel &label) { return label.m_internal; }
    static EdgeFields &of(LayeredEdgeLabel &label) { return label.m_internal; }
    static const EdgeFields &of(const LayeredEdgeLabel &label) { return label.m_internal; }
    static int64_t &nodeRankFactor(LayoutOptions &options) { return options.m_nodeRankFactor; }
    static int64_t nodeRankFactor(const LayoutOptions &options) { return options.m_nodeRankFactor; }
};

inline LabelInternals::NodeFields &internal(LayeredNodeLabel &label)
{
    return LabelInternals::of(label);
}
inline const LabelInternals::NodeFields &internal(const LayeredNodeLabel &label)
{
    return LabelInternals::of(label);
}
inline LabelInternals::EdgeFields &internal(LayeredEdgeLabel &label)
{
    return LabelInternals::of(label);
}
inline const LabelInternals::EdgeFields &internal(const LayeredEdgeLabel &label)
{
    return LabelInternals::of(label);
}

// The record a dummy shares with every other dummy of the same edge.
inline std::shared_ptr<const LabelInternals::NodeOrigin> makeOrigin(Edge edge,
                                                                    std::shared_ptr<LayeredEdgeLabel> label)
{
    return std::make_shared<const LabelInternals::NodeOrigin>(
        LabelInternals::NodeOrigin{std::move(edge), std::move(label)});
}

} // namespace mermaid::layered
