#include "Mermaid/Architecture/ArchitectureLayout.h"

#include "Mermaid/Architecture/ArchitectureParser.h"
#include "Mermaid/Core/SvgWriter.h"
#include "Mermaid/FixedMetrics.h"

#include "support/SmallStack.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace mermaid;

namespace {

// Every character is 10 wide and every block of one line 23 high, so the label room above and
// below each box is 23 and a group title's strip is 35.
class ArchitectureLayoutTest : public test::FixedMetricsTest { };

PositionedArchitecture architectureLayoutTestOf(const char *body)
{
    return ArchitectureLayout::layout(
        ArchitectureParser::parse(QStringLiteral("architecture-beta\n") + QString::fromUtf8(body)));
}

QString architectureLayoutTestRect(const QRectF &rect)
{
    return svgNumber(rect.x()) + QLatin1Char(',') + svgNumber(rect.y()) + QLatin1Char(' ') + svgNumber(rect.width())
        + QLatin1Char('x') + svgNumber(rect.height());
}

// One line per node, group and edge: "a 20,43 100x100", "[g 0,0 140x175 t35 d0]", "120,93 156,93 >".
QStringList architectureLayoutTestDump(const PositionedArchitecture &diagram)
{
    QStringList lines {QStringLiteral("size ") + svgNumber(diagram.size.width()) + QLatin1Char('x')
        + svgNumber(diagram.size.height())};
    for (const PositionedArchNode &node : diagram.nodes)
        lines.append(node.id + QLatin1Char(' ') + architectureLayoutTestRect(node.rect));
    for (const PositionedArchGroup &group : diagram.groups) {
        lines.append(QLatin1Char('[') + group.id + QLatin1Char(' ') + architectureLayoutTestRect(group.rect)
            + QStringLiteral(" t") + svgNumber(group.titleHeight) + QStringLiteral(" d") + QString::number(group.depth)
            + QLatin1Char(']'));
    }
    for (const PositionedArchEdge &edge : diagram.edges) {
        QStringList points;
        for (const QPointF point : edge.points)
            points.append(svgNumber(point.x()) + QLatin1Char(',') + svgNumber(point.y()));
        lines.append((edge.arrowStart ? QStringLiteral("< ") : QString()) + points.join(QLatin1Char(' '))
            + (edge.arrowEnd ? QStringLiteral(" >") : QString()));
    }
    return lines;
}

struct ArchitectureLayoutCase {
    const char *name;
    const char *body;
    std::vector<const char *> dump;
};

void expectArchitectureLayouts(std::initializer_list<ArchitectureLayoutCase> cases)
{
    for (const ArchitectureLayoutCase &item : cases) {
        QStringList expected;
        for (const char *line : item.dump)
            expected.append(QString::fromUtf8(line));
        EXPECT_EQ(architectureLayoutTestDump(architectureLayoutTestOf(item.body)), expected) << item.name;
    }
}

} // namespace

TEST_F(ArchitectureLayoutTest, PlacesNeighboursByTheSideWritten)
{
    expectArchitectureLayouts({
        {"single service", "service a", {"size 140x186", "a 20,43 100x100"}},
        {"only empty groups", "group g\ngroup h", {"size 40x40"}},
        // The stub ends and middle points coincide and are dropped.
        {"right to left", "service a\nservice b\na:R --> L:b",
            {"size 276x186", "a 20,43 100x100", "b 156,43 100x100", "120,93 138,93 156,93 >"}},
        {"bottom to top", "service a\nservice b\nb:T <-- B:a",
            {"size 140x322", "a 20,43 100x100", "b 20,179 100x100", "< 70,179 70,161 70,143"}},
        // The side at b's own end is not consulted; the middle segment lies midway between the stub
        // ends, also when that turns the line back.
        {"right to right", "service a\nservice b\na:R -- R:b",
            {"size 294x186", "a 20,43 100x100", "b 156,43 100x100", "120,93 138,93 206,93 274,93 256,93"}},
        {"horizontal to vertical", "service a\nservice b\nservice c\na:R -- T:b\na:B -- L:c",
            {"size 294x322", "a 38,43 100x100", "b 174,43 100x100", "c 38,179 100x100",
                "138,93 156,93 224,93 224,25 224,43", "88,143 88,161 88,229 20,229 38,229"}},
        // The second and third take the first free ring cells around the taken one.
        {"three to the right", "service a\nservice b\nservice c\nservice d\na:R -- L:b\na:R -- L:c\na:R -- L:d",
            {"size 412x322", "a 20,43 100x100", "b 156,43 100x100", "c 292,43 100x100", "d 156,179 100x100",
                "120,93 138,93 156,93", "120,93 138,93 206,93 274,93 292,93", "120,93 138,93 138,229 156,229"}},
        // One empty column between components.
        {"two components", "service a\nservice b\nservice c\nservice d\na:R -- L:b\nc:B -- T:d",
            {"size 548x322", "a 20,43 100x100", "b 156,43 100x100", "c 428,43 100x100", "d 428,179 100x100",
                "120,93 138,93 156,93", "478,143 478,161 478,179"}},
    });
}

TEST_F(ArchitectureLayoutTest, ServicesWithoutEdgesLineUpUnderTheirGroup)
{
    expectArchitectureLayouts({
        // c and d have no group and no connected mate: the base row from the next free column; e
        // and f go one row under their group's lowest member, from its leftmost. Route points
        // widen the extent like boxes do.
        {"base row and group row",
            "service a in g\nservice b in g\nservice c\nservice d\nservice e in g\nservice f in g\na:R -- L:b",
            {"size 684x458", "a 20,43 100x100", "b 156,43 100x100", "c 428,315 100x100", "d 564,315 100x100",
                "e 20,179 100x100", "f 156,179 100x100", "120,93 138,93 156,93"}},
        // Without any connected service, groups fill the base row one after the other.
        {"groups in the base row", "group g[]\ngroup h[]\nservice a in g\nservice c in g\nservice b in h",
            {"size 452x186", "a 40,43 100x100", "c 176,43 100x100", "b 312,43 100x100", "[g 20,23 276x140 t0 d0]",
                "[h 292,23 140x140 t0 d0]"}},
    });
}

TEST_F(ArchitectureLayoutTest, GroupBoxesJunctionsAndEdgeEnds)
{
    expectArchitectureLayouts({
        {"group with a title", "group g[Title]\nservice a in g",
            {"size 180x218", "a 40,75 100x100", "[g 20,20 140x175 t35 d0]"}},
        {"title wider than the members", "group g[A much longer group title]\nservice a in g",
            {"size 326x218", "a 40,75 100x100", "[g 20,20 286x175 t35 d0]"}},
        // A parent whose only content is one child gets the child's box: bounds gather members.
        {"nested", "group p[P]\ngroup c[C] in p\nservice a in c",
            {"size 180x218", "a 40,75 100x100", "[p 20,20 140x175 t35 d0]", "[c 20,20 140x175 t35 d1]"}},
        // The junction adds nothing to the extent; each edge ends at its centre after a stub.
        {"junction", "service a\njunction j\nservice b\na:R -- L:j\nj:R -- L:b",
            {"size 412x186", "a 20,43 100x100", "j 206,93 0x0", "b 292,43 100x100",
                "120,93 138,93 163,93 188,93 206,93", "206,93 224,93 249,93 274,93 292,93"}},
        {"ends without a box", "group empty\nservice a\na:R -- L:ghost\nghost:R -- L:a\na:R -- L:empty",
            {"size 140x186", "a 20,43 100x100"}},
        // With the modifier: the group's box, the service's group's box, or the service's own box.
        {"group modifier", "group g[]\nservice a in g\nservice b\na{group}:R -- L:b{group}\nb:B -- T:g{group}",
            {"size 296x201", "a 40,58 100x100", "b 176,58 100x100", "[g 20,38 140x140 t0 d0]",
                "160,108 178,108 168,108 158,108 176,108", "226,158 226,176 226,98 90,98 90,20 90,38"}},
    });
}

TEST_F(ArchitectureLayoutTest, GroupCyclesEndAndDraw)
{
    expectArchitectureLayouts({
        {"inside itself", "group a in a\nservice s in a",
            {"size 180x218", "s 40,75 100x100", "[a 20,20 140x175 t35 d0]"}},
        // The group whose parent closes the loop counts as outermost; each box holds both members.
        {"inside each other", "group a in b\ngroup b in a\nservice s in a\nservice t in b\ns:R -- L:t",
            {"size 316x218", "s 40,75 100x100", "t 176,75 100x100", "[b 20,20 276x175 t35 d0]",
                "[a 20,20 276x175 t35 d1]", "140,125 158,125 176,125"}},
        // A cycle of three with a group hanging below it: the cycle's boxes hold everything below.
        {"cycle with a branch",
            "group a in c\ngroup b in a\ngroup c in b\ngroup t in b\nservice s in t\nservice u in a",
            {"size 316x218", "s 40,75 100x100", "u 176,75 100x100", "[b 20,20 276x175 t35 d0]",
                "[c 20,20 276x175 t35 d1]", "[t 20,20 140x175 t35 d1]", "[a 20,20 276x175 t35 d2]"}},
    });
}

TEST_F(ArchitectureLayoutTest, DeepNestingKeepsToItsOwnStack)
{
    QString body;
    const int depth = 3000;
    body += QStringLiteral("group g0\n");
    for (int i = 1; i < depth; ++i)
        body += QStringLiteral("group g%1 in g%2\n").arg(i).arg(i - 1);
    body += QStringLiteral("service s in g%1\n").arg(depth - 1);
    PositionedArchitecture diagram;
    ASSERT_TRUE(quorvel::test::runOnSmallStack(256 * 1024, [&] {
        diagram = ArchitectureLayout::layout(ArchitectureParser::parse(QStringLiteral("architecture-beta\n") + body));
    }));
    ASSERT_EQ(diagram.groups.size(), size_t(depth));
    EXPECT_EQ(diagram.groups.front().id, QStringLiteral("g0"));
    EXPECT_EQ(diagram.groups.back().depth, depth - 1);
    // Every box is the deepest one's; the extent holds them all.
    EXPECT_EQ(diagram.groups.front().rect, diagram.groups.back().rect);
}

TEST_F(ArchitectureLayoutTest, WideTitleInTheFirstColumnWidensThePicture)
{
    // A 30-character title, 300 wide, centred under a 100-wide box in the first column.
    const PositionedArchitecture diagram
        = architectureLayoutTestOf("service a[abcdefghijklmnopqrstuvwxyz0123]\nservice b\na:R -- L:b");
    ASSERT_EQ(diagram.nodes.size(), 2u);
    const ArchServiceFace face = ArchServiceFace::place(diagram.nodes[0].rect, diagram.nodes[0].title);
    EXPECT_EQ(face.title.size.width(), 300);
    EXPECT_EQ(face.extent().left(), 20);
    EXPECT_EQ(diagram.nodes[0].rect.left(), 120);
    EXPECT_EQ(diagram.size.width(), 20 + 100 + 36 + 100 + 20 + 100);
}

TEST_F(ArchitectureLayoutTest, FullRingsShareTheWantedCell)
{
    // s0 takes the cell right of the hub; the next 47 take every free cell of the six rings around
    // it (the hub holds the 48th); after that the wanted cell is shared.
    QByteArray body = "service hub\n";
    for (int i = 0; i < 50; ++i)
        body += QByteArray("hub:R -- L:s") + QByteArray::number(i) + '\n';
    for (int i = 0; i < 50; ++i)
        body += QByteArray("service s") + QByteArray::number(i) + '\n';
    const PositionedArchitecture diagram = architectureLayoutTestOf(body.constData());
    ASSERT_EQ(diagram.nodes.size(), 51u);
    QSet<QString> places;
    for (size_t i = 1; i <= 48; ++i)
        places.insert(architectureLayoutTestRect(diagram.nodes[i].rect));
    EXPECT_EQ(places.size(), 48);
    EXPECT_FALSE(places.contains(architectureLayoutTestRect(diagram.nodes[0].rect)));
    EXPECT_EQ(diagram.nodes[49].rect, diagram.nodes[1].rect);
    EXPECT_EQ(diagram.nodes[50].rect, diagram.nodes[1].rect);
}
