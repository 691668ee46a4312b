// The built-in layout's order within ranks (barycentre sweeps) and coordinates in the
// top-to-bottom frame.
#include "Mermaid/Flowchart/FlowchartLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mermaid::FlowchartLayout {

namespace {

// Each pass sweeps down and then up, so this gives sixteen sweeps over the ranks, run in full even
// once the order has settled.
constexpr int sweepPasses = 8;
constexpr double rankGap = 50;
constexpr double slotGap = 50;
constexpr double virtualSlotWidth = 30;
// Also the height of a rank that holds only virtual nodes or no ids.
constexpr double minimumRankThickness = 30;

using Neighbours = QHash<QString, QStringList>;

// Orders one rank by the mean position of each id's neighbours in the adjacent rank.
void reorderRank(RankMembers &rankMembers, int rank, int adjacentRank, const Neighbours &neighbours)
{
    QHash<QString, qsizetype> position;
    if (const auto adjacent = rankMembers.find(adjacentRank); adjacent != rankMembers.end()) {
        for (qsizetype i = 0; i < adjacent->second.size(); ++i)
            position.insert(adjacent->second.at(i), i);
    }
    // A rank number missing from the map gains an empty list here, and assignCoordinates then
    // gives it a band of its own.
    QStringList &members = rankMembers[rank];
    struct Entry {
        QString id;
        double key;
        qsizetype index;
    };
    std::vector<Entry> entries;
    entries.reserve(size_t(members.size()));
    for (qsizetype i = 0; i < members.size(); ++i) {
        const QString &id = members.at(i);
        // Infinity marks an id without neighbours on this side; below, its current index replaces
        // it, so it tends to stay where it is.
        double key = std::numeric_limits<double>::infinity();
        const auto found = neighbours.constFind(id);
        if (found != neighbours.constEnd() && !found->isEmpty()) {
            double sum = 0;
            int hits = 0;
            // A neighbour listed twice, as parallel edges make it, pulls twice: positions 1, 1 and
            // 4 give the key 2.
            for (const QString &neighbour : *found) {
                if (const auto at = position.constFind(neighbour); at != position.constEnd()) {
                    sum += double(*at);
                    ++hits;
                }
            }
            key = hits > 0 ? sum / double(found->size()) : 0;
        }
        if (!std::isfinite(key))
            key = double(i);
        entries.push_back(Entry{id, key, i});
    }
    // Equal keys fall back to the current index, so ties keep their order and the result is
    // repeatable.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        return a.key < b.key || (a.key == b.key && a.index < b.index);
    });
    for (qsizetype i = 0; i < members.size(); ++i)
        members[i] = entries[size_t(i)].id;
}

bool isHorizontal(FlowDirection direction)
{
    return direction == FlowDirection::LR || direction == FlowDirection::RL;
}

} // namespace

void reduceCrossings(RankMembers &rankMembers, const std::vector<RoutedEdge> &routedEdges)
{
    if (rankMembers.empty())
        return;
    std::vector<int> ranks;
    for (const auto &[rank, members] : rankMembers)
        ranks.push_back(rank);
    Neighbours upper;
    Neighbours lower;
    // Each consecutive pair of a chain is linked both ways: a, v, b makes v the lower neighbour of
    // a and b the lower neighbour of v.
    for (const RoutedEdge &edge : routedEdges) {
        for (qsizetype i = 0; i + 1 < edge.chain.size(); ++i) {
            lower[edge.chain.at(i)].append(edge.chain.at(i + 1));
            upper[edge.chain.at(i + 1)].append(edge.chain.at(i));
        }
    }
    const int highest = ranks.back();
    if (highest == 0)
        return;
    for (int pass = 0; pass < sweepPasses; ++pass) {
        // Going down, each rank is ordered against the one above, which this pass has already
        // reordered; the upward loop mirrors this and leaves rank 0 settled last.
        for (int r = 1; r <= highest; ++r)
            reorderRank(rankMembers, r, r - 1, upper);
        for (int r = highest - 1; r >= 0; --r)
            reorderRank(rankMembers, r, r + 1, lower);
    }
}

QHash<QString, QPointF> assignCoordinates(std::vector<PositionedNode> &nodes, const RankMembers &rankMembers,
                                          FlowDirection direction)
{
    const bool horizontal = isHorizontal(direction);
    QHash<QString, size_t> index;
    for (size_t i = 0; i < nodes.size(); ++i)
        index.insert(nodes[i].id, i);
    // A node's extent along the rank axis and its slot across it.
    const auto extent = [horizontal](const QRectF &rect) { return horizontal ? rect.width() : rect.height(); };
    // For LR and RL the ranks will run sideways after the turn, so a box's width counts along the
    // rank axis and its height across it.
    const auto slot = [horizontal](const QRectF &rect) { return horizontal ? rect.height() : rect.width(); };

    std::map<int, double> centreLine;
    double y = 0;
    // The map yields ranks in ascending order, so the bands stack downwards. Thicknesses 40 and 20
    // give centres 20 and 105: the second band starts at 40 + 50 and is raised to 30 thick.
    for (const auto &[rank, members] : rankMembers) {
        double half = minimumRankThickness / 2;
        if (!members.isEmpty()) {
            double thickest = minimumRankThickness;
            for (const QString &id : members) {
                if (const auto at = index.constFind(id); at != index.constEnd())
                    thickest = std::max(thickest, extent(nodes[*at].rect));
            }
            half = thickest / 2;
        }
        centreLine[rank] = y + half;
        y += 2 * half + rankGap;
    }

    QHash<QString, QPointF> virtualPoints;
    for (const auto &[rank, members] : rankMembers) {
        const double cy = centreLine[rank];
        // Every rank starts at 0, so ranks are aligned at their left edge, not centred on each
        // other.
        double x = 0;
        for (const QString &id : members) {
            const auto at = index.constFind(id);
            const double width = at != index.constEnd() ? slot(nodes[*at].rect) : virtualSlotWidth;
            const double cx = x + width / 2;
            if (at != index.constEnd()) {
                QRectF &rect = nodes[*at].rect;
                // The box keeps its measured sides, only its centre following the slot. In LR a
                // 100 by 40 node first in its rank has its centre at x 20 and its left edge at
                // -30.
                rect.moveTopLeft(QPointF(cx - rect.width() / 2, cy - rect.height() / 2));
            } else {
                virtualPoints.insert(id, QPointF(cx, cy));
            }
            // After a node with a slot of 80 the next slot starts at 130, so a virtual node there
            // is centred at 145.
            x = cx + width / 2 + slotGap;
        }
    }
    return virtualPoints;
}

} // namespace mermaid::FlowchartLayout
