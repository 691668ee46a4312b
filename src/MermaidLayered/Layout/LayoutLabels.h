#pragma once

#include "MermaidLayered/Graph/Graph.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mermaid::layered {

class LayeredEdgeLabel;

// The label of a node: its box size going in, its centre and rank coming out. The fields after
// `order` are the layout's own bookkeeping; callers leave them alone.
class LayeredNodeLabel {
public:
    enum class DummyType { edge, edgeLabel, edgeProxy, border, root, selfedge };
    enum class LabelPosition { left, center, right };
    enum class BorderType { top, bottom, left, right };

    explicit LayeredNodeLabel(double width = 0, double height = 0)
        : width(width)
        , height(height)
    {
    }

    double width = 0;
    double height = 0;
    double x = 0;
    double y = 0;
    int64_t rank = 0;
    int64_t order = 0;

    // Internal to the layout.
    std::optional<DummyType> dummy;
    std::optional<std::string> edgeSource;
    std::optional<std::string> edgeTarget;
    std::optional<std::string> edgeName;
    std::optional<LabelPosition> labelpos;
    std::optional<std::string> parent;
    std::optional<BorderType> borderType;
    std::optional<int64_t> minRank;
    std::optional<int64_t> maxRank;
    std::map<int64_t, std::string> borderLeft;
    std::map<int64_t, std::string> borderRight;
    std::optional<std::string> borderTop;
    std::optional<std::string> borderBottom;
    double paddingLeft = 0;
    double paddingRight = 0;
    double paddingTop = 0;
    double paddingBottom = 0;
    int64_t low = 0;
    int64_t lim = 0;
    std::optional<Edge> edgeRef;
    std::shared_ptr<LayeredEdgeLabel> edgeLabel;
    std::optional<Edge> edgeObj;
};

// The label of an edge: minimum rank span, weight and text-box size going in; the route and the
// text centre coming out. The fields after `y` are the layout's own bookkeeping.
class LayeredEdgeLabel {
public:
    struct Point {
        double x = 0;
        double y = 0;

        friend bool operator==(const Point &, const Point &) = default;
    };

    LayeredEdgeLabel(int64_t minlen, int64_t weight)
        : minlen(minlen)
        , weight(weight)
    {
    }

    int64_t minlen = 1;
    int64_t weight = 1;
    double width = 0;
    double height = 0;
    LayeredNodeLabel::LabelPosition labelpos = LayeredNodeLabel::LabelPosition::center;
    double labeloffset = 10;
    std::vector<Point> points;
    double x = 0;
    double y = 0;

    // Internal to the layout.
    bool hasLabelPosition = false;
    bool reversed = false;
    std::optional<std::string> forwardName;
    std::optional<std::string> next;
    std::optional<int64_t> labelRank;
    bool nestingEdge = false;
};

using LayoutGraph = Graph<LayeredNodeLabel, LayeredEdgeLabel>;
using Layering = std::vector<std::vector<std::string>>;

// The settings of one layout, and the drawing size it produced.
class LayoutOptions {
public:
    enum class RankDirection { topBottom, bottomTop, leftRight, rightLeft };
    enum class Alignment { upLeft, upRight, downLeft, downRight };
    enum class RankingAlgorithm { networkSimplex, tightTree, longestPath, none };
    enum class AcyclicAlgorithm { dfs, greedy };

    RankDirection rankdir = RankDirection::topBottom;
    std::optional<Alignment> align;
    double nodesep = 50;
    double edgesep = 20;
    double ranksep = 50;
    double marginx = 0;
    double marginy = 0;
    RankingAlgorithm ranker = RankingAlgorithm::networkSimplex;
    std::function<void(LayoutGraph &)> customRanker;
    AcyclicAlgorithm acyclicer = AcyclicAlgorithm::greedy;
    std::function<void(LayoutGraph &, const Layering &)> customOrder;
    double width = 0;
    double height = 0;

    // Internal to the layout.
    int64_t nodeRankFactor = 1;
};

// Raw text values of the enumerations, and the way back (exact, case-sensitive; unknown text gives none).
std::string_view rawValue(LayeredNodeLabel::DummyType value);
std::string_view rawValue(LayeredNodeLabel::LabelPosition value);
std::string_view rawValue(LayeredNodeLabel::BorderType value);
std::string_view rawValue(LayoutOptions::RankDirection value);
std::string_view rawValue(LayoutOptions::Alignment value);
std::string_view rawValue(LayoutOptions::RankingAlgorithm value);
std::string_view rawValue(LayoutOptions::AcyclicAlgorithm value);

template<typename Enum>
std::optional<Enum> fromRawValue(std::string_view text);

template<>
std::optional<LayeredNodeLabel::DummyType> fromRawValue(std::string_view text);
template<>
std::optional<LayeredNodeLabel::LabelPosition> fromRawValue(std::string_view text);
template<>
std::optional<LayeredNodeLabel::BorderType> fromRawValue(std::string_view text);
template<>
std::optional<LayoutOptions::RankDirection> fromRawValue(std::string_view text);
template<>
std::optional<LayoutOptions::Alignment> fromRawValue(std::string_view text);
template<>
std::optional<LayoutOptions::RankingAlgorithm> fromRawValue(std::string_view text);
template<>
std::optional<LayoutOptions::AcyclicAlgorithm> fromRawValue(std::string_view text);

} // namespace mermaid::layered
