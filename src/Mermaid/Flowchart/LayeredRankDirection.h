#pragma once

#include "Mermaid/Flowchart/FlowchartModel.h"

#include "MermaidLayered/Layout/LayoutLabels.h"

// The layered layout's rank direction for a diagram's direction, shared by the layouts that
// run it (flowchart, class and ER). Include only in those layouts' sources.
namespace mermaid {

inline layered::LayoutOptions::RankDirection layeredRankDirection(FlowDirection direction)
{
    using RankDirection = layered::LayoutOptions::RankDirection;
    switch (direction) {
    case FlowDirection::TB:
        return RankDirection::topBottom;
    case FlowDirection::BT:
        return RankDirection::bottomTop;
    case FlowDirection::LR:
        return RankDirection::leftRight;
    case FlowDirection::RL:
        return RankDirection::rightLeft;
    }
    return RankDirection::topBottom;
}

} // namespace mermaid
