#include "Mermaid/GitGraph/GitGraphLayout.h"

#include "Mermaid/FixedMetrics.h"
#include "Mermaid/GitGraph/GitGraphParser.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace mermaid;

namespace {

// Every character is 10 wide and a line 23 high: a label box is 10 × chars + 10 by 29, a tag box
// 10 × chars + 12 by 29 and a branch box 10 × chars + 16 by 31.
class GitGraphLayoutTest : public test::FixedMetricsTest { };

QString gitGraphLayoutTestPoint(QPointF point)
{
    return QStringLiteral("(%1,%2)").arg(point.x()).arg(point.y());
}

// One line per commit, edge and lane:
//   "c 0-main (78,27) 0 label (78,52) tag (78,2)", "e (78,27) (134,27) 0 dashed",
//   "l main [16,16 40x22] (68,27)-(190,27) 0".
QStringList gitGraphLayoutTestDump(const PositionedGitGraph &graph)
{
    QStringList lines {QStringLiteral("size %1x%2").arg(graph.size.width()).arg(graph.size.height())};
    for (const PositionedGitCommit &commit : graph.commits) {
        lines.append(QStringLiteral("c %1 %2 %3 label %4 tag %5")
                         .arg(commit.commit.id, gitGraphLayoutTestPoint(commit.center))
                         .arg(commit.colorIndex)
                         .arg(gitGraphLayoutTestPoint(commit.labelPoint), gitGraphLayoutTestPoint(commit.tagPoint)));
    }
    for (const PositionedGitEdge &edge : graph.edges) {
        QStringList points;
        for (const QPointF point : edge.points)
            points.append(gitGraphLayoutTestPoint(point));
        lines.append(QStringLiteral("e %1 %2%3")
                         .arg(points.join(QLatin1Char(' ')))
                         .arg(edge.colorIndex)
                         .arg(edge.dashed ? QStringLiteral(" dashed") : QString()));
    }
    for (const PositionedGitLane &lane : graph.lanes) {
        const QRectF r = lane.labelRect;
        lines.append(QStringLiteral("l %1 [%2,%3 %4x%5] %6-%7 %8")
                         .arg(lane.name)
                         .arg(r.x())
                         .arg(r.y())
                         .arg(r.width())
                         .arg(r.height())
                         .arg(gitGraphLayoutTestPoint(lane.lineStart), gitGraphLayoutTestPoint(lane.lineEnd))
                         .arg(lane.colorIndex));
    }
    return lines;
}

PositionedGitGraph gitGraphLayoutTestPlaced(const QString &source)
{
    return GitGraphLayout::layout(GitGraphParser::parse(source));
}

QStringList gitGraphLayoutTestLaneNames(const PositionedGitGraph &graph)
{
    QStringList names;
    for (const PositionedGitLane &lane : graph.lanes) {
        EXPECT_EQ(lane.colorIndex, int(names.size()));
        names.append(lane.name);
    }
    return names;
}

} // namespace

TEST_F(GitGraphLayoutTest, ThreeCommitsOnMain)
{
    // A branch box 40 × 22: "main" measures 24 wide and a line 14 high.
    fixed.metrics = {10, 2, 0};
    fixed.widths.insert(QStringLiteral("main"), 24);
    const PositionedGitGraph graph = gitGraphLayoutTestPlaced(QStringLiteral("gitGraph\ncommit\ncommit\ncommit"));
    EXPECT_EQ(gitGraphLayoutTestDump(graph),
        (QStringList {
            QStringLiteral("size 216x54"),
            QStringLiteral("c 0-main (78,27) 0 label (78,43) tag (78,6)"),
            QStringLiteral("c 1-main (134,27) 0 label (134,43) tag (134,6)"),
            QStringLiteral("c 2-main (190,27) 0 label (190,43) tag (190,6)"),
            QStringLiteral("e (78,27) (134,27) 0"),
            QStringLiteral("e (134,27) (190,27) 0"),
            QStringLiteral("l main [16,16 40x22] (68,27)-(190,27) 0"),
        }));
}

TEST_F(GitGraphLayoutTest, EveryDirection)
{
    struct Case {
        const char *direction;
        QStringList dump;
    };
    const Case cases[] = {
        {"LR",
            {
                QStringLiteral("size 186x230"),
                QStringLiteral("c ab (99,66) 0 label (99,96.5) tag (99,30.5)"),
                QStringLiteral("c 1-dev (155,169) 1 label (155,199.5) tag (155,133.5)"),
                QStringLiteral("e (99,66) (127,66) (127,169) (155,169) 1"),
                QStringLiteral("l main [16,50.5 56x31] (84,66)-(99,66) 0"),
                QStringLiteral("l dev [21,153.5 46x31] (84,169)-(155,169) 1"),
            }},
        // Labels stand right of their dots and tags left, each by its own box.
        {"TB",
            {
                QStringLiteral("size 220x141"),
                QStringLiteral("c ab (59,69) 0 label (90,69) tag (27,69)"),
                QStringLiteral("c 1-dev (158,115) 1 label (174,115) tag (137,115)"),
                QStringLiteral("e (59,69) (59,92) (158,92) (158,115) 1"),
                QStringLiteral("l main [31,16 56x31] (59,59)-(59,69) 0"),
                QStringLiteral("l dev [135,16 46x31] (158,59)-(158,115) 1"),
            }},
        // TB mirrored: the first commit lowest, the branch names at the bottom.
        {"BT",
            {
                QStringLiteral("size 220x141"),
                QStringLiteral("c ab (59,72) 0 label (90,72) tag (27,72)"),
                QStringLiteral("c 1-dev (158,26) 1 label (174,26) tag (137,26)"),
                QStringLiteral("e (59,72) (59,49) (158,49) (158,26) 1"),
                QStringLiteral("l main [31,94 56x31] (59,82)-(59,72) 0"),
                QStringLiteral("l dev [135,94 46x31] (158,82)-(158,26) 1"),
            }},
    };
    for (const Case &item : cases) {
        const QString source = QStringLiteral("gitGraph %1\ncommit id: \"ab\" tag: \"t\"\nbranch dev\ncommit")
                                   .arg(QLatin1String(item.direction));
        EXPECT_EQ(gitGraphLayoutTestDump(gitGraphLayoutTestPlaced(source)), item.dump) << item.direction;
    }
}

TEST_F(GitGraphLayoutTest, LanesFollowTheirOrderKeys)
{
    EXPECT_EQ(
        gitGraphLayoutTestLaneNames(gitGraphLayoutTestPlaced(QStringLiteral("gitGraph\nbranch b order: 5\nbranch c"))),
        (QStringList {"main", "c", "b"}));
    // Equal keys keep declaration order; negative keys go before main; infinities are keys too;
    // NaN among ordered branches is the default order.
    EXPECT_EQ(gitGraphLayoutTestLaneNames(gitGraphLayoutTestPlaced(
                  QStringLiteral("gitGraph\nbranch b order: 5\nbranch c\nbranch d order: 5\nbranch e order: -2\n"
                                 "branch f order: nan\nbranch g order: inf\nbranch h order: -inf\nbranch i order: 1"))),
        (QStringList {"h", "e", "main", "c", "f", "i", "b", "d", "g"}));

    // A model built by hand with a NaN key: the branch sorts by its default order.
    GitGraphAST diagram;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    diagram.branches = {{"main", 0}, {"x", nan}, {"y", 0.0005}, {"z", nan}, {"w", -1}};
    EXPECT_EQ(gitGraphLayoutTestLaneNames(GitGraphLayout::layout(diagram)), (QStringList {"w", "main", "y", "x", "z"}));
}

TEST_F(GitGraphLayoutTest, MergeAndCherryPickEdges)
{
    const PositionedGitGraph graph = gitGraphLayoutTestPlaced(QStringLiteral(
        "gitGraph\ncommit\nbranch dev\ncommit\ncheckout main\nmerge dev\ncherry-pick id: 1-dev\ncommit id: x"));
    QStringList edges;
    for (const PositionedGitEdge &edge : graph.edges)
        edges.append(QStringLiteral("%1 points %2%3")
                         .arg(edge.points.size())
                         .arg(edge.colorIndex)
                         .arg(QLatin1String(edge.dashed ? "-" : "")));
    // The dev commit; the merge from main's head and from dev's; the cherry-pick from the merge
    // and, dashed, from the picked commit; then a plain commit.
    EXPECT_EQ(
        edges, (QStringList {"4 points 1", "2 points 0", "4 points 1", "2 points 0", "4 points 1-", "2 points 0"}));
    EXPECT_EQ(graph.edges[2].points.front(), graph.commits[1].center);
    EXPECT_EQ(graph.edges[2].points.back(), graph.commits[2].center);
    EXPECT_EQ(graph.edges[4].points.front(), graph.commits[1].center);
}

TEST_F(GitGraphLayoutTest, GraphsWithoutCommitsOrParents)
{
    // Lanes only; each line starts where it ends, and the length holds no commit.
    const PositionedGitGraph empty = gitGraphLayoutTestPlaced(QStringLiteral("gitGraph\nbranch dev"));
    EXPECT_TRUE(empty.commits.empty());
    EXPECT_TRUE(empty.edges.empty());
    ASSERT_EQ(empty.lanes.size(), 2u);
    for (const PositionedGitLane &lane : empty.lanes)
        EXPECT_EQ(lane.lineStart, lane.lineEnd);
    EXPECT_EQ(empty.size, QSizeF(56 + 28 + 10 + 10 + 16, 16 + 15.5 + 52 + 15.5 + 16));

    // A model by hand: a parent that names no commit gives no edge, a branch outside the lanes
    // takes lane 0, and no branch at all still places the commit.
    GitGraphAST diagram;
    diagram.commits = {{"a", std::nullopt, "ghost", {"missing"}, GitCommitType::normal, std::nullopt, 0}};
    const PositionedGitGraph orphan = GitGraphLayout::layout(diagram);
    EXPECT_TRUE(orphan.edges.empty());
    ASSERT_EQ(orphan.commits.size(), 1u);
    EXPECT_EQ(orphan.commits[0].colorIndex, 0);
    EXPECT_EQ(orphan.commits[0].center, QPointF(38, 26));
}

TEST_F(GitGraphLayoutTest, TopToBottomLabelsWidenLanesNotCommitSpacing)
{
    for (const int length : {1, 10}) {
        const PositionedGitGraph graph
            = gitGraphLayoutTestPlaced(QStringLiteral("gitGraph TB\ncommit id: \"%1\"\nbranch dev\ncommit")
                                           .arg(QString(length, QLatin1Char('a'))));
        ASSERT_EQ(graph.commits.size(), 2u);
        const QPointF step = graph.commits[1].center - graph.commits[0].center;
        // Left 28 (half the widest branch box), right the label box + 16.
        EXPECT_EQ(step.x(), 28 + (10 * length + 10 + 16) + 10) << length;
        EXPECT_EQ(step.y(), 46) << length;
    }
}

TEST_F(GitGraphLayoutTest, EmptyLabelsAndTagsStillTakeRoom)
{
    const PositionedGitGraph graph = gitGraphLayoutTestPlaced(QStringLiteral("gitGraph\ncommit id: \"\" tag: \"\""));
    ASSERT_EQ(graph.commits.size(), 1u);
    // The empty tag box is 12 × 29, so its row stands 35.5 above the dot; the label box 29 high.
    EXPECT_EQ(graph.commits[0].center.y() - graph.commits[0].tagPoint.y(), 35.5);
    EXPECT_EQ(graph.commits[0].labelPoint.y() - graph.commits[0].center.y(), 30.5);
}
