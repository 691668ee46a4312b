/*
 * Checks the layout and the drawing of sequence diagrams with fixed text widths, so that positions
 * can be worked out by hand. Most tests parse a short body, run the layout for rows, columns,
 * bars, notes and frames, or render the scene and look at its elements; two hand placed messages
 * and notes to the drawing functions directly. Elements picked by index depend on the paint order
 * that one of the tests pins: frames, lifelines, activation bars, notes, messages, then actor
 * boxes. Other tests check that nothing overlaps or leaves the picture.
 */
#include "Mermaid/Sequence/SequenceRenderer.h"

#include "Mermaid/FixedMetrics.h"
#include "Mermaid/Printers.h"
#include "Mermaid/Sequence/SequenceParser.h"
#include "support/SmallStack.h"

#include <gtest/gtest.h>

using namespace mermaid;
using namespace mermaid::SequenceRenderer;

// Fixed metrics: 10 points a character, a line 23 high with its baseline 16.5 below its top, so
// an actor box is 43 high and the first row starts at 75.
class SequenceRendererTest : public test::FixedMetricsTest {
protected:
    static SequenceAST parsed(const char *body)
    {
        return SequenceParser::parse(QStringLiteral("sequenceDiagram\n") + QString::fromUtf8(body));
    }

    // Looks the columns up by id and returns them in actor order, to be compared as a plain list.
    // An actor without a column would come out as 0.
    static std::vector<double> centres(const SequenceAST &ast, const Layout &placed)
    {
        std::vector<double> result;
        for (const SequenceActor &actor : ast.actors)
            result.push_back(placed.x.value(actor.id));
        return result;
    }

    // Element kinds in paint order: "rect", "path", or the text itself.
    static QStringList kinds(const MermaidScene &scene)
    {
        QStringList result;
        for (const MermaidElement &element : scene.elements) {
            if (std::holds_alternative<RectElement>(element))
                result.append(QStringLiteral("rect"));
            else if (std::holds_alternative<PathElement>(element))
                result.append(QStringLiteral("path"));
            else
                result.append(std::get<TextElement>(element).text);
        }
        return result;
    }

    // The text's line box in the fixed metrics: its width, 23 high with the baseline 16.5 down.
    QRectF lineBox(const TextElement &t) const
    {
        const double width = fixed.measureLine(t.text, t.font).width;
        const double left = t.anchor == TextAnchor::start ? t.origin.x()
            : t.anchor == TextAnchor::middle              ? t.origin.x() - width / 2
                                                          : t.origin.x() - width;
        return QRectF(left, t.origin.y() - 16.5, width, 23);
    }

    // Returns the first match in paint order; an actor's name is drawn twice, and the first is the
    // top box. If the text is missing, the test fails but goes on, and the static empty element
    // keeps the returned reference valid.
    static const TextElement &text(const MermaidScene &scene, const QString &string)
    {
        for (const MermaidElement &element : scene.elements)
            if (const auto *t = std::get_if<TextElement>(&element); t && t->text == string)
                return *t;
        static const TextElement none;
        ADD_FAILURE() << "no text " << string.toStdString();
        return none;
    }
};

TEST_F(SequenceRendererTest, ColumnsKeepTheirDistanceAndMakeRoomForLabels)
{
    fixed.widths.insert(QStringLiteral("Wide"), 172);
    fixed.widths.insert(QStringLiteral("m"), 200);
    fixed.widths.insert(QStringLiteral("n"), 100);
    struct Case {
        const char *body;
        std::vector<double> centres;
        double width;
    };
    // A box is its text plus 28, at least 60 wide, and boxes stand 20 apart: 172 + 28 = 200 gives
    // the centres 116 and 336. A message needs its text plus 16, so 216 over two gaps makes 108
    // each; the note needs 20 more, so 110 each. The width ends 32 after the last box, as in 126 +
    // 30 + 32 = 188. The note left of B moves all columns right by 140.
    const std::vector<Case> cases = {
        {"", {}, 32},
        {"participant A\nparticipant B", {46, 126}, 188},
        {"participant P as Wide\nparticipant Q as Wide", {116, 336}, 468},
        // A label shared evenly over the gaps it spans, in either direction.
        {"participant A\nparticipant B\nA->>C: m", {46, 154, 262}, 324},
        {"participant A\nparticipant B\nC->>A: m", {46, 154, 262}, 324},
        {"participant A\nparticipant B\nparticipant C\nNote over C, A: m", {46, 156, 266}, 328},
        // A self message and a note over one actor widen no gap.
        {"participant A\nparticipant B\nB->>B: x\nNote over A: x", {46, 126}, 188},
        // A note left of any actor, at any depth, widens the left margin.
        {"participant A\nloop\nNote left of B: n\nend", {186, 266}, 328},
    };
    for (const Case &c : cases) {
        const SequenceAST ast = parsed(c.body);
        const Layout placed = layout(ast);
        EXPECT_EQ(centres(ast, placed), c.centres) << c.body;
        EXPECT_EQ(placed.size.width(), c.width) << c.body;
    }
    // The height is still reserved for both rows of actor boxes: twice 43 plus four gaps of 16 is
    // 150, although nothing is painted.
    const Layout empty = layout(parsed(""));
    EXPECT_EQ(empty.size, QSizeF(32, 2 * 23 + 104));
    EXPECT_TRUE(render(parsed(""), MermaidTheme::defaultTheme).elements.empty());
}

TEST_F(SequenceRendererTest, RowsActivationsAndGroupsFollowTheStatements)
{
    const SequenceAST ast = parsed("autonumber\n"
                                   "A->>A: s\n"
                                   "loop outer\nopt\nA->>+B: x\nend\nend\n"
                                   "B-->>-A: y\n"
                                   "Note right of A: n\n"
                                   "alt one\nA->>B: p\nelse two\nA->>B: q\nelse\nA->>B: r\nend");
    const Layout placed = layout(ast);
    // Heights add up from 75. The self message takes 51 and the two group headers 24 each, so the
    // next row is at 75 + 51 + 48 = 174. That row ends at 215, and the two groups closing there
    // add 14 each, which gives 243.
    std::vector<double> rows;
    std::vector<int> numbers;
    for (const LMessage &message : placed.messages) {
        rows.push_back(message.y);
        numbers.push_back(message.number.value_or(0));
    }
    // A self row is text + 28; others at least 36, here text + 18 = 41.
    EXPECT_EQ(rows, (std::vector<double> {75, 174, 243, 361, 406, 451}));
    EXPECT_EQ(numbers, (std::vector<int> {1, 2, 3, 4, 5, 6}));
    // The "+" opens the bar 8 below the top of its row, at 174 + 8, and the "-" closes it at the
    // top of the replying row, 243.
    ASSERT_EQ(placed.activations.size(), 1u);
    EXPECT_EQ(placed.activations[0].actorID, QStringLiteral("B"));
    EXPECT_EQ(placed.activations[0].startY, 182);
    EXPECT_EQ(placed.activations[0].endY, 243);
    ASSERT_EQ(placed.notes.size(), 1u);
    EXPECT_EQ(placed.notes[0].y, 284);
    EXPECT_EQ(placed.notes[0].height, 39);

    // Inner groups come first; each later branch starts 4 below its divider.
    ASSERT_EQ(placed.groups.size(), 3u);
    EXPECT_EQ(placed.groups[0].kind, GroupKind::opt);
    EXPECT_EQ(placed.groups[0].top, 150);
    EXPECT_EQ(placed.groups[0].bottom, 229);
    EXPECT_EQ(placed.groups[1].kind, GroupKind::loop);
    EXPECT_EQ(placed.groups[1].label, QStringLiteral("outer"));
    EXPECT_EQ(placed.groups[1].top, 126);
    EXPECT_EQ(placed.groups[1].bottom, 243);
    // The frame begins 14 below the note, at 284 + 39 + 14 = 337, and its first message 24 further
    // down at 361. That row of 41 ends at the first divider, 402. There is one section label for
    // each divider, empty for the bare "else"; the label of the first branch is the group's own.
    const LGroup &alt = placed.groups[2];
    EXPECT_EQ(alt.label, QStringLiteral("one"));
    EXPECT_EQ(alt.sectionLabels, (QStringList {QStringLiteral("two"), QString()}));
    EXPECT_EQ(alt.top, 337);
    EXPECT_EQ(alt.dividerYs, (std::vector<double> {402, 447}));
    EXPECT_EQ(alt.bottom, 506);
    // The bottom boxes start 16 below the last frame; their height of 43 and a margin of 16
    // complete the picture.
    EXPECT_EQ(placed.bottomY, 522);
    EXPECT_EQ(placed.size.height(), 522 + 43 + 16);
}

TEST_F(SequenceRendererTest, ActivationsCloseInStackOrderAndOpenOnesEndAtTheBottom)
{
    // Each "deactivate" closes the actor's latest open bar, so the bar from 112 is listed before
    // the one from 71. The third one for A and the one for C find no open bar and are ignored.
    // Bars left open end at the bottom and are listed by actor, A first, although one of B's was
    // opened before it.
    const SequenceAST ast = parsed("activate A\nA->>B: x\nactivate A\nB->>A: y\ndeactivate A\ndeactivate A\n"
                                   "deactivate A\ndeactivate C\nactivate B\nactivate A\nactivate B");
    const Layout placed = layout(ast);
    std::vector<std::tuple<QString, double, double>> bars;
    for (const LActivation &bar : placed.activations)
        bars.emplace_back(bar.actorID, bar.startY, bar.endY);
    // An "activate" line starts its bar 4 above the current height and a "deactivate" line ends it
    // 4 below: the heights 75, 116 and 157 give 71, 112 and 161.
    const std::vector<std::tuple<QString, double, double>> expected = {
        {QStringLiteral("A"), 112, 161},
        {QStringLiteral("A"), 71, 161},
        {QStringLiteral("A"), 153, 157},
        {QStringLiteral("B"), 153, 157},
        {QStringLiteral("B"), 153, 157},
    };
    EXPECT_EQ(bars, expected);
    const MermaidScene scene = render(ast, MermaidTheme::defaultTheme);
    // The "deactivate C" line made C a third actor, so three lifelines come before the first bar.
    // That bar is 10 wide around A's centre at 46 and 161 - 112 = 49 high.
    const auto &bar = std::get<RectElement>(scene.elements[3]);
    EXPECT_EQ(bar.rect, QRectF(41, 112, 10, 49));
}

TEST_F(SequenceRendererTest, ElementsArePaintedInLayers)
{
    const SequenceAST ast = parsed("loop L\nA->>+B: hi\nNote over A: n\nalt\nB--)A: back\nelse more\nend\nend");
    const MermaidScene scene = render(ast, MermaidTheme::dark);
    EXPECT_EQ(scene.backgroundColor, ThemePalette::darkDefault().background);
    const QStringList expected = {// The alt (inner) frame, then the loop's; every frame spans all columns.
        "rect", "rect", "alt", "path", "more", "rect", "rect", "loop", "L",
        // Lifelines, the open bar, the note, messages, actors top and bottom.
        "path", "path", "rect", "rect", "n", "path", "path", "hi", "path", "path", "back", "rect", "A", "rect", "A",
        "rect", "B", "rect", "B"};
    EXPECT_EQ(kinds(scene), expected);

    const ThemePalette &palette = ThemePalette::darkDefault();
    // Elements 5 and 6 are the loop's frame and tab in the list above. The frame reaches 8 beyond
    // the outer boxes, from 16 - 8 to 156 + 8, which makes it 156 wide.
    const auto &frame = std::get<RectElement>(scene.elements[5]);
    EXPECT_EQ(frame.rect, QRectF(8, 75, 156, frame.rect.height()));
    EXPECT_EQ(frame.style.dash, (std::vector<double> {2, 2}));
    const auto &tab = std::get<RectElement>(scene.elements[6]);
    EXPECT_EQ(tab.rect, QRectF(8, 75, 54, 18));
    EXPECT_EQ(tab.style.fill, palette.labelBoxFill);
    EXPECT_EQ(text(scene, QStringLiteral("loop")).origin, QPointF(35, 88));
    EXPECT_EQ(text(scene, QStringLiteral("L")).origin, QPointF(70, 88));
    EXPECT_EQ(text(scene, QStringLiteral("L")).anchor, TextAnchor::start);
    // An empty alt label draws no text; the section label stands below its divider.
    const auto &divider = std::get<PathElement>(scene.elements[3]);
    const double dividerY = divider.path.elements().front().points[0].y();
    EXPECT_EQ(text(scene, QStringLiteral("more")).origin, QPointF(16, dividerY + 14));

    // A dashed async message: dashed line, an open chevron of width 1.5 pointing left at A.
    const auto &line = std::get<PathElement>(scene.elements[17]);
    EXPECT_EQ(line.style.dash, (std::vector<double> {5, 4}));
    const auto &head = std::get<PathElement>(scene.elements[18]);
    EXPECT_EQ(head.style.strokeWidth, 1.5);
    EXPECT_FALSE(head.style.fill);
    // The height is taken from the message line, so the head is checked against its own line,
    // wherever the row lies.
    const double ly = line.path.elements().front().points[0].y();
    ScenePath chevron;
    chevron.moveTo(QPointF(54, ly - 4));
    chevron.lineTo(QPointF(46, ly));
    chevron.lineTo(QPointF(54, ly + 4));
    EXPECT_EQ(head.path, chevron);

    const auto &actor = std::get<RectElement>(scene.elements[20]);
    EXPECT_EQ(actor.rect, QRectF(16, 16, 60, 43));
    EXPECT_EQ(actor.cornerRadius, 6);
    EXPECT_EQ(text(scene, QStringLiteral("A")).origin, QPointF(46, 16 + 21.5 - 11.5 + 16.5));
}

TEST_F(SequenceRendererTest, MessagesDrawTheirLineHeadTextAndNumber)
{
    const QHash<QString, double> x = {{QStringLiteral("A"), 46}, {QStringLiteral("B"), 126}};
    const ThemePalette &palette = ThemePalette::lightDefault();
    const auto message = [](const char *from, const char *to, SequenceArrowHead head, const char *text) {
        LMessage placed;
        placed.message.fromID = QString::fromUtf8(from);
        placed.message.toID = QString::fromUtf8(to);
        placed.message.head = head;
        placed.message.text = QString::fromUtf8(text);
        placed.y = 100;
        placed.number = 3;
        placed.isSelf = placed.message.fromID == placed.message.toID;
        return placed;
    };

    // Leftwards with a solid head: the filled triangle's back 8 right of A, the number left of B.
    std::vector<MermaidElement> left = renderMessage(message("B", "A", SequenceArrowHead::solid, "x"), palette, x);
    // Line, head, text and number, in this order. The text begins at 100, so its baseline is
    // 116.5, and the line follows at 100 + 23 + 6 = 129. The number ends 8 left of B and stands 4
    // above the line.
    ASSERT_EQ(left.size(), 4u);
    ScenePath triangle;
    triangle.addPolygon({QPointF(46, 129), QPointF(54, 125), QPointF(54, 133)});
    EXPECT_EQ(std::get<PathElement>(left[1]).path, triangle);
    EXPECT_EQ(std::get<PathElement>(left[1]).style.fill, palette.signalColor);
    EXPECT_EQ(std::get<TextElement>(left[2]).origin, QPointF(86, 116.5));
    const auto &number = std::get<TextElement>(left[3]);
    EXPECT_EQ(number.text, QStringLiteral("3."));
    EXPECT_EQ(number.origin, QPointF(118, 125)) << "clear of an activation bar on B";
    EXPECT_EQ(number.anchor, TextAnchor::end);

    // A self message loops 40 right and 18 down, its head pointing left at the lifeline, its
    // text of two lines ending 6 above the loop.
    std::vector<MermaidElement> self = renderMessage(message("A", "A", SequenceArrowHead::cross, "a<br>b"), palette, x);
    // Each text line is an element of its own, which makes five. The two lines take 46 and begin
    // at 112 - 6 - 46 = 60. The loop stops at 47, one short of the lifeline, while the cross is
    // centred on the lifeline and reaches 5 to each side.
    ASSERT_EQ(self.size(), 5u);
    ScenePath loop;
    loop.moveTo(QPointF(46, 112));
    loop.lineTo(QPointF(86, 112));
    loop.lineTo(QPointF(86, 130));
    loop.lineTo(QPointF(47, 130));
    EXPECT_EQ(std::get<PathElement>(self[0]).path, loop);
    ScenePath cross;
    cross.moveTo(QPointF(41, 125));
    cross.lineTo(QPointF(51, 135));
    cross.moveTo(QPointF(41, 135));
    cross.lineTo(QPointF(51, 125));
    EXPECT_EQ(std::get<PathElement>(self[1]).path, cross);
    EXPECT_EQ(std::get<TextElement>(self[2]).origin, QPointF(54, 112 - 6 - 46 + 16.5));
    EXPECT_EQ(std::get<TextElement>(self[3]).origin, QPointF(54, 112 - 6 - 23 + 16.5));
    EXPECT_EQ(std::get<TextElement>(self[2]).anchor, TextAnchor::start);
    EXPECT_EQ(std::get<TextElement>(self[4]).origin, QPointF(40, 116));

    // Z has no column, so the message draws nothing at all, not even its text or number.
    EXPECT_TRUE(renderMessage(message("A", "Z", SequenceArrowHead::open, "x"), palette, x).empty());
}

// Each number stands beside its sender's lifeline, clear of the activation bar there and of
// the message's text, which the columns widen to keep centred between the numbers.
TEST_F(SequenceRendererTest, MessageNumbersKeepClearOfTheirTextAndTheActivationBars)
{
    fixed.widths.insert(QStringLiteral("charge(42, 19.99 EUR)"), 210);
    const SequenceAST ast = parsed("autonumber\nparticipant C\nparticipant S\nC->>+S: charge(42, 19.99 EUR)\n"
                                   "S-->>C: charge(42, 19.99 EUR)\nS-->>-C: ok\nS->>S: x");
    const MermaidScene scene = render(ast, MermaidTheme::defaultTheme);
    // The elements are told apart by looks: in this diagram a full stop at the end marks a number,
    // and a rectangle 10 wide is an activation bar, since actor boxes are at least 60.
    std::vector<QRectF> numbers;
    std::vector<QRectF> texts;
    std::vector<QRectF> bars;
    for (const MermaidElement &element : scene.elements) {
        if (const auto *t = std::get_if<TextElement>(&element)) {
            (t->text.endsWith(u'.') ? numbers : texts).push_back(lineBox(*t));
        } else if (const auto *rect = std::get_if<RectElement>(&element); rect && rect->rect.width() == 10) {
            bars.push_back(rect->rect);
        }
    }
    // These checks keep the loops below from passing on empty lists. Boxes that merely touch count
    // as clear, because QRectF::intersects needs a common area.
    ASSERT_EQ(numbers.size(), 4u);
    ASSERT_FALSE(bars.empty());
    for (const QRectF &number : numbers) {
        for (const QRectF &text : texts)
            EXPECT_FALSE(number.intersects(text)) << number.x() << " on " << text.x();
        for (const QRectF &bar : bars)
            EXPECT_FALSE(number.intersects(bar)) << number.x() << " on the bar at " << bar.x();
    }
}

TEST_F(SequenceRendererTest, NotesStandBesideOrOverTheirActors)
{
    const QHash<QString, double> x = {{QStringLiteral("A"), 46}, {QStringLiteral("C"), 346}};
    const QHash<QString, double> widths = {{QStringLiteral("A"), 60}, {QStringLiteral("C"), 60}};
    const auto note = [](SequenceNotePlacement placement) {
        return LNote {SequenceNote {QStringLiteral("n"), placement}, 100, 39, QSizeF(10, 23)};
    };
    struct Case {
        SequenceNotePlacement placement;
        QRectF rect;
    };
    // A's box spans 16 to 76 and C's 316 to 376. A note over both runs from 20 left of A's centre
    // to 20 right of C's, so 26 to 366; ids without a column are skipped. A note beside an actor
    // is its text plus 20 wide and 12 away from the box, so the right one starts at 76 + 12 = 88.
    // The left one may have a negative x here, because the layout is what moves the columns to
    // make room.
    const std::vector<Case> cases = {
        {SequenceNotePlacement::over({QStringLiteral("A"), QStringLiteral("C")}), QRectF(26, 100, 340, 39)},
        {SequenceNotePlacement::over({QStringLiteral("C"), QStringLiteral("Z")}), QRectF(326, 100, 40, 39)},
        // Over no actor of the diagram: at the left margin.
        {SequenceNotePlacement::over({}), QRectF(16, 100, 40, 39)},
        {SequenceNotePlacement::over({QStringLiteral("Z")}), QRectF(16, 100, 40, 39)},
        {SequenceNotePlacement::leftOf(QStringLiteral("A")), QRectF(-26, 100, 30, 39)},
        {SequenceNotePlacement::rightOf(QStringLiteral("A")), QRectF(88, 100, 30, 39)},
        {SequenceNotePlacement::rightOf(QStringLiteral("Z")), QRectF(0, 0, 0, 0)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(noteRect(note(c.placement), x, widths).rect, c.rect) << c.placement.ids.join(',').toStdString();
    // These give the outermost edges of the named boxes, whatever the order of the ids. Z has no
    // column and does not count, and an empty list gives 0.
    EXPECT_EQ(leftBoundary({QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("Z")}, x, widths), 16);
    EXPECT_EQ(rightBoundary({QStringLiteral("C"), QStringLiteral("A")}, x, widths), 376);
    EXPECT_EQ(rightBoundary({}, x, widths), 0);
}

// Wide notes over the first actor, self-message texts and group labels stay inside the picture.
TEST_F(SequenceRendererTest, EveryTextAndNoteStaysInsideThePicture)
{
    fixed.widths.insert(QStringLiteral("long"), 200);
    struct Case {
        const char *body;
        double centreOfA;
        double width;
    };
    // The width is the furthest right edge of a text or note plus 24, or the last box plus 32,
    // whichever is larger. The self message's text runs from 54 to 254, which gives 278. In the
    // second case B's 206 + 30 + 32 = 268 exceeds the note's 236 + 24 = 260.
    const std::vector<Case> cases = {
        // The note would start at 46 - 110: everything moves right by 80.
        {"participant A\nNote over A: long", 126, 260},
        {"participant A\nparticipant B\nNote over A: long", 126, 268},
        {"participant A\nA->>A: long", 46, 278},
        {"participant A\nloop long\nNote over A: x\nend", 46, 294},
        {"participant A\nalt a\nNote over A: x\nelse long\nNote over A: x\nend", 46, 240},
        // A note over no actor stands at the margin and widens the picture.
        {"participant A\nNote over: long", 46, 260},
        // Narrow notes keep the usual numbers.
        {"participant A\nNote over A: x", 46, 108},
        // Frames without a single actor stand where the first column would.
        {"loop long\nend", 0, 294},
        {"alt\nelse\nend", 0, 108},
    };
    for (const Case &c : cases) {
        const SequenceAST ast = parsed(c.body);
        const MermaidScene scene = render(ast, MermaidTheme::defaultTheme);
        // In the cases without actors the lookup finds no A and falls back to 0, which the table
        // expects there.
        EXPECT_EQ(layout(ast).x.value(QStringLiteral("A")), c.centreOfA) << c.body;
        EXPECT_EQ(scene.size.width(), c.width) << c.body;
        for (const MermaidElement &element : scene.elements) {
            double left = 0;
            double right = 0;
            if (const auto *rect = std::get_if<RectElement>(&element)) {
                left = rect->rect.left();
                right = rect->rect.right();
            } else if (const auto *t = std::get_if<TextElement>(&element)) {
                left = lineBox(*t).left();
                right = lineBox(*t).right();
            } else if (const std::optional<QRectF> bounds = std::get<PathElement>(element).path.bounds()) {
                left = bounds->left();
                right = bounds->right();
            } else {
                // A path without bounds has no extent that could leave the picture.
                continue;
            }
            EXPECT_GE(left, 0) << c.body;
            EXPECT_LE(right, scene.size.width()) << c.body;
        }
    }
}

TEST_F(SequenceRendererTest, DeepNestingIsDrawnOnASmallStack)
{
    // None of the loops is closed, and the single message lies inside all of them. Layout and
    // rendering therefore face the full depth, with about 131 bytes of stack a level.
    QString source = QStringLiteral("sequenceDiagram\n");
    for (int depth = 0; depth < 4000; ++depth)
        source += QStringLiteral("loop\n");
    source += QStringLiteral("A->>B: x\n");
    // Declared outside the lambda so that the count can be checked once the small stack is gone:
    // each loop must give a frame, even without an "end".
    size_t frames = 0;
    ASSERT_TRUE(quorvel::test::runOnSmallStack(512 * 1024, [&] {
        const SequenceAST ast = SequenceParser::parse(source);
        frames = layout(ast).groups.size();
        const MermaidScene scene = render(ast, MermaidTheme::defaultTheme);
        EXPECT_FALSE(scene.elements.empty());
    }));
    EXPECT_EQ(frames, 4000u);
}
