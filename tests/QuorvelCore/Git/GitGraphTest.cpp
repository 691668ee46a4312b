/*
 * Checks how a list of commits is laid out as graph rows, each with the lane of its dot and the
 * lines that pass, enter or leave it. Commits are reduced to hashes and parents, and a table pairs
 * each list with the exact rows expected. The order of the lines in a row counts as well: lines
 * into the dot, then passing lines, then lines out of it.
 */
#include "QuorvelCore/Git/GitGraph.h"

#include "QuorvelCore/Git/GitCommit.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using Line = GitGraphRow::Line;

GitCommit commit(const char *hash, QStringList parents = {})
{
    GitCommit result;
    result.hash = QString::fromLatin1(hash);
    result.parents = std::move(parents);
    return result;
}

Line through(int lane) { return Line::through(lane); }
Line into(int lane) { return Line::intoDot(lane); }
Line out(int lane) { return Line::outOfDot(lane); }

// Gives a failed comparison a readable form: a dot on lane 1 with a line in, lane 0 passing and a
// line out prints as `[1: I1 T0 O1]`.
std::string describe(const QList<GitGraphRow> &rows)
{
    std::string text;
    for (const GitGraphRow &row : rows) {
        text += "[" + std::to_string(row.lane) + ":";
        for (const Line &line : row.lines) {
            const char *kind = line.kind == Line::Kind::through ? " T" : line.kind == Line::Kind::intoDot ? " I" : " O";
            text += kind + std::to_string(line.lane);
        }
        text += "] ";
    }
    return text;
}

TEST(GitGraphTest, LaysOutLanesAndLines)
{
    // A first parent stays in its child's lane even if another lane waits for the same commit: in
    // "merge", F keeps lane 1 for A while lane 0 waits too, and both end in A's dot. A further
    // parent joins a waiting lane if there is one. An empty hash gets its line out of the dot but
    // holds no lane, so nothing passes through the next row.
    const struct {
        const char *name;
        QList<GitCommit> commits;
        QList<GitGraphRow> rows;
    } cases[] = {
        {"empty", {}, {}},
        {"straight history",
         {commit("C", {"B"}), commit("B", {"A"}), commit("A")},
         {{0, {out(0)}}, {0, {into(0), out(0)}}, {0, {into(0)}}}},
        {"merge",
         {commit("M", {"A", "F"}), commit("F", {"A"}), commit("A")},
         {{0, {out(0), out(1)}}, {1, {into(1), through(0), out(1)}}, {0, {into(0), into(1)}}}},
        {"two tips whose parents lie beyond the list",
         {commit("T1", {"P"}), commit("T2", {"Q"}), commit("T3", {"P"})},
         {{0, {out(0)}}, {1, {through(0), out(1)}}, {2, {through(0), through(1), out(2)}}}},
        {"second parent joins the lane already waiting for it",
         {commit("X", {"A"}), commit("M", {"B", "A"}), commit("B", {"A"})},
         {{0, {out(0)}}, {1, {through(0), out(1), out(0)}}, {1, {into(1), through(0), out(1)}}}},
        {"a lane emptied in the middle is taken by the next new line",
         {commit("T0", {"P0"}), commit("T1", {"R"}), commit("T2", {"P2"}), commit("R"), commit("N", {"P3"})},
         {{0, {out(0)}},
          {1, {through(0), out(1)}},
          {2, {through(0), through(1), out(2)}},
          {1, {into(1), through(0), through(2)}},
          {1, {through(0), through(2), out(1)}}}},
        {"a parent listed above its child keeps its lane open",
         {commit("P"), commit("C", {"P"}), commit("D")},
         {{0, {}}, {0, {out(0)}}, {1, {through(0)}}}},
        {"hashes alike in their first characters are still told apart",
         {commit("M", {"abcd1111", "abcd2222"}), commit("abcd2222", {"abcd1111"}), commit("abcd1111")},
         {{0, {out(0), out(1)}}, {1, {into(1), through(0), out(1)}}, {0, {into(0), into(1)}}}},
        {"short and empty hashes",
         {commit("ab", {"a", ""}), commit("a", {""}), commit("")},
         {{0, {out(0), out(1)}}, {0, {into(0), out(0)}}, {0, {}}}},
    };
    for (const auto &c : cases) {
        const QList<GitGraphRow> rows = GitGraph::layout(c.commits);
        EXPECT_EQ(rows, c.rows) << c.name << ": " << describe(rows);
    }
}

TEST(GitGraphTest, WidthCountsTheLanesARowUses)
{
    const QList<GitGraphRow> rows =
        GitGraph::layout({commit("T0", {"P0"}), commit("T1", {"R"}), commit("R"), commit("P0")});
    QList<int> widths;
    for (const GitGraphRow &row : rows)
        widths.append(row.width());
    // The right lane closes at R, so the row after it shrinks back to one lane.
    EXPECT_EQ(widths, (QList<int>{1, 2, 2, 1}));
    // The width is the highest lane in use plus one, not a count of lines: lanes 0 and 3 make 4.
    // The dot counts too, so a lone dot on lane 2 makes 3.
    EXPECT_EQ((GitGraphRow{0, {out(0), out(3)}}).width(), 4);
    EXPECT_EQ((GitGraphRow{2, {}}).width(), 3);
}

} // namespace
} // namespace quorvel
