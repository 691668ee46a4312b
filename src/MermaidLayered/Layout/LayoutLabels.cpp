/*
 * Gives the node and edge labels their copy behaviour and translates the layout enumerations to
 * and from text. A label keeps its rarely used internal fields in a record behind a unique_ptr, so
 * the copy operations are written by hand and clone that record, while const accessors supply
 * defaults when it is absent. For the text side, each enumeration has one constant table that both
 * rawValue and fromRawValue scan, so the two directions cannot disagree.
 */
#include "MermaidLayered/Layout/LayoutLabels.h"

#include <array>
#include <utility>

namespace mermaid::layered {

namespace {

template<typename Enum, std::size_t N>
using RawTable = std::array<std::pair<Enum, std::string_view>, N>;

// The count must equal the rows listed. With a count of 7, the unfilled last row would pair edge
// with empty text, and looking up empty text would then yield edge.
constexpr RawTable<LayeredNodeLabel::DummyType, 6> dummyTypes{{
    {LayeredNodeLabel::DummyType::edge, "edge"},
    {LayeredNodeLabel::DummyType::edgeLabel, "edge-label"},
    {LayeredNodeLabel::DummyType::edgeProxy, "edge-proxy"},
    {LayeredNodeLabel::DummyType::border, "border"},
    {LayeredNodeLabel::DummyType::root, "root"},
    {LayeredNodeLabel::DummyType::selfedge, "selfedge"},
}};
constexpr RawTable<LayeredNodeLabel::LabelPosition, 3> labelPositions{{
    {LayeredNodeLabel::LabelPosition::left, "l"},
    {LayeredNodeLabel::LabelPosition::center, "c"},
    {LayeredNodeLabel::LabelPosition::right, "r"},
}};
constexpr RawTable<LayeredNodeLabel::BorderType, 4> borderTypes{{
    {LayeredNodeLabel::BorderType::top, "borderTop"},
    {LayeredNodeLabel::BorderType::bottom, "borderBottom"},
    {LayeredNodeLabel::BorderType::left, "borderLeft"},
    {LayeredNodeLabel::BorderType::right, "borderRight"},
}};
constexpr RawTable<LayoutOptions::RankDirection, 4> rankDirections{{
    {LayoutOptions::RankDirection::topBottom, "TB"},
    {LayoutOptions::RankDirection::bottomTop, "BT"},
    {LayoutOptions::RankDirection::leftRight, "LR"},
    {LayoutOptions::RankDirection::rightLeft, "RL"},
}};
constexpr RawTable<LayoutOptions::Alignment, 4> alignments{{
    {LayoutOptions::Alignment::upLeft, "UL"},
    {LayoutOptions::Alignment::upRight, "UR"},
    {LayoutOptions::Alignment::downLeft, "DL"},
    {LayoutOptions::Alignment::downRight, "DR"},
}};
// The row for none makes that text a real setting, distinct from the empty optional that unknown
// text gives.
constexpr RawTable<LayoutOptions::RankingAlgorithm, 4> rankingAlgorithms{{
    {LayoutOptions::RankingAlgorithm::networkSimplex, "network-simplex"},
    {LayoutOptions::RankingAlgorithm::tightTree, "tight-tree"},
    {LayoutOptions::RankingAlgorithm::longestPath, "longest-path"},
    {LayoutOptions::RankingAlgorithm::none, "none"},
}};
constexpr RawTable<LayoutOptions::AcyclicAlgorithm, 2> acyclicAlgorithms{{
    {LayoutOptions::AcyclicAlgorithm::dfs, "dfs"},
    {LayoutOptions::AcyclicAlgorithm::greedy, "greedy"},
}};

// The views point at string literals, so a result stays valid for the whole run. A value that has
// no row gives an empty view.
template<typename Enum, std::size_t N>
std::string_view lookupRaw(const RawTable<Enum, N> &table, Enum value)
{
    for (const auto &[candidate, text] : table) {
        if (candidate == value)
            return text;
    }
    return {};
}

template<typename Enum, std::size_t N>
std::optional<Enum> lookupValue(const RawTable<Enum, N> &table, std::string_view text)
{
    for (const auto &[candidate, raw] : table) {
        if (raw == text)
            return candidate;
    }
    return std::nullopt;
}

} // namespace

// A field added to the label or to Internal must be added here as well, or copies will silently
// carry its default. Extras fields need nothing, as that struct is copied whole.
LayeredNodeLabel::LayeredNodeLabel(const LayeredNodeLabel &other)
    : width(other.width)
    , height(other.height)
    , x(other.x)
    , y(other.y)
    , rank(other.rank)
    , order(other.order)
{
    m_internal.dummy = other.m_internal.dummy;
    m_internal.labelpos = other.m_internal.labelpos;
    m_internal.borderType = other.m_internal.borderType;
    // The origin record is shared, not cloned, so a copied dummy still refers to the same edge
    // label object.
    m_internal.origin = other.m_internal.origin;
    if (other.m_internal.extras)
        m_internal.extras = std::make_unique<Extras>(*other.m_internal.extras);
}

LayeredNodeLabel &LayeredNodeLabel::operator=(const LayeredNodeLabel &other)
{
    // The temporary selects the defaulted move assignment, so there is no recursion, and an
    // allocation that throws while copying leaves this label unchanged.
    if (this != &other)
        *this = LayeredNodeLabel(other);
    return *this;
}

// Reading must not allocate, so a label without extras answers from one shared default: no
// borders, no minimum or maximum rank, zero padding. A non-const Internal picks the other
// overload, which does allocate.
const LayeredNodeLabel::Extras &LayeredNodeLabel::Internal::extra() const
{
    static const Extras defaults;
    return extras ? *extras : defaults;
}

LayeredEdgeLabel::LayeredEdgeLabel(const LayeredEdgeLabel &other)
    : minlen(other.minlen)
    , weight(other.weight)
    , width(other.width)
    , height(other.height)
    , labelpos(other.labelpos)
    , labeloffset(other.labeloffset)
    , points(other.points)
    , x(other.x)
    , y(other.y)
{
    m_internal.hasLabelPosition = other.m_internal.hasLabelPosition;
    m_internal.reversed = other.m_internal.reversed;
    m_internal.nestingEdge = other.m_internal.nestingEdge;
    m_internal.labelRank = other.m_internal.labelRank;
    if (other.m_internal.names)
        m_internal.names = std::make_unique<Names>(*other.m_internal.names);
}

LayeredEdgeLabel &LayeredEdgeLabel::operator=(const LayeredEdgeLabel &other)
{
    if (this != &other)
        *this = LayeredEdgeLabel(other);
    return *this;
}

// The result is a reference, so the empty case needs a static object that outlives the call.
const std::optional<std::string> &LayeredEdgeLabel::Internal::forwardName() const
{
    static const std::optional<std::string> none;
    return names ? names->forwardName : none;
}

std::string_view rawValue(LayeredNodeLabel::DummyType value) { return lookupRaw(dummyTypes, value); }
std::string_view rawValue(LayeredNodeLabel::LabelPosition value) { return lookupRaw(labelPositions, value); }
std::string_view rawValue(LayeredNodeLabel::BorderType value) { return lookupRaw(borderTypes, value); }
std::string_view rawValue(LayoutOptions::RankDirection value) { return lookupRaw(rankDirections, value); }
std::string_view rawValue(LayoutOptions::Alignment value) { return lookupRaw(alignments, value); }
std::string_view rawValue(LayoutOptions::RankingAlgorithm value) { return lookupRaw(rankingAlgorithms, value); }
std::string_view rawValue(LayoutOptions::AcyclicAlgorithm value) { return lookupRaw(acyclicAlgorithms, value); }

// The enumeration appears only in the return type, so callers must name it as the template
// argument. With RankDirection, the text LR gives leftRight while lr gives an empty optional.
template<>
std::optional<LayeredNodeLabel::DummyType> fromRawValue(std::string_view text)
{
    return lookupValue(dummyTypes, text);
}
template<>
std::optional<LayeredNodeLabel::LabelPosition> fromRawValue(std::string_view text)
{
    return lookupValue(labelPositions, text);
}
template<>
std::optional<LayeredNodeLabel::BorderType> fromRawValue(std::string_view text)
{
    return lookupValue(borderTypes, text);
}
template<>
std::optional<LayoutOptions::RankDirection> fromRawValue(std::string_view text)
{
    return lookupValue(rankDirections, text);
}
template<>
std::optional<LayoutOptions::Alignment> fromRawValue(std::string_view text)
{
    return lookupValue(alignments, text);
}
template<>
std::optional<LayoutOptions::RankingAlgorithm> fromRawValue(std::string_view text)
{
    return lookupValue(rankingAlgorithms, text);
}
template<>
std::optional<LayoutOptions::AcyclicAlgorithm> fromRawValue(std::string_view text)
{
    return lookupValue(acyclicAlgorithms, text);
}

} // namespace mermaid::layered
