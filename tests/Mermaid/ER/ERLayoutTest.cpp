/*
 * Checks how ER tables are measured and where tables, routes and labels end up on the page. Most
 * tests parse a short diagram, lay it out and compare positions under fixed font metrics, which
 * lets expected numbers be worked out by hand. Placement has two paths: the layered one, and a
 * grid that takes over when the layered one throws. A callback passed to ERLayout::layout forces
 * that failure, and the grid tests then use exact coordinates, while the layered tests check
 * relations such as order, margins and route ends.
 */
#include "Mermaid/ER/ERLayout.h"

#include "Mermaid/ER/ERParser.h"
#include "Mermaid/FixedMetrics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using namespace mermaid;

namespace {

// Every character is 10 wide; a line is 23 high with its first baseline at 16.5, so a title
// band is 39 high and an attribute row 33.
class ERLayoutTest : public test::FixedMetricsTest { };

// The body must not carry its own header line, as one is put in front of it here.
ERDiagramAST erLayoutParsed(const char *body)
{
    return ERParser::parse(QStringLiteral("erDiagram\n") + QString::fromUtf8(body));
}

// The reference points into the given diagram, so the diagram must outlive it. An unknown id
// throws, which fails the test at once instead of handing back a table that does not exist.
const PositionedEREntity &erLayoutTable(const PositionedERDiagram &diagram, const QString &id)
{
    for (const PositionedEREntity &entity : diagram.entities) {
        if (entity.entity.id == id)
            return entity;
    }
    throw std::runtime_error("no table " + id.toStdString());
}

// Whether the point lies on the rectangle's border.
bool erLayoutOnBorder(const QRectF &rect, QPointF point)
{
    constexpr double slack = 0.01;
    const bool insideX = point.x() >= rect.left() - slack && point.x() <= rect.right() + slack;
    const bool insideY = point.y() >= rect.top() - slack && point.y() <= rect.bottom() + slack;
    const bool onVertical = std::abs(point.x() - rect.left()) < slack || std::abs(point.x() - rect.right()) < slack;
    const bool onHorizontal = std::abs(point.y() - rect.top()) < slack || std::abs(point.y() - rect.bottom()) < slack;
    // Being level with an edge is not enough: a point far above the table can share the x of its
    // left side. Requiring the point to be inside as well limits the match to the border itself.
    return insideX && insideY && (onVertical || onHorizontal);
}

} // namespace

// Under the fixed metrics a cell needs 10 per character plus 20, and a title 10 per character plus
// 28. The title band is 23 per line plus 16 and a row is 23 + 10 = 33. A table is at least 100
// wide.
TEST_F(ERLayoutTest, MeasuresTablesFromTitleAndColumns)
{
    struct Case {
        EREntity entity;
        QSizeF size;
        double headerHeight;
        double rowHeight;
        std::vector<ERAttributeColumn> columns;
        std::vector<double> columnWidths;
        std::vector<QStringList> cells;
    };
    using C = ERAttributeColumn;
    // In the case with four columns, "text" gives 60, "id" 40, "PK, FK" 80 and "main" 60, together
    // 240, and the height is 39 + 3 × 33 = 138. In the last case the title counts 18 characters
    // with its break, so 180 + 28 = 208; the type column takes 14 × 10 + 20 = 160 and the name
    // column gets the remaining 48 instead of its own 40.
    const Case cases[] = {
        // No attributes: at least 100 × 44, the band at its own height.
        {{"A", "A", {}}, {100, 44}, 39, 0, {}, {}, {}},
        // A short title over narrow columns: the last column takes the rest of the 100.
        {{"T", "T", {{"int", "id", {}, std::nullopt}}}, {100, 72}, 39, 33, {C::type, C::name}, {50, 50},
            {{"int", "id"}}},
        // A long title widens the last column the same way (20 letters: 228).
        {{"T", "ABCDEFGHIJKLMNOPQRST", {{"int", "id", {}, std::nullopt}}}, {228, 72}, 39, 33, {C::type, C::name},
            {50, 178}, {{"int", "id"}}},
        // Keys only when some row has one, joined with ", "; comments only when some row has a
        // non-empty one, and rows without one get an empty cell.
        {{"T", "T",
             {{"int", "id", {"PK", "FK"}, QStringLiteral("main")}, {"text", "nm", {}, std::nullopt},
                 {"x", "y", {}, QString()}}},
            {240, 138}, 39, 33, {C::type, C::name, C::keys, C::comment}, {60, 40, 80, 60},
            {{"int", "id", "PK, FK", "main"}, {"text", "nm", "", ""}, {"x", "y", "", ""}}},
        {{"T", "T", {{"int", "id", {}, QString()}}}, {100, 72}, 39, 33, {C::type, C::name}, {50, 50}, {{"int", "id"}}},
        // An empty name shows the id.
        {{"LONGIDENTIFIER", "", {}}, {168, 44}, 39, 0, {}, {}, {}},
        // Titles and cells are drawn whole as one text, so they are measured as one line even
        // when they hold a line break; the band keeps the block's height.
        {{"T", "Customer<br>Orders", {{"x<br>yyyyyyyyy", "id", {}, std::nullopt}}}, {208, 95}, 62, 33,
            {C::type, C::name}, {160, 48}, {{"x<br>yyyyyyyyy", "id"}}},
    };
    for (const Case &item : cases) {
        const EREntityMetrics metrics = EREntityMetrics::measure(item.entity);
        SCOPED_TRACE(item.entity.name.toStdString());
        EXPECT_EQ(metrics.size, item.size);
        EXPECT_EQ(metrics.headerHeight, item.headerHeight);
        EXPECT_EQ(metrics.rowHeight, item.rowHeight);
        EXPECT_EQ(metrics.columns, item.columns);
        EXPECT_EQ(metrics.columnWidths, item.columnWidths);
        EXPECT_EQ(metrics.cells, item.cells);
    }
}

TEST_F(ERLayoutTest, EmptyDiagramIsASmallSquare)
{
    // A header without statements gives no tables, yet the page still has a size of its own.
    const PositionedERDiagram diagram = ERLayout::layout(erLayoutParsed(""));
    EXPECT_EQ(diagram.size, QSizeF(48, 48));
    EXPECT_TRUE(diagram.entities.empty());
    EXPECT_TRUE(diagram.relationships.empty());
}

TEST_F(ERLayoutTest, LayeredPlacementKeepsEveryRelationshipOnItsTables)
{
    const PositionedERDiagram diagram = ERLayout::layout(erLayoutParsed("A ||--o{ B : places\n"
                                                                        "A ||..o{ B : keeps\n"
                                                                        "A ||--|| A : self\n"
                                                                        "B }|--o| C\n"
                                                                        "_d1 ||--|| C\n"));
    // Tables keep the order in which the source first names them, whatever layer they are placed
    // in, so the tests may index them by position.
    ASSERT_EQ(diagram.entities.size(), 4u);
    EXPECT_EQ(diagram.entities[0].entity.id, QStringLiteral("A"));
    EXPECT_EQ(diagram.entities[3].entity.id, QStringLiteral("_d1"));
    // Two relationships between one pair stay two routes, the self one keeps its place.
    ASSERT_EQ(diagram.relationships.size(), 5u);
    EXPECT_EQ(diagram.relationships[0].label, QStringLiteral("places"));
    EXPECT_EQ(diagram.relationships[1].label, QStringLiteral("keeps"));
    EXPECT_EQ(diagram.relationships[1].lineStyle, ERLineStyle::nonIdentifying);
    EXPECT_NE(diagram.relationships[0].labelPoint, diagram.relationships[1].labelPoint);
    // Unlike the grid, the layered path sets no label point for a relationship without a label.
    EXPECT_FALSE(diagram.relationships[3].labelPoint);

    // These bounds gather route points and tables only. Label boxes are not part of them, which is
    // why the self loop's label is checked separately below.
    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    for (const PositionedERRelationship &rel : diagram.relationships) {
        ASSERT_GE(rel.points.size(), 2u);
        // A route runs from the left-hand table to the right-hand one. Its first point must touch
        // the border of the former and its last point the border of the latter; for the self loop
        // both are the same table.
        EXPECT_TRUE(erLayoutOnBorder(erLayoutTable(diagram, rel.lhsID).rect, rel.points.front()))
            << rel.lhsID.toStdString();
        EXPECT_TRUE(erLayoutOnBorder(erLayoutTable(diagram, rel.rhsID).rect, rel.points.back()))
            << rel.rhsID.toStdString();
        for (const QPointF &point : rel.points) {
            minX = std::min(minX, point.x());
            minY = std::min(minY, point.y());
            maxX = std::max(maxX, point.x());
            maxY = std::max(maxY, point.y());
        }
    }
    for (const PositionedEREntity &entity : diagram.entities) {
        minX = std::min(minX, entity.rect.left());
        minY = std::min(minY, entity.rect.top());
        maxX = std::max(maxX, entity.rect.right());
        maxY = std::max(maxY, entity.rect.bottom());
    }
    // The self loop's label box rises highest: everything moved down to keep the margin.
    const PositionedERRelationship &self = diagram.relationships[2];
    ASSERT_TRUE(self.labelPoint);
    // The label point is the centre of a box 27 high, so the box's top lies 13.5 above it and must
    // meet the margin of 16.
    EXPECT_NEAR(self.labelPoint->y() - 27.0 / 2, 16, 1e-9);
    EXPECT_GE(minX, 16 - 1e-9);
    EXPECT_GE(minY, 16 - 1e-9);
    EXPECT_LE(maxX, diagram.size.width() - 16 + 1e-9);
    EXPECT_LE(maxY, diagram.size.height() - 16 + 1e-9);
}

TEST_F(ERLayoutTest, DirectionOrdersTheTables)
{
    struct Case {
        const char *direction;
        bool horizontal;
        bool reversed;
    };
    const Case cases[] = {{"TB", false, false}, {"BT", false, true}, {"LR", true, false}, {"RL", true, true}};
    for (const Case &item : cases) {
        const PositionedERDiagram diagram = ERLayout::layout(ERParser::parse(
            QStringLiteral("erDiagram\ndirection %1\nA ||--o{ B\n").arg(QLatin1String(item.direction))));
        ASSERT_EQ(diagram.entities.size(), 2u);
        const QPointF a = diagram.entities[0].rect.center();
        const QPointF b = diagram.entities[1].rect.center();
        // Measured from A to B along the main axis, so BT and RL give a negative value.
        const double along = item.horizontal ? b.x() - a.x() : b.y() - a.y();
        EXPECT_EQ(along < 0, item.reversed) << item.direction;
        // Without this check, two tables at the same place would pass for TB and LR, since 0 is
        // not below 0.
        EXPECT_GT(std::abs(along), 0) << item.direction;
    }
}

TEST_F(ERLayoutTest, FailingLayeredLayoutFallsBackToAGridOfThreeARow)
{
    // A has a row and is 100 by 72; the other three are 100 by 44. The grid places them in source
    // order, so D starts the second row below A, and B and C stand side by side.
    const ERDiagramAST ast = erLayoutParsed("A {\n int id\n}\n"
                                            "B\nC\nD\n"
                                            "A ||--o{ D : has\n"
                                            "B ||--|| C\n");
    // Whatever the layered layout throws, standard or not, the grid takes over.
    const ERLayout::BeforeLayered failures[] = {
        [] { throw std::runtime_error("layered layout failed"); },
        [] { throw 42; },
    };
    // The callback runs before the layered layout and throws in its place. The thrown int is not a
    // std::exception, so a handler for that type alone would let it through.
    for (const ERLayout::BeforeLayered failure : failures) {
        PositionedERDiagram diagram;
        ASSERT_NO_THROW(diagram = ERLayout::layout(ast, failure));
        ASSERT_EQ(diagram.entities.size(), 4u);
        // Columns start 160 apart, the width of 100 plus a gap of 60: 16, 176, 336. The second row
        // starts at 16 + 72 + 70 = 158.
        EXPECT_EQ(diagram.entities[0].rect, QRectF(16, 16, 100, 72));
        EXPECT_EQ(diagram.entities[1].rect, QRectF(176, 16, 100, 44));
        EXPECT_EQ(diagram.entities[2].rect, QRectF(336, 16, 100, 44));
        // Below the tallest of the first row, 70 further down.
        EXPECT_EQ(diagram.entities[3].rect, QRectF(16, 158, 100, 44));
        ASSERT_EQ(diagram.relationships.size(), 2u);
        // Tables above one another are joined from bottom centre to top centre: x = 16 + 50 = 66,
        // from 88 down to 158, with the label halfway at 123.
        EXPECT_EQ(diagram.relationships[0].points, (std::vector<QPointF> {{66, 88}, {66, 158}}));
        EXPECT_EQ(diagram.relationships[0].labelPoint, QPointF(66, 123));
        // Set also without a label.
        EXPECT_EQ(diagram.relationships[1].points, (std::vector<QPointF> {{276, 38}, {336, 38}}));
        EXPECT_EQ(diagram.relationships[1].labelPoint, QPointF(306, 38));
        // The last column and the last row end at 436 and 202, and the margin of 16 is added to
        // both.
        EXPECT_EQ(diagram.size, QSizeF(452, 218));
    }
    // Without a failure the same diagram is placed in layers: C ranks below B, not beside it.
    const PositionedERDiagram layered = ERLayout::layout(ast);
    ASSERT_EQ(layered.entities.size(), 4u);
    // In the grid B and C share a row, so this also shows that the result did not come from the
    // fallback.
    EXPECT_GT(layered.entities[2].rect.top(), layered.entities[1].rect.bottom());
}

TEST_F(ERLayoutTest, SelfLoopRisesAboveItsTableWithinTheMargin)
{
    // The forced failure selects the grid, whose start at (16, 16) makes the loop's coordinates
    // predictable.
    const PositionedERDiagram diagram = ERLayout::layout(
        erLayoutParsed("A ||--o{ A : x\n"), [] { throw std::runtime_error("layered layout failed"); });
    ASSERT_EQ(diagram.entities.size(), 1u);
    ASSERT_EQ(diagram.relationships.size(), 1u);
    // The loop's label box (18 × 27 around the loop's outer corner) sets the top margin.
    const double dy = 33.9;
    // Before the shift the loop's outer corner lies at y = -4.4, so its label box starts at -4.4 -
    // 13.5 = -17.9. Bringing that to 16 takes 33.9, and the table moves down by the same amount as
    // the loop.
    EXPECT_EQ(diagram.entities[0].rect, QRectF(16, 16 + dy, 100, 44));
    // The loop leaves the right side 0.3 of the way down (16 + 13.2 = 29.2), goes out by 34, rises
    // above the table and comes down on the top edge three quarters across, at 16 + 75 = 91.
    const std::vector<QPointF> expected {
        {116, 29.2 + dy}, {150, 29.2 + dy}, {150, -4.4 + dy}, {91, -4.4 + dy}, {91, 16 + dy}};
    ASSERT_EQ(diagram.relationships[0].points.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(diagram.relationships[0].points[i].x(), expected[i].x(), 1e-9) << i;
        EXPECT_NEAR(diagram.relationships[0].points[i].y(), expected[i].y(), 1e-9) << i;
    }
    ASSERT_TRUE(diagram.relationships[0].labelPoint);
    EXPECT_NEAR(diagram.relationships[0].labelPoint->y(), 29.5, 1e-9);
    // The label box reaches furthest right: 150 + 9 + 16 = 175. The height is the table's bottom
    // at 93.9 plus 16.
    EXPECT_NEAR(diagram.size.width(), 175, 1e-9);
    EXPECT_NEAR(diagram.size.height(), 109.9, 1e-9);
}

// Uses plain TEST instead of the fixture, so no fixed character width is set up here. The checks
// are therefore bounds on measured text and not exact numbers.
TEST(ERLayoutRealFontTest, EveryTableHoldsItsTexts)
{
    const PositionedERDiagram diagram
        = ERLayout::layout(erLayoutParsed("\"Order Items\" {\n"
                                          "  numeric(10,_2) unit_price PK,FK \"price of one\"\n"
                                          "  string sku UK\n"
                                          "}\n"
                                          "W[\"Wide<br>title of a table\"] {\n  int id\n}\n"
                                          "\"Order Items\" }o..|| W : holds\n"));
    ASSERT_EQ(diagram.entities.size(), 2u);
    // These fonts have to match the ones the layout measures with; if a size or weight changes
    // there, the bounds below would be tested against the wrong text.
    const FontSpec titleFont {FontSpec::defaultFamily(), 15, FontSpec::Weight::bold, false};
    const FontSpec cellFont {FontSpec::defaultFamily(), 13, FontSpec::Weight::regular, false};
    for (const PositionedEREntity &placed : diagram.entities) {
        const EREntityMetrics metrics = EREntityMetrics::measure(placed.entity);
        // Repeats the rule that a table without a name shows its id.
        const QString title = placed.entity.name.isEmpty() ? placed.entity.id : placed.entity.name;
        EXPECT_LE(TextMeasure::measureLine(title, titleFont).width, placed.rect.width() - 28) << title.toStdString();
        double total = 0;
        for (double width : metrics.columnWidths)
            total += width;
        // The columns fill the table exactly, including any width the title added to the last one.
        EXPECT_DOUBLE_EQ(total, placed.rect.width());
        for (const QStringList &row : metrics.cells) {
            for (qsizetype c = 0; c < row.size(); ++c)
                EXPECT_LE(TextMeasure::measureLine(row[c], cellFont).width + 20, metrics.columnWidths[size_t(c)]);
        }
        EXPECT_GE(placed.rect.left(), 16);
        EXPECT_GE(placed.rect.top(), 16);
        EXPECT_LE(placed.rect.right(), diagram.size.width() - 16 + 1e-9);
        EXPECT_LE(placed.rect.bottom(), diagram.size.height() - 16 + 1e-9);
    }
}
