#pragma once

#include <QList>

#include <cstddef>

namespace quorvel {

struct GitCommit;

// The graph drawn left of one commit row: the lane of the commit's dot and the line pieces
// that cross the row.
struct GitGraphRow {
    // One piece of line within a row.
    struct Line {
        enum class Kind {
            // Straight through the whole row in the lane, not touching the dot.
            through,
            // From the top of the row in the lane into the dot.
            intoDot,
            // From the dot to the bottom of the row in the lane.
            outOfDot,
        };
        Kind kind = Kind::through;
        int lane = 0;

        static Line through(int lane) { return {Kind::through, lane}; }
        static Line intoDot(int fromLane) { return {Kind::intoDot, fromLane}; }
        static Line outOfDot(int toLane) { return {Kind::outOfDot, toLane}; }

        friend bool operator==(const Line &, const Line &) = default;
    };

    // The lane of the dot, from 0 at the left.
    int lane = 0;
    // Lines into the dot, then lines passing through, then lines out of the dot.
    QList<Line> lines;

    // The lanes the row needs: one more than the largest lane it uses.
    int width() const;

    friend bool operator==(const GitGraphRow &, const GitGraphRow &) = default;
};

size_t qHash(const GitGraphRow::Line &line, size_t seed = 0) noexcept;

// Lays out the commit graph of a commit list.
class GitGraph {
public:
    GitGraph() = delete;

    // One row per commit, in the list's order (newest first). Only the hashes and parents
    // are read. A parent that is not in the list keeps its lane open to the bottom.
    static QList<GitGraphRow> layout(const QList<GitCommit> &commits);
};

} // namespace quorvel
