#include "QuorvelCore/Git/GitGraph.h"

#include "QuorvelCore/Git/GitCommit.h"

#include <QHashFunctions>

#include <algorithm>
#include <vector>

namespace quorvel {

namespace {

// Each lane slot is empty or holds the hash of the commit the lane waits for.
using LaneSlots = std::vector<QString>;

int freeLane(LaneSlots &lanes)
{
    const auto empty = std::find_if(lanes.begin(), lanes.end(), [](const QString &slot) { return slot.isEmpty(); });
    if (empty != lanes.end())
        return int(empty - lanes.begin());
    lanes.emplace_back();
    return int(lanes.size() - 1);
}

} // namespace

int GitGraphRow::width() const
{
    int largest = lane;
    for (const Line &line : lines)
        largest = std::max(largest, line.lane);
    return largest + 1;
}

size_t qHash(const GitGraphRow::Line &line, size_t seed) noexcept
{
    return qHashMulti(seed, int(line.kind), line.lane);
}

QList<GitGraphRow> GitGraph::layout(const QList<GitCommit> &commits)
{
    QList<GitGraphRow> rows;
    rows.reserve(commits.size());
    LaneSlots lanes;
    std::vector<int> matching;

    for (const GitCommit &commit : commits) {
        GitGraphRow row;
        matching.clear();
        for (size_t i = 0; i < lanes.size(); ++i) {
            if (!lanes[i].isEmpty() && lanes[i] == commit.hash)
                matching.push_back(int(i));
        }
        row.lane = matching.empty() ? freeLane(lanes) : matching.front();

        for (const int lane : matching)
            row.lines.append(GitGraphRow::Line::intoDot(lane));
        for (size_t i = 0; i < lanes.size(); ++i) {
            if (!lanes[i].isEmpty() && std::find(matching.begin(), matching.end(), int(i)) == matching.end())
                row.lines.append(GitGraphRow::Line::through(int(i)));
        }
        for (const int lane : matching)
            lanes[size_t(lane)].clear();

        for (qsizetype p = 0; p < commit.parents.size(); ++p) {
            const QString &parent = commit.parents[p];
            int lane = row.lane;
            if (p == 0) {
                lanes[size_t(lane)] = parent;
            } else {
                const auto waiting = std::find(lanes.begin(), lanes.end(), parent);
                if (waiting != lanes.end() && !parent.isEmpty()) {
                    lane = int(waiting - lanes.begin());
                } else {
                    lane = freeLane(lanes);
                    lanes[size_t(lane)] = parent;
                }
            }
            row.lines.append(GitGraphRow::Line::outOfDot(lane));
        }

        while (!lanes.empty() && lanes.back().isEmpty())
            lanes.pop_back();
        rows.append(std::move(row));
    }
    return rows;
}

} // namespace quorvel
