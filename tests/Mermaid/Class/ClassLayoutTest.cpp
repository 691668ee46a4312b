/*
 * Checks how class diagrams are measured and placed, using fixed text metrics so that sizes can be
 * worked out by hand. Small builders assemble a ClassDiagramAST, ClassLayout turns it into
 * positioned boxes and routed relations, and the tests compare those with sizes from
 * ClassBoxMetrics, with border contact and with the margin around the drawing. Both ways of
 * placing are covered: the layered one, and the grid used when the layered one throws. A last test
 * leaves the fixture aside and measures with real fonts.
 */
#include "Mermaid/Class/ClassLayout.h"

#include "Mermaid/FixedMetrics.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace mermaid;

namespace {

// Fixed metrics: 10 points a character, a line 23 high with its baseline 16.5 below its top.
using ClassLayoutTest = mermaid::test::FixedMetricsTest;

// The id doubles as the display name and there is no annotation; tests that need something else
// change the returned value. The flag on a row is false for members and true for methods.
ClassDef classLayoutDef(const QString &id, std::vector<QString> members = {}, std::vector<QString> methods = {})
{
    ClassDef def {id, id, std::nullopt, {}, {}};
    for (const QString &text : members)
        def.members.push_back({text, false});
    for (const QString &text : methods)
        def.methods.push_back({text, true});
    return def;
}

// The start kind belongs to id1's end of the line and the end kind to id2's. The line is solid and
// carries no cardinalities unless the caller sets them afterwards.
ClassRelation classLayoutRelation(const QString &id1, ClassRelationKind start, ClassRelationKind end,
    const QString &id2, std::optional<QString> label = std::nullopt)
{
    return ClassRelation {id1, id2, start, end, ClassLineStyle::solid, std::move(label), std::nullopt, std::nullopt};
}

// A class goes into both the lookup and the order list. Ids must differ, since a repeated one
// would be listed twice in the order.
ClassDiagramAST classLayoutDiagram(const std::vector<ClassDef> &defs, std::vector<ClassRelation> relations = {})
{
    ClassDiagramAST diagram;
    for (const ClassDef &def : defs) {
        diagram.classes.insert(def.id, def);
        diagram.classOrder.append(def.id);
    }
    diagram.relations = std::move(relations);
    return diagram;
}

// The reference points into the diagram, so it must not outlive it. A missing id throws, which
// ends the test with a failure rather than handing back a made-up box.
const PositionedClassBox &boxOf(const PositionedClassDiagram &diagram, const QString &id)
{
    for (const PositionedClassBox &box : diagram.boxes) {
        if (box.def.id == id)
            return box;
    }
    throw std::runtime_error("no box");
}

void expectOnBorder(const QRectF &rect, QPointF point)
{
    // Being level with a side is not enough, as a point far below the box can still share its left
    // x. The containment check rules that out, and growing the rectangle by 1e-6 lets rounding
    // errors through.
    const bool onSide = std::abs(point.x() - rect.left()) < 1e-6 || std::abs(point.x() - rect.right()) < 1e-6
        || std::abs(point.y() - rect.top()) < 1e-6 || std::abs(point.y() - rect.bottom()) < 1e-6;
    EXPECT_TRUE(onSide && rect.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(point))
        << ::testing::PrintToString(point) << " not on " << ::testing::PrintToString(rect);
}

TEST_F(ClassLayoutTest, BoxesAreMeasuredFromTheirTexts)
{
    ClassDef annotated = classLayoutDef("A");
    annotated.annotation = QStringLiteral("interface");
    ClassDef emptyAnnotation = classLayoutDef("A");
    // An empty string is still an annotation, unlike no value: it takes up a line, so the box is
    // 61 + 23 = 84 high.
    emptyAnnotation.annotation = QString();
    ClassDef unnamed = classLayoutDef("LongIdentifier");
    unnamed.name.clear();
    // The height of the method compartment has no column of its own but follows from the others:
    // in the "members" case 130 - 37 - 58 leaves 35, one row of 23 plus 12.
    struct Case {
        const char *what;
        ClassDef def;
        QSizeF size;
        double headerHeight;
        double membersHeight;
    };
    // Text narrower than 80 does not shrink the box, which is why "A", 10 wide, gives 108. The
    // line break case has 16 characters, counting the four of "<br>", so 160 + 28 = 188. The
    // method has 19, so 190 + 28 = 218.
    const Case cases[] = {
        // 80 + 28 wide; header ceil(23 + 14), two empty compartments of 12.
        {"bare", classLayoutDef("A"), {108, 61}, 37, 12},
        // «interface» is 11 characters: 110 + 28; the header adds the annotation's 23.
        {"annotation", annotated, {138, 84}, 60, 12},
        {"empty annotation", emptyAnnotation, {108, 84}, 60, 12},
        // The id stands in for an empty name: 14 characters.
        {"empty name", unnamed, {168, 61}, 37, 12},
        // Each row counts one line, even one that would measure as two: ceil(2 × 23 + 12).
        {"members", classLayoutDef("A", {"+x", "+y<br>z"}, {"run()"}), {108, 37 + 58 + 35}, 37, 58},
        // A text drawn whole is as wide as its whole line, line break forms included.
        {"line break form", classLayoutDef("A", {"+abcdefghi<br>jk"}), {188, 37 + 35 + 12}, 37, 35},
        {"wide method", classLayoutDef("A", {}, {"averyveryverylong()"}), {218, 37 + 12 + 35}, 37, 12},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ClassBoxMetrics m = ClassBoxMetrics::measure(c.def);
        EXPECT_EQ(m.size, c.size);
        EXPECT_EQ(m.headerHeight, c.headerHeight);
        EXPECT_EQ(m.membersHeight, c.membersHeight);
        EXPECT_EQ(m.annotationText.has_value(), c.def.annotation.has_value());
        EXPECT_EQ(m.memberBlocks.size(), c.def.members.size());
        EXPECT_EQ(m.methodBlocks.size(), c.def.methods.size());
    }
    EXPECT_EQ(ClassBoxMetrics::measure(annotated).annotationText, QStringLiteral("\u00ABinterface\u00BB"));
    EXPECT_EQ(ClassBoxMetrics::measure(emptyAnnotation).annotationText, QStringLiteral("\u00AB\u00BB"));
}

TEST_F(ClassLayoutTest, DiagramWithoutClassesIsAnEmptyMarginSquare)
{
    const PositionedClassDiagram diagram = ClassLayout::layout(ClassDiagramAST {});
    // This is not twice the margin of 16 found around the drawings below; an empty diagram has its
    // own size.
    EXPECT_EQ(diagram.size, QSizeF(48, 48));
    EXPECT_TRUE(diagram.boxes.empty());
    EXPECT_TRUE(diagram.relations.empty());
}

TEST_F(ClassLayoutTest, LayeredPlacementRanksParentsFirstAndRoutesBetweenBorders)
{
    using K = ClassRelationKind;
    // The parent is named once at the end of a relation and once at its start, so both directions
    // of ranking are tried. Together the relations order the classes B, A, C, D from top to
    // bottom. The last relation joins A to itself and must not disturb that.
    const ClassDiagramAST ast = classLayoutDiagram(
        {classLayoutDef("A"), classLayoutDef("B", {"+field"}), classLayoutDef("C"), classLayoutDef("D")},
        {classLayoutRelation("A", K::none, K::extends, "B"), classLayoutRelation("C", K::extends, K::none, "D"),
            classLayoutRelation("A", K::composition, K::none, "C", QStringLiteral("owns")),
            classLayoutRelation("A", K::none, K::association, "C"),
            classLayoutRelation("A", K::none, K::association, "A")});
    const PositionedClassDiagram diagram = ClassLayout::layout(ast);

    ASSERT_EQ(diagram.boxes.size(), 4u);
    // Boxes come back in the order of declaration, not in the order of their ranks.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(diagram.boxes[size_t(i)].def.id, ast.classOrder[i]);
    const QRectF a = boxOf(diagram, "A").rect;
    const QRectF b = boxOf(diagram, "B").rect;
    const QRectF c = boxOf(diagram, "C").rect;
    const QRectF d = boxOf(diagram, "D").rect;
    EXPECT_EQ(b.size(), ClassBoxMetrics::measure(ast.classes["B"]).size);
    // A --|> B: B is the parent and ranks above A; C <|-- D keeps C above D; A *-- C keeps A above C.
    EXPECT_LE(b.bottom(), a.top());
    EXPECT_LE(c.bottom(), d.top());
    EXPECT_LE(a.bottom(), c.top());

    // Every relation keeps its route, the two between A and C stay two, and the self one loops.
    ASSERT_EQ(diagram.relations.size(), 5u);
    // The pairs follow id1 and id2, not the ranks: the first route starts at A and runs up to B,
    // although B is placed above it.
    const QRectF boxes[][2] = {{a, b}, {c, d}, {a, c}, {a, c}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const PositionedClassRelation &rel = diagram.relations[size_t(i)];
        ASSERT_GE(rel.points.size(), 2u);
        expectOnBorder(boxes[i][0], rel.points.front());
        expectOnBorder(boxes[i][1], rel.points.back());
        // Here only the relation with a label gets a label point. The loop below and the straight
        // lines of the grid carry one even without a label.
        EXPECT_EQ(rel.labelPoint.has_value(), i == 2);
    }
    EXPECT_EQ(diagram.relations[0].endKind, K::extends);
    EXPECT_EQ(diagram.relations[2].label, QStringLiteral("owns"));

    const PositionedClassRelation &loop = diagram.relations[4];
    // The loop leaves the right side, runs 28 outwards, rises to 16.8 above the box, turns back
    // and drops onto the top. A is 108 × 61, so 18.3 is 0.3 of its height and 27 a quarter of its
    // width. The label point is the outer upper corner.
    const std::vector<QPointF> expected = {{a.right(), a.top() + 18.3}, {a.right() + 28, a.top() + 18.3},
        {a.right() + 28, a.top() - 16.8}, {a.center().x() + 27, a.top() - 16.8}, {a.center().x() + 27, a.top()}};
    ASSERT_EQ(loop.points.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(loop.points[i].x(), expected[i].x(), 1e-9);
        EXPECT_NEAR(loop.points[i].y(), expected[i].y(), 1e-9);
    }
    ASSERT_TRUE(loop.labelPoint);
    EXPECT_NEAR(loop.labelPoint->x(), expected[2].x(), 1e-9);
    EXPECT_NEAR(loop.labelPoint->y(), expected[2].y(), 1e-9);

    // Everything sits 16 from the top left; the loop reaches above the boxes.
    double minX = 1e9;
    double minY = 1e9;
    double maxX = -1e9;
    double maxY = -1e9;
    // The bounds are kept by hand because QRectF::united ignores rectangles with neither width nor
    // height, and route points are passed in as exactly that.
    const auto extend = [&](const QRectF &r) {
        minX = std::min(minX, r.left());
        minY = std::min(minY, r.top());
        maxX = std::max(maxX, r.right());
        maxY = std::max(maxY, r.bottom());
    };
    for (const PositionedClassBox &box : diagram.boxes)
        extend(box.rect);
    for (const PositionedClassRelation &rel : diagram.relations) {
        for (const QPointF &p : rel.points)
            extend(QRectF(p, QSizeF(0, 0)));
    }
    // The label "owns" is 40 × 23, its box 48 × 27.
    extend(QRectF(*diagram.relations[2].labelPoint - QPointF(24, 13.5), QSizeF(48, 27)));
    EXPECT_DOUBLE_EQ(minX, 16);
    EXPECT_DOUBLE_EQ(minY, 16);
    EXPECT_DOUBLE_EQ(diagram.size.width(), maxX + 16);
    EXPECT_DOUBLE_EQ(diagram.size.height(), maxY + 16);
}

TEST_F(ClassLayoutTest, LeftToRightPlacesTheParentLeftOfItsChild)
{
    // The child is declared first and is also the relation's start, so the parent can only end up
    // on the left through its role.
    ClassDiagramAST ast = classLayoutDiagram({classLayoutDef("Child"), classLayoutDef("Parent")},
        {classLayoutRelation("Child", ClassRelationKind::none, ClassRelationKind::extends, "Parent")});
    ast.direction = FlowDirection::LR;
    const PositionedClassDiagram diagram = ClassLayout::layout(ast);
    const QRectF child = boxOf(diagram, "Child").rect;
    const QRectF parent = boxOf(diagram, "Parent").rect;
    EXPECT_LE(parent.right(), child.left());
    ASSERT_EQ(diagram.relations.size(), 1u);
    expectOnBorder(child, diagram.relations[0].points.front());
    expectOnBorder(parent, diagram.relations[0].points.back());
}

// A cardinality wider than the boxes stands beside a line that runs straight down from A to B:
// the start's text to the left of the line, the end's to its right. Both widen the picture.
TEST_F(ClassLayoutTest, CardinalityTextsStayInsideTheMargin)
{
    // Twenty characters, so 200 wide against boxes of 108.
    const QString wide = QStringLiteral("one or more of these");
    ClassRelation relation = classLayoutRelation("A", ClassRelationKind::none, ClassRelationKind::association, "B");
    relation.startCardinality = wide;
    relation.endCardinality = wide;
    const PositionedClassDiagram diagram
        = ClassLayout::layout(classLayoutDiagram({classLayoutDef("A"), classLayoutDef("B")}, {relation}));
    ASSERT_EQ(diagram.relations.size(), 1u);
    const std::vector<QPointF> &points = diagram.relations[0].points;
    ASSERT_GE(points.size(), 2u);
    const double x = boxOf(diagram, "A").rect.center().x();
    // The expected boxes below hold only for a vertical line, so the test stops here if the route
    // is not one.
    ASSERT_DOUBLE_EQ(points.front().x(), x);
    ASSERT_DOUBLE_EQ(points.back().x(), x);

    // 200 × 23, centred 16 along the line and 5 + 23 / 2 beside it.
    const QRectF start = ClassLayout::cardinalityBox(wide, points[0], points[1]);
    EXPECT_EQ(start, QRectF(x - 16.5 - 100, points[0].y() + 16 - 11.5, 200, 23));
    const QRectF end = ClassLayout::cardinalityBox(wide, points.back(), points[points.size() - 2]);
    EXPECT_EQ(end, QRectF(x + 16.5 - 100, points.back().y() - 16 - 11.5, 200, 23));

    // The texts set the width: the left one starts at 16, so x is 16 + 116.5 = 132.5. The right
    // one ends at 132.5 + 116.5 = 249, which makes the picture 265 wide. The top still comes from
    // the box.
    EXPECT_DOUBLE_EQ(start.left(), 16);
    EXPECT_DOUBLE_EQ(end.right(), diagram.size.width() - 16);
    EXPECT_DOUBLE_EQ(boxOf(diagram, "A").rect.top(), 16);
}

TEST_F(ClassLayoutTest, FailingLayeredLayoutFallsBackToAGridOfThreeARow)
{
    using K = ClassRelationKind;
    // Widths 108, 128 (a 10-character member), 108, 108; B is the tallest of the first row.
    const ClassDiagramAST ast = classLayoutDiagram(
        {classLayoutDef("A"), classLayoutDef("B", {"+abcdefghi"}), classLayoutDef("C"), classLayoutDef("D")},
        {classLayoutRelation("A", K::none, K::association, "B"),
            classLayoutRelation("A", K::none, K::none, "C", QStringLiteral("x")),
            classLayoutRelation("D", K::none, K::none, "D"), classLayoutRelation("A", K::none, K::none, "Missing")});
    // The callback passed to the layout throws, which forces the fallback; the exception must not
    // reach the caller.
    const PositionedClassDiagram diagram
        = ClassLayout::layout(ast, [] { throw std::runtime_error("layered layout failed"); });

    ASSERT_EQ(diagram.boxes.size(), 4u);
    // Columns are 50 apart: 16 + 108 + 50 = 174, then 174 + 128 + 50 = 352. Boxes in a row share
    // their top edge, and the tallest, B with 84, decides where the next row begins, 60 further
    // down.
    EXPECT_EQ(diagram.boxes[0].rect, QRectF(16, 16, 108, 61));
    EXPECT_EQ(diagram.boxes[1].rect, QRectF(174, 16, 128, 84));
    EXPECT_EQ(diagram.boxes[2].rect, QRectF(352, 16, 108, 61));
    // The loop over D reaches 16.8 above its box, so nothing moves: the label box of "x" is lower.
    EXPECT_EQ(diagram.boxes[3].rect, QRectF(16, 16 + 84 + 60, 108, 61));

    // The relation to a class without a box is dropped; straight lines carry their midpoint.
    ASSERT_EQ(diagram.relations.size(), 3u);
    const PositionedClassRelation &ab = diagram.relations[0];
    ASSERT_EQ(ab.points.size(), 2u);
    expectOnBorder(diagram.boxes[0].rect, ab.points[0]);
    expectOnBorder(diagram.boxes[1].rect, ab.points[1]);
    EXPECT_EQ(ab.labelPoint, (ab.points[0] + ab.points[1]) / 2);
    // Both boxes are 61 high, so the line between their centres lies at 16 + 30.5 = 46.5. It is
    // clipped to A's right side and C's left side and takes no detour around B, which stands
    // between them.
    EXPECT_EQ(diagram.relations[1].points, (std::vector<QPointF> {{124, 46.5}, {352, 46.5}}));
    EXPECT_EQ(diagram.relations[2].points.size(), 5u);
    // C's right edge and D's bottom edge are the outermost, each followed by the margin.
    EXPECT_EQ(diagram.size, QSizeF(460 + 16, 221 + 16));
}

} // namespace

namespace {

// No fixture here, so widths come from the real fonts and only a lower bound can be checked. The
// texts hold "<br>" and a literal backslash followed by n, which must be measured as part of one
// line.
TEST(ClassLayoutRealFontTest, EveryBoxHoldsItsTextsDrawnAsOneLine)
{
    ClassDef def = classLayoutDef("Account", {"+balance<br>overdraft limit", "-id"}, {"+withdraw(amount)\\nnow"});
    def.annotation = QStringLiteral("service");
    const ClassBoxMetrics m = ClassBoxMetrics::measure(def);
    // Each text is paired with the font of its compartment; measuring with another font would make
    // the comparison meaningless. The annotation is taken from the metrics because the quotation
    // marks around it add to its width.
    const std::pair<QString, FontSpec> texts[] = {
        {*m.annotationText, ClassLayout::annotationFont()},
        {def.name, ClassLayout::nameFont()},
        {def.members[0].text, ClassLayout::memberFont()},
        {def.methods[0].text, ClassLayout::memberFont()},
    };
    for (const auto &[text, font] : texts)
        EXPECT_GE(m.size.width(), TextMeasure::measureLine(text, font).width + 28) << text.toStdString();
}

} // namespace
