#include "QuorvelCore/Git/GitGraph.h"

#include "QuorvelCore/Git/GitCommit.h"

#include <QHashFunctions>

#include <algorithm>
#include <cstring>
#include <vector>

namespace quorvel {

namespace {

// A lane slot: empty, or the hash of the commit the lane waits for. The first four UTF-16
// units of the hash, packed in a number, are compared first: two different hashes almost
// never share them, so a row's scans over the lanes compare numbers, and texts only to
// confirm a match.
struct Slot {
    quint64 key = 0;
    const QString *hash = nullptr;

    bool isEmpty() const { return hash == nullptr; }
};

quint64 keyOf(const QString &hash)
{
    quint64 key = 0;
    std::memcpy(&key, hash.constData(), size_t(std::min<qsizetype>(hash.size(), 4)) * sizeof(QChar));
    return key;
}

// The slot waits for `hash` (with key `key`); an empty hash names no commit.
bool waitsFor(const Slot &slot, quint64 key, const QString &hash)
{
    return slot.hash && slot.key == key && !hash.isEmpty() && (slot.hash == &hash || *slot.hash == hash);
}

using LaneSlots = std::vector<Slot>;

int freeLane(LaneSlots &lanes)
{
    const auto empty = std::find_if(lanes.begin(), lanes.end(), [](const Slot &slot) { return slot.isEmpty(); });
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
        const quint64 key = keyOf(commit.hash);
        GitGraphRow row;
        matching.clear();
        for (size_t i = 0; i < lanes.size(); ++i) {
            if (waitsFor(lanes[i], key, commit.hash))
                matching.push_back(int(i));
        }
        row.lane = matching.empty() ? freeLane(lanes) : matching.front();

        for (const int lane : matching)
            row.lines.append(GitGraphRow::Line::intoDot(lane));
        for (size_t i = 0; i < lanes.size(); ++i) {
            if (!lanes[i].isEmpty() && !waitsFor(lanes[i], key, commit.hash))
                row.lines.append(GitGraphRow::Line::through(int(i)));
        }
        for (const int lane : matching)
            lanes[size_t(lane)] = Slot();

        for (qsizetype p = 0; p < commit.parents.size(); ++p) {
            const QString &parent = commit.parents[p];
            // An empty hash leaves its slot empty, as no commit can be waited for by it.
            const Slot waiting = parent.isEmpty() ? Slot() : Slot{keyOf(parent), &parent};
            int lane = row.lane;
            if (p == 0) {
                lanes[size_t(lane)] = waiting;
            } else {
                const auto found = std::find_if(lanes.begin(), lanes.end(), [&](const Slot &slot) {
                    return waitsFor(slot, waiting.key, parent);
                });
                if (found != lanes.end()) {
                    lane = int(found - lanes.begin());
                } else {
                    lane = freeLane(lanes);
                    lanes[size_t(lane)] = waiting;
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
