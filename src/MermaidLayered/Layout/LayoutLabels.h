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

// The label of a node: its box size going in; its centre and rank coming out (and, for a compound
// node, the size of the box around its members). What the layout's phases note on a node beyond
// these fields is kept inside the label and visible only to the layout module.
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
    LayeredNodeLabel(const LayeredNodeLabel &other);
    LayeredNodeLabel &operator=(const LayeredNodeLabel &other);
    LayeredNodeLabel(LayeredNodeLabel &&) noexcept = default;
    LayeredNodeLabel &operator=(LayeredNodeLabel &&) noexcept = default;
    ~LayeredNodeLabel() = default;

    double width = 0;
    double height = 0;
    double x = 0;
    double y = 0;
    int64_t rank = 0;
    int64_t order = 0;

private:
    friend struct LabelInternals;

    // The edge that a long-edge, self-edge or proxy dummy stands for, with its label object: one
    // record shared by all the dummies of that edge. It serves as the dummy's edge source, target
    // and name, its edge object and edge label, and a proxy's edge reference.
    struct Origin {
        Edge edge;
        std::shared_ptr<LayeredEdgeLabel> label;
    };
    // Fields that only compound nodes use, and declared fields no phase sets; allocated when first
    // written.
    struct Extras {
        std::optional<int64_t> minRank;
        std::optional<int64_t> maxRank;
        std::map<int64_t, std::string> borderLeft;
        std::map<int64_t, std::string> borderRight;
        std::optional<std::string> borderTop;
        std::optional<std::string> borderBottom;
        std::optional<std::string> parent;
        double paddingLeft = 0;
        double paddingRight = 0;
        double paddingTop = 0;
        double paddingBottom = 0;
        int64_t low = 0;
        int64_t lim = 0;
    };
    struct Internal {
        std::optional<DummyType> dummy;
        std::optional<LabelPosition> labelpos;
        std::optional<BorderType> borderType;
        std::shared_ptr<const Origin> origin;
        std::unique_ptr<Extras> extras;

        // The extras, created when missing.
        Extras &extra()
        {
            if (!extras)
                extras = std::make_unique<Extras>();
            return *extras;
        }
        // The extras, or their defaults.
        const Extras &extra() const;
    };
    Internal m_internal;
};

// The label of an edge: minimum rank span, weight and text-box size going in; the route and the
// text centre coming out. What the layout's phases note on an edge beyond these fields is kept
// inside the label and visible only to the layout module.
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
    LayeredEdgeLabel(const LayeredEdgeLabel &other);
    LayeredEdgeLabel &operator=(const LayeredEdgeLabel &other);
    LayeredEdgeLabel(LayeredEdgeLabel &&) noexcept = default;
    LayeredEdgeLabel &operator=(LayeredEdgeLabel &&) noexcept = default;
    ~LayeredEdgeLabel() = default;

    int64_t minlen = 1;
    int64_t weight = 1;
    double width = 0;
    double height = 0;
    LayeredNodeLabel::LabelPosition labelpos = LayeredNodeLabel::LabelPosition::center;
    double labeloffset = 10;
    std::vector<Point> points;
    double x = 0;
    double y = 0;

private:
    friend struct LabelInternals;

    // Names only a reversed edge carries; allocated when first written.
    struct Names {
        std::optional<std::string> forwardName;
        std::optional<std::string> next;
    };
    struct Internal {
        bool hasLabelPosition = false;
        bool reversed = false;
        bool nestingEdge = false;
        std::optional<int64_t> labelRank;
        std::unique_ptr<Names> names;

        Names &name()
        {
            if (!names)
                names = std::make_unique<Names>();
            return *names;
        }
        const std::optional<std::string> &forwardName() const;
    };
    Internal m_internal;
};

using LayoutGraph = Graph<LayeredNodeLabel, LayeredEdgeLabel>;
using Layering = std::vector<std::vector<std::string>>;
// A layering by node index of the graph it was taken from.
using IndexLayering = std::vector<std::vector<int>>;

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

private:
    friend struct LabelInternals;

    // The nesting phase's rank factor, read when empty ranks are removed.
    int64_t m_nodeRankFactor = 1;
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
