/*
 * Fixes the plain data side of the labels: the values they start with, the independence of copies,
 * and the text forms of the enums. No layout runs here; labels are built directly and inspected.
 * Worked numbers in the layout tests rest on some of these defaults, such as a separation of 50
 * and a label offset of 10.
 */
#include "MermaidLayered/Layout/LabelInternals.h"
#include "MermaidLayered/Layout/LayoutLabels.h"

#include <gtest/gtest.h>

using namespace mermaid::layered;

TEST(LayoutLabelsTest, Defaults)
{
    const LayoutOptions options;
    EXPECT_EQ(options.rankdir, LayoutOptions::RankDirection::topBottom);
    EXPECT_FALSE(options.align.has_value());
    EXPECT_EQ(options.nodesep, 50);
    EXPECT_EQ(options.edgesep, 20);
    EXPECT_EQ(options.ranksep, 50);
    EXPECT_EQ(options.marginx, 0);
    EXPECT_EQ(options.marginy, 0);
    EXPECT_EQ(options.ranker, LayoutOptions::RankingAlgorithm::networkSimplex);
    EXPECT_EQ(options.acyclicer, LayoutOptions::AcyclicAlgorithm::greedy);
    EXPECT_FALSE(options.customRanker);
    EXPECT_FALSE(options.customOrder);
    EXPECT_EQ(options.width, 0);
    EXPECT_EQ(options.height, 0);
    // A factor of 1 leaves edge lengths unscaled. It holds until a nesting run stores a larger
    // one.
    EXPECT_EQ(LabelInternals::nodeRankFactor(options), 1);

    // The two arguments differ so that a swap of minlen and weight would show.
    const LayeredEdgeLabel edge(2, 5);
    EXPECT_EQ(edge.minlen, 2);
    EXPECT_EQ(edge.weight, 5);
    EXPECT_EQ(edge.width, 0);
    EXPECT_EQ(edge.labelpos, LayeredNodeLabel::LabelPosition::center);
    EXPECT_EQ(edge.labeloffset, 10);
    EXPECT_TRUE(edge.points.empty());
    EXPECT_FALSE(internal(edge).hasLabelPosition || internal(edge).reversed || internal(edge).nestingEdge);
    EXPECT_FALSE(internal(edge).labelRank.has_value());
    EXPECT_FALSE(internal(edge).forwardName().has_value());

    const LayeredNodeLabel node(40, 20);
    EXPECT_EQ(node.width, 40);
    EXPECT_EQ(node.height, 20);
    // One sum covers four fields that start at zero.
    EXPECT_EQ(node.x + node.y + internal(node).extra().paddingLeft + internal(node).extra().paddingBottom, 0);
    EXPECT_EQ(node.rank, 0);
    EXPECT_EQ(node.order, 0);
    EXPECT_FALSE(internal(node).dummy.has_value());
    EXPECT_TRUE(internal(node).extra().borderLeft.empty() && internal(node).extra().borderRight.empty());
}

TEST(LayoutLabelsTest, CopiesCarryTheirOwnInternalFields)
{
    LayeredNodeLabel node(4, 2);
    internal(node).extra().borderLeft[1] = "bl";
    LayeredNodeLabel copy = node;
    // Writing to the same key in the copy would change the original as well if the two shared
    // their internal storage.
    internal(copy).extra().borderLeft[1] = "other";
    EXPECT_EQ(internal(node).extra().borderLeft.at(1), "bl");

    LayeredEdgeLabel edge(1, 1);
    internal(edge).name().forwardName = "e";
    LayeredEdgeLabel edgeCopy = edge;
    // The name part is a separate group of internal fields, so its copy is checked on its own.
    internal(edgeCopy).name().forwardName = "f";
    EXPECT_EQ(internal(edge).forwardName(), "e");
}

TEST(LayoutLabelsTest, RawValuesRoundTrip)
{
    // Matching is case-sensitive: "LR" is found, while "lr" gives nullopt, not a default
    // direction.
    EXPECT_EQ(fromRawValue<LayoutOptions::RankDirection>("LR"), LayoutOptions::RankDirection::leftRight);
    EXPECT_EQ(fromRawValue<LayoutOptions::RankDirection>("lr"), std::nullopt);
    EXPECT_EQ(fromRawValue<LayoutOptions::RankingAlgorithm>("tight-tree"),
              LayoutOptions::RankingAlgorithm::tightTree);
    EXPECT_EQ(rawValue(LayeredNodeLabel::DummyType::edgeLabel), "edge-label");
    EXPECT_EQ(rawValue(LayeredNodeLabel::BorderType::bottom), "borderBottom");
    EXPECT_EQ(rawValue(LayoutOptions::Alignment::downRight), "DR");
    EXPECT_EQ(rawValue(LayoutOptions::AcyclicAlgorithm::greedy), "greedy");
    EXPECT_EQ(fromRawValue<LayeredNodeLabel::LabelPosition>("r"), LayeredNodeLabel::LabelPosition::right);
    EXPECT_EQ(fromRawValue<LayeredNodeLabel::DummyType>("selfedge"), LayeredNodeLabel::DummyType::selfedge);
}
