/*
 * Turns a parsed history into coordinates: it measures labels, tags and branch names, derives the
 * spacing from the largest boxes, then places commits, edges and lanes. Placement is worked out as
 * h along the history and c across the lanes, and GitGraphLayoutFrame::point alone turns such a
 * pair into x and y for the chosen direction. The commit loop has to run before the edge and lane
 * loops, because it fills the tables of positions, ids and last commits that they read.
 */
#include "Mermaid/GitGraph/GitGraphLayout.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

namespace mermaid {

namespace {

// Two decimals, halves away from zero.
double gitGraphLayoutSnapped(double value)
{
    return std::round(value * 100) / 100;
}

// Takes width and height separately, so the result may match neither box: 30 by 10 and 20 by 14
// give 30 by 14.
QSizeF gitGraphLayoutMax(QSizeF a, QSizeF b)
{
    return {std::max(a.width(), b.width()), std::max(a.height(), b.height())};
}

// The numbers of one drawing, along the history axis (h) and across the lanes (c).
struct GitGraphLayoutFrame {
    GitGraphDirection direction = GitGraphDirection::LR;
    // The length along the history axis.
    double length = 0;

    QPointF point(double h, double c) const
    {
        switch (direction) {
        case GitGraphDirection::LR:
            return {gitGraphLayoutSnapped(h), gitGraphLayoutSnapped(c)};
        case GitGraphDirection::TB:
            return {gitGraphLayoutSnapped(c), gitGraphLayoutSnapped(h)};
        case GitGraphDirection::BT:
            // History runs upwards, so h counts from the bottom edge: with a length of 200, h 60
            // lands at y 140.
            return {gitGraphLayoutSnapped(c), gitGraphLayoutSnapped(length - h)};
        }
        return {};
    }
};

// Lanes in the order of the branches' keys; equal keys keep declaration order. A key that is
// not a number (a model built by hand) counts as the default order, so the sort stays a strict
// weak order.
std::vector<size_t> gitGraphLayoutLaneOrder(const std::vector<GitBranch> &branches)
{
    std::vector<double> keys(branches.size());
    // The fallback is the key the parser gives a branch without an order: the third branch gets
    // 0.002, behind main's 0 and ahead of an explicit 1.
    for (size_t i = 0; i < branches.size(); ++i)
        keys[i] = std::isnan(branches[i].order) ? double(i) / 1000 : branches[i].order;
    std::vector<size_t> order(branches.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&keys](size_t a, size_t b) { return keys[a] < keys[b]; });
    return order;
}

} // namespace

FontSpec GitGraphLayout::labelFont()
{
    return FontSpec {FontSpec::defaultFamily(), 11, FontSpec::Weight::regular, false};
}

FontSpec GitGraphLayout::tagFont()
{
    return FontSpec {FontSpec::defaultFamily(), 11, FontSpec::Weight::bold, false};
}

FontSpec GitGraphLayout::branchFont()
{
    return FontSpec {FontSpec::defaultFamily(), 12, FontSpec::Weight::bold, false};
}

TextMeasure::Block GitGraphLayout::measured(const QString &text, const FontSpec &font)
{
    return TextMeasure::layout(text, font, std::nullopt, TextMeasure::diagramLineSpacing);
}

QSizeF GitGraphLayout::boxAround(const TextMeasure::Block &block, QSizeF padding)
{
    // Rounding comes before the padding: a text 30.2 wide with padding 10 gives a box 41 wide.
    return {std::ceil(block.size.width()) + padding.width(), std::ceil(block.size.height()) + padding.height()};
}

PositionedGitGraph GitGraphLayout::layout(const GitGraphAST &diagram)
{
    const std::vector<size_t> laneOrder = gitGraphLayoutLaneOrder(diagram.branches);
    QHash<QString, int> laneOf;
    for (size_t lane = 0; lane < laneOrder.size(); ++lane)
        laneOf.insert(diagram.branches[laneOrder[lane]].name, int(lane));

    // Boxes of labels and tags, present even when their text is empty.
    const size_t n = diagram.commits.size();
    std::vector<std::optional<QSizeF>> labelBoxes(n);
    std::vector<std::optional<QSizeF>> tagBoxes(n);
    QSizeF labelMax(0, 0);
    QSizeF tagMax(0, 0);
    for (size_t i = 0; i < n; ++i) {
        const GitCommit &commit = diagram.commits[i];
        if (commit.label) {
            labelBoxes[i] = boxAround(measured(*commit.label, labelFont()), labelPadding);
            labelMax = gitGraphLayoutMax(labelMax, *labelBoxes[i]);
        }
        if (commit.tag) {
            tagBoxes[i] = boxAround(measured(*commit.tag, tagFont()), tagPadding);
            tagMax = gitGraphLayoutMax(tagMax, *tagBoxes[i]);
        }
    }
    // Filled in lane order, not declaration order, so the lane loop at the end can index it by
    // lane.
    std::vector<QSizeF> branchBoxes;
    branchBoxes.reserve(laneOrder.size());
    QSizeF branchMax(0, 0);
    for (const size_t index : laneOrder) {
        branchBoxes.push_back(boxAround(measured(diagram.branches[index].name, branchFont()), branchPadding));
        branchMax = gitGraphLayoutMax(branchMax, branchBoxes.back());
    }
    // A present label has a box at least as wide as its padding, so a width above zero means that
    // some commit has a label, even an empty one.
    const bool labels = labelMax.width() > 0;
    const bool tags = tagMax.width() > 0;

    // Spacing: the near side of a lane holds tags, the far side labels.
    const bool across = diagram.direction == GitGraphDirection::LR;
    double nearSide = 0;
    double farSide = 0;
    double laneSpacing = 0;
    double commitSpacing = 0;
    double endPad = 0;
    double extent = 0;
    if (across) {
        // A tag's centre lies half its height plus 21 from the lane, so its outer edge is at its
        // height plus 21. Half the name box must fit as well, since that box is centred on the
        // lane.
        nearSide = std::max(tags ? tagMax.height() + 21 : 10, branchMax.height() / 2);
        farSide = labels ? std::max(labelMax.height() + 16, branchMax.height() / 2)
                         : std::max(branchMax.height() / 2, 10.0);
        // Keeps 8 free between one lane's labels and the next lane's tags. Sides of 41 and 36 give
        // 85, while 10 and 14 give 32, which is raised to 52.
        laneSpacing = std::max(52.0, nearSide + farSide + 8);
        // Labels and tags are centred on their commits along this axis, so the widest box plus a
        // gap of 12 sets the step: labels 100 wide give 112.
        commitSpacing = std::max({56.0, labelMax.width() + 12, tagMax.width() + 12});
        // The boxes of the first and last commits overhang their dots by half a width, which this
        // padding takes up.
        endPad = std::max({10.0, labelMax.width() / 2, tagMax.width() / 2});
        extent = branchMax.width();
    } else {
        // When history runs vertically, box widths extend across the lanes and heights along the
        // history, so the two swap roles here.
        nearSide = std::max(tags ? tagMax.width() + 21 : 10, branchMax.width() / 2);
        farSide
            = labels ? std::max(labelMax.width() + 16, branchMax.width() / 2) : std::max(branchMax.width() / 2, 10.0);
        laneSpacing = std::max(52.0, nearSide + farSide + 10);
        commitSpacing = std::max(46.0, labelMax.height() + 10);
        endPad = 10;
        extent = branchMax.height();
    }
    // The centre line of the first lane, with an outer margin of 16 before its near side.
    const double c0 = 16 + nearSide;
    const double h0 = extent + 28 + endPad;
    // With an extent of 60 and an end padding of 10, the name's centre is at 46, the longest box
    // spans 16 to 76, the lane line starts at 88 and the first commit sits at 98.
    const double laneLabelH = extent / 2 + 16;
    const double lineStartH = extent + 28;
    const double b = double(laneOrder.size());
    // There is one step fewer than there are commits, and the maximum keeps an empty diagram from
    // getting a negative step. With h0 98, step 56 and padding 10, three commits give 98 + 112 +
    // 10 + 16 = 236.
    const double length = h0 + std::max(double(n) - 1, 0.0) * commitSpacing + endPad + 16;
    const double cross = c0 + std::max(b - 1, 0.0) * laneSpacing + farSide + 16;
    const GitGraphLayoutFrame frame {diagram.direction, length};

    PositionedGitGraph graph;
    graph.direction = diagram.direction;
    graph.size = across ? QSizeF(gitGraphLayoutSnapped(length), gitGraphLayoutSnapped(cross))
                        : QSizeF(gitGraphLayoutSnapped(cross), gitGraphLayoutSnapped(length));

    // Commits, with their coordinates kept for the edges and lane ends.
    std::vector<double> hs(n);
    std::vector<double> cs(n);
    std::vector<int> lanes(n);
    QHash<QString, size_t> commitIndex;
    // Stays empty for a lane without commits, which is how the lane loop recognises one.
    std::vector<std::optional<double>> laneLastH(laneOrder.size());
    graph.commits.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const GitCommit &commit = diagram.commits[i];
        // A commit whose branch is not in the model is drawn on lane 0, but it does not lengthen
        // that lane's line.
        const auto lane = laneOf.constFind(commit.branch);
        lanes[i] = lane == laneOf.cend() ? 0 : *lane;
        // The position comes from seq, not from the list index, while the drawing's length counts
        // commits; seq must therefore stay below n for the dot to lie inside the drawing.
        hs[i] = h0 + double(commit.seq) * commitSpacing;
        cs[i] = c0 + double(lanes[i]) * laneSpacing;
        if (lane != laneOf.cend())
            laneLastH[size_t(*lane)] = std::max(laneLastH[size_t(*lane)].value_or(hs[i]), hs[i]);
        // If an id occurs twice in a model built by hand, the first commit keeps it and edges lead
        // from that one.
        if (!commitIndex.contains(commit.id))
            commitIndex.insert(commit.id, i);

        PositionedGitCommit placed;
        placed.commit = commit;
        placed.center = frame.point(hs[i], cs[i]);
        placed.colorIndex = lanes[i];
        if (across) {
            // The largest height is used for every commit, so the labels of one lane line up in a
            // row, and so do its tags.
            placed.labelPoint = frame.point(hs[i], cs[i] + labelMax.height() / 2 + 16);
            placed.tagPoint = frame.point(hs[i], cs[i] - (tagMax.height() / 2 + 21));
        } else {
            // Here each box uses its own width, so its near edge stays 16 (label) or 21 (tag) from
            // the lane whatever the text's length.
            const double labelHalf = labelBoxes[i] ? labelBoxes[i]->width() / 2 : 0;
            const double tagHalf = tagBoxes[i] ? tagBoxes[i]->width() / 2 : 0;
            placed.labelPoint = frame.point(hs[i], cs[i] + labelHalf + 16);
            placed.tagPoint = frame.point(hs[i], cs[i] - (tagHalf + 21));
        }
        graph.commits.push_back(std::move(placed));
    }

    for (size_t child = 0; child < n; ++child) {
        const GitCommit &commit = diagram.commits[child];
        for (qsizetype k = 0; k < commit.parents.size(); ++k) {
            const auto found = commitIndex.constFind(commit.parents.at(k));
            // A parent id that matches no commit gets no edge, so a commit may have fewer edges
            // than parents.
            if (found == commitIndex.cend())
                continue;
            const size_t parent = *found;
            PositionedGitEdge edge;
            // The edge from the first parent takes the child's lane colour; an edge from a second
            // parent keeps the colour of the lane it comes from.
            edge.colorIndex = k == 0 ? lanes[child] : lanes[parent];
            edge.dashed = commit.type == GitCommitType::cherryPick && k == 1;
            // Equal lane indices go through the same expression, so the exact comparison holds for
            // commits on one lane.
            if (cs[parent] == cs[child]) {
                edge.points = {frame.point(hs[parent], cs[parent]), frame.point(hs[child], cs[child])};
            } else {
                // Both controls lie halfway along the history, so the curve leaves the parent and
                // enters the child parallel to the lanes. From (98, 26) to (154, 78) they are
                // (126, 26) and (126, 78).
                const double middle = (hs[parent] + hs[child]) / 2;
                edge.points = {frame.point(hs[parent], cs[parent]), frame.point(middle, cs[parent]),
                    frame.point(middle, cs[child]), frame.point(hs[child], cs[child])};
            }
            graph.edges.push_back(std::move(edge));
        }
    }

    graph.lanes.reserve(laneOrder.size());
    for (size_t lane = 0; lane < laneOrder.size(); ++lane) {
        const double c = c0 + double(lane) * laneSpacing;
        PositionedGitLane placed;
        placed.name = diagram.branches[laneOrder[lane]].name;
        const QPointF centre = frame.point(laneLabelH, c);
        const QSizeF box = branchBoxes[lane];
        placed.labelRect
            = QRectF(centre.x() - box.width() / 2, centre.y() - box.height() / 2, box.width(), box.height());
        placed.lineStart = frame.point(lineStartH, c);
        // The maximum keeps the line from running back over the name box. Equal ends tell the
        // renderer to draw no line.
        placed.lineEnd = laneLastH[lane] ? frame.point(std::max(*laneLastH[lane], lineStartH), c) : placed.lineStart;
        placed.colorIndex = int(lane);
        graph.lanes.push_back(std::move(placed));
    }
    return graph;
}

} // namespace mermaid
