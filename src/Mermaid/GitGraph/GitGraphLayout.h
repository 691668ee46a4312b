#pragma once

#include "Mermaid/Core/FontSpec.h"
#include "Mermaid/Core/TextMeasure.h"
#include "Mermaid/GitGraph/GitGraphModel.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <vector>

// Placing a gitGraph: one lane per branch in the order of the branches' `order` keys, every
// commit on its branch's lane at a distance given by its sequence number, an edge from each
// parent to its child, a pill-shaped name box per lane and the drawing's size. Boxes are measured
// with TextMeasure as the renderer measures them; every coordinate is rounded to two decimals.
// Never throws; pure; any thread.
namespace mermaid {

struct PositionedGitCommit {
    GitCommit commit;
    // The centre of its dot.
    QPointF center;
    // Its lane's index in lane order, for the branch colour.
    int colorIndex = 0;
    // The centres of its label box and its tag box.
    QPointF labelPoint;
    QPointF tagPoint;

    friend bool operator==(const PositionedGitCommit &, const PositionedGitCommit &) = default;
};

struct PositionedGitEdge {
    // Parent first: two points on one lane, or four across lanes, the middle two being the
    // controls of one smooth curve.
    std::vector<QPointF> points;
    int colorIndex = 0;
    // The edge from a picked commit to its cherry-pick.
    bool dashed = false;

    friend bool operator==(const PositionedGitEdge &, const PositionedGitEdge &) = default;
};

struct PositionedGitLane {
    QString name;
    QRectF labelRect;
    // The lane line, from just past the name boxes to the branch's last commit; the two are equal
    // for a branch without commits.
    QPointF lineStart;
    QPointF lineEnd;
    int colorIndex = 0;

    friend bool operator==(const PositionedGitLane &, const PositionedGitLane &) = default;
};

struct PositionedGitGraph {
    QSizeF size;
    GitGraphDirection direction = GitGraphDirection::LR;
    // In statement order.
    std::vector<PositionedGitCommit> commits;
    // For each commit in statement order, one per placed parent in parent order.
    std::vector<PositionedGitEdge> edges;
    // In lane order.
    std::vector<PositionedGitLane> lanes;

    friend bool operator==(const PositionedGitGraph &, const PositionedGitGraph &) = default;
};

namespace GitGraphLayout {

PositionedGitGraph layout(const GitGraphAST &diagram);

// The fonts of commit labels, tags and branch names, which the renderer measures again.
FontSpec labelFont();
FontSpec tagFont();
FontSpec branchFont();

// A text measured as every gitGraph text is: unwrapped, at the diagrams' line spacing.
TextMeasure::Block measured(const QString &text, const FontSpec &font);
// The box around a measured text: its size rounded up to whole points, plus the padding.
QSizeF boxAround(const TextMeasure::Block &block, QSizeF padding);

// The paddings of commit label, tag and branch name boxes.
inline constexpr QSizeF labelPadding {10, 6};
inline constexpr QSizeF tagPadding {12, 6};
inline constexpr QSizeF branchPadding {16, 8};

} // namespace GitGraphLayout

} // namespace mermaid
