#include "MermaidLayered/Order/Order.h"

#include "MermaidLayered/Order/AddSubgraphConstraints.h"
#include "MermaidLayered/Order/CrossCount.h"
#include "MermaidLayered/Order/InitOrder.h"
#include "MermaidLayered/Order/SortSubgraph.h"
#include "MermaidLayered/Util/GraphUtil.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <map>
#include <span>
#include <string_view>

namespace mermaid::layered::Order {

namespace {

// The weighted crossing count of CrossCount::count over a graph whose edges stay the same while
// only node orders change: the out-edges are indexed once instead of being looked up per count.
class IndexedCrossCount {
public:
    explicit IndexedCrossCount(const LayoutGraph &g)
    {
        const std::vector<std::string> names = g.nodes();
        m_index.reserve(names.size());
        for (std::size_t i = 0; i < names.size(); ++i)
            m_index.emplace(names[i], i);
        m_out.resize(names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            for (const Edge &e : g.outEdges(names[i]).value_or(std::vector<Edge>{})) {
                const auto label = g.edge(e);
                m_out[i].emplace_back(m_index.at(e.w), label ? label->weight : 1);
            }
        }
        m_southPos.assign(names.size(), -1);
    }

    int64_t count(const Layering &layering)
    {
        int64_t total = 0;
        for (std::size_t i = 1; i < layering.size(); ++i)
            total += twoLayers(layering[i - 1], layering[i]);
        return total;
    }

private:
    int64_t twoLayers(const std::vector<std::string> &north, const std::vector<std::string> &south)
    {
        if (south.empty())
            return 0;
        std::vector<std::size_t> southNodes;
        southNodes.reserve(south.size());
        for (std::size_t k = 0; k < south.size(); ++k) {
            if (auto it = m_index.find(south[k]); it != m_index.end()) {
                m_southPos[it->second] = static_cast<int64_t>(k);
                southNodes.push_back(it->second);
            }
        }
        m_entries.clear();
        for (const std::string &v : north) {
            const auto it = m_index.find(v);
            if (it == m_index.end())
                continue;
            const std::size_t first = m_entries.size();
            for (const auto &[w, weight] : m_out[it->second]) {
                if (m_southPos[w] >= 0)
                    m_entries.emplace_back(m_southPos[w], weight);
            }
            std::stable_sort(m_entries.begin() + static_cast<std::ptrdiff_t>(first), m_entries.end(),
                             [](const auto &a, const auto &b) { return a.first < b.first; });
        }
        for (const std::size_t w : southNodes)
            m_southPos[w] = -1;

        return CrossCount::accumulatedCrossings(m_entries, south.size(), m_tree);
    }

    std::unordered_map<std::string, std::size_t> m_index;
    std::vector<std::vector<std::pair<std::size_t, int64_t>>> m_out;
    std::vector<int64_t> m_southPos;
    std::vector<std::pair<int64_t, int64_t>> m_entries;
    std::vector<int64_t> m_tree;
};

// The ordering procedure of run() over node indices instead of names. It mirrors, step by step,
// buildLayerGraphs, sweepLayerGraphs (with SortSubgraph::sortLayerGraph and AddSubgraphConstraints)
// and the crossing count, keeping every listing in the order the named version walks, so that it
// produces the same orders. The layer graphs are reduced to what a sort reads: each rank's nodes
// with their parents, children in the order they entered the layer graph, and weighted edges from
// the fixed neighbouring rank.
class IndexedOrder {
public:
    // Whether the graph suits the indexed procedure: every node labelled and every border node a
    // node of the graph. Otherwise the named version runs.
    bool suits() const
    {
        for (const LayeredNodeLabel *label : m_labels) {
            if (!label)
                return false;
            for (const auto *borders : {&label->borderLeft, &label->borderRight}) {
                for (const auto &entry : *borders) {
                    if (!m_index.count(entry.second))
                        return false;
                }
            }
        }
        return true;
    }

    explicit IndexedOrder(LayoutGraph &g)
        : m_g(g)
    {
        const auto count = static_cast<std::size_t>(g.nodeCount());
        m_names.reserve(count);
        m_labels.reserve(count);
        g.forEachNode([this](const std::string &v, const std::shared_ptr<LayeredNodeLabel> &label) {
            m_names.push_back(v);
            m_labels.push_back(label.get());
        });
        const std::size_t n = m_names.size();
        m_index.reserve(n);
        for (std::size_t i = 0; i < n; ++i)
            m_index.emplace(m_names[i], static_cast<int>(i));
        m_parent.assign(n, -1);
        m_in.resize(n);
        m_out.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            if (g.isNested()) {
                if (const auto parent = g.parent(m_names[i]))
                    m_parent[i] = m_index.at(*parent);
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            g.forEachOutEdge(m_names[i], [&](const Edge &e, const std::shared_ptr<LayeredEdgeLabel> &label) {
                m_out[i].emplace_back(m_index.at(e.w), label ? label->weight : 1);
            });
            g.forEachInEdge(m_names[i], [&](const Edge &e, const std::shared_ptr<LayeredEdgeLabel> &label) {
                m_in[i].emplace_back(m_index.at(e.v), label ? label->weight : 1);
            });
        }
        m_root = static_cast<int>(n);
        m_local.assign(n + 1, -1);
        m_southPos.assign(n, -1);
        m_byName.assign(n + 1, -1);
    }

    void run()
    {
        int64_t maxRank = std::numeric_limits<int64_t>::min();
        for (const LayeredNodeLabel *label : m_labels)
            maxRank = std::max(maxRank, label->rank);
        std::vector<int64_t> downRanks;
        std::vector<int64_t> upRanks;
        if (maxRank > 0) {
            for (int64_t r = 1; r <= maxRank; ++r)
                downRanks.push_back(r);
            for (int64_t r = maxRank - 1; r >= 0; --r)
                upRanks.push_back(r);
        }
        std::map<int64_t, std::vector<int>> nodesByRank;
        for (std::size_t i = 0; i < m_names.size(); ++i) {
            const LayeredNodeLabel *label = m_labels[i];
            nodesByRank[label->rank].push_back(static_cast<int>(i));
            if (label->minRank && label->maxRank) {
                for (int64_t r = *label->minRank; r <= *label->maxRank; ++r) {
                    if (r != label->rank)
                        nodesByRank[r].push_back(static_cast<int>(i));
                }
            }
        }
        auto buildAll = [&](const std::vector<int64_t> &ranks, bool useInEdges) {
            std::vector<Layer> layers;
            layers.reserve(ranks.size());
            for (const int64_t rank : ranks) {
                const auto it = nodesByRank.find(rank);
                layers.push_back(build(rank, useInEdges, it != nodesByRank.end() ? it->second : std::vector<int>{}));
            }
            return layers;
        };
        std::vector<Layer> downLayers = buildAll(downRanks, true);
        std::vector<Layer> upLayers = buildAll(upRanks, false);

        initialOrder();

        int64_t bestCount = std::numeric_limits<int64_t>::max();
        std::vector<std::vector<int>> best = layerMatrix();
        for (int64_t i = 0, lastBest = 0; lastBest < 4; ++i, ++lastBest) {
            sweep(i % 2 != 0 ? downLayers : upLayers, (i & 2) != 0);
            std::vector<std::vector<int>> layering = layerMatrix();
            const int64_t count = crossings(layering);
            if (count < bestCount) {
                lastBest = -1;
                best = std::move(layering);
                bestCount = count;
            }
        }
        for (const auto &layer : best) {
            for (std::size_t k = 0; k < layer.size(); ++k)
                m_labels[static_cast<std::size_t>(layer[k])]->order = static_cast<int64_t>(k);
        }
    }

private:
    // InitOrder::run and assignOrder by node index: the leaves by rank (ties in node order), each
    // starting a depth-first walk over distinct successors that places every node it meets at the
    // end of its rank.
    void initialOrder()
    {
        const std::size_t n = m_names.size();
        std::vector<bool> hasChildren(n, false);
        for (std::size_t i = 0; i < n; ++i) {
            if (m_parent[i] >= 0)
                hasChildren[static_cast<std::size_t>(m_parent[i])] = true;
        }
        std::vector<int> simpleNodes;
        bool anyRank = false;
        int64_t maxRank = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (hasChildren[i])
                continue;
            simpleNodes.push_back(static_cast<int>(i));
            maxRank = anyRank ? std::max(maxRank, m_labels[i]->rank) : m_labels[i]->rank;
            anyRank = true;
        }
        if (!anyRank || maxRank < 0)
            return;
        std::vector<std::vector<int>> layers(static_cast<std::size_t>(maxRank) + 1);
        std::stable_sort(simpleNodes.begin(), simpleNodes.end(),
                         [this](int a, int b) { return orderRank(a) < orderRank(b); });

        std::vector<bool> visited(n, false);
        // Each frame's distinct successors sit at the end of successorData while it is on the stack.
        struct Frame {
            std::size_t begin;
            std::size_t next;
            std::size_t end;
        };
        std::vector<int> successorData;
        std::vector<Frame> stack;
        std::vector<int> seen(n, -1);
        auto enter = [&](int v) {
            if (visited[static_cast<std::size_t>(v)])
                return;
            visited[static_cast<std::size_t>(v)] = true;
            const int64_t rank = m_labels[static_cast<std::size_t>(v)]->rank;
            if (rank >= 0 && rank < static_cast<int64_t>(layers.size()))
                layers[static_cast<std::size_t>(rank)].push_back(v);
            const std::size_t start = successorData.size();
            for (const auto &[w, weight] : m_out[static_cast<std::size_t>(v)]) {
                (void)weight;
                if (seen[static_cast<std::size_t>(w)] != v) {
                    seen[static_cast<std::size_t>(w)] = v;
                    successorData.push_back(w);
                }
            }
            stack.push_back(Frame{start, start, successorData.size()});
        };
        for (const int start : simpleNodes) {
            enter(start);
            while (!stack.empty()) {
                Frame &top = stack.back();
                if (top.next == top.end) {
                    successorData.resize(top.begin);
                    stack.pop_back();
                    continue;
                }
                const int next = successorData[top.next++];
                enter(next);
            }
        }
        for (const auto &layer : layers) {
            for (std::size_t k = 0; k < layer.size(); ++k)
                m_labels[static_cast<std::size_t>(layer[k])]->order = static_cast<int64_t>(k);
        }
    }
    int64_t orderRank(int v) const { return m_labels[static_cast<std::size_t>(v)]->rank; }

    struct Layer {
        // Per node of the layer graph (by local index): its node, and for the rank's own nodes the
        // parent, the in-edges in order and the border pair.
        std::vector<int> ids;
        std::vector<int> parent;
        std::vector<bool> member;
        std::vector<std::optional<std::pair<int, int>>> borders;
        int rootLocal = -1;
        // In-edges (tail, summed weight) and children, packed: a node's entries are the range
        // [start, end) of the shared array.
        std::vector<std::pair<int, int64_t>> inData;
        std::vector<std::pair<std::size_t, std::size_t>> inRange;
        std::vector<int> childData;
        std::vector<std::size_t> childStart;

        std::span<const std::pair<int, int64_t>> inOf(int local) const
        {
            const auto &[start, end] = inRange[static_cast<std::size_t>(local)];
            return {inData.data() + start, end - start};
        }
        std::span<const int> childrenOf(int local) const
        {
            const std::size_t start = childStart[static_cast<std::size_t>(local)];
            return {childData.data() + start, childStart[static_cast<std::size_t>(local) + 1] - start};
        }
    };
    struct Entry {
        int v;
        std::optional<double> barycenter;
        int64_t weight = 0;
        int64_t i = 0;
    };
    struct Mapped {
        int64_t indegree = 0;
        std::vector<Mapped *> in;
        std::vector<Mapped *> out;
        std::vector<int> vs;
        int64_t i = 0;
        std::optional<double> barycenter;
        int64_t weight = 0;
        bool merged = false;
        bool processed = false;
    };
    struct Resolved {
        std::vector<int> vs;
        int64_t i = 0;
        std::optional<double> barycenter;
        int64_t weight = 0;
    };
    struct SortResult {
        std::vector<int> vs;
        std::optional<double> barycenter;
        int64_t weight = 0;
    };
    struct Frame {
        int v = -1;
        std::optional<std::pair<int, int>> borders;
        std::vector<Entry> entries;
        std::size_t next = 0;
        std::unordered_map<int, std::vector<int>> subgraphOrders;
    };

    int localOf(Layer &layer, std::vector<uint64_t> &seq, int id)
    {
        int &local = m_local[static_cast<std::size_t>(id)];
        if (local < 0) {
            local = static_cast<int>(layer.ids.size());
            layer.ids.push_back(id);
            layer.parent.push_back(-1);
            layer.member.push_back(false);
            layer.inRange.emplace_back(0, 0);
            layer.borders.emplace_back();
            seq.push_back(seq.size());
        }
        return local;
    }

    Layer build(int64_t rank, bool useInEdges, const std::vector<int> &candidates)
    {
        Layer layer;
        std::vector<uint64_t> seq;
        std::vector<std::pair<int, std::pair<int, int>>> borderIds;
        for (const int v : candidates) {
            const LayeredNodeLabel *node = m_labels[static_cast<std::size_t>(v)];
            const bool hasSpan = node->minRank && node->maxRank;
            if (hasSpan ? !(*node->minRank <= rank && rank <= *node->maxRank) : node->rank != rank)
                continue;
            const int local = localOf(layer, seq, v);
            if (layer.rootLocal < 0)
                layer.rootLocal = localOf(layer, seq, m_root);
            const int parentId = m_parent[static_cast<std::size_t>(v)] >= 0 ? m_parent[static_cast<std::size_t>(v)] : m_root;
            layer.parent[static_cast<std::size_t>(local)] = localOf(layer, seq, parentId);
            layer.member[static_cast<std::size_t>(local)] = true;
            const auto &edges = useInEdges ? m_in[static_cast<std::size_t>(v)] : m_out[static_cast<std::size_t>(v)];
            const std::size_t inStart = layer.inData.size();
            for (const auto &[u, weight] : edges) {
                const int uLocal = localOf(layer, seq, u);
                const auto begin = layer.inData.begin() + static_cast<std::ptrdiff_t>(inStart);
                auto it = std::find_if(begin, layer.inData.end(), [uLocal](const auto &e) { return e.first == uLocal; });
                if (it != layer.inData.end())
                    it->second += weight;
                else
                    layer.inData.emplace_back(uLocal, weight);
            }
            layer.inRange[static_cast<std::size_t>(local)] = {inStart, layer.inData.size()};
            if (node->minRank) {
                const auto left = node->borderLeft.find(rank);
                const auto right = node->borderRight.find(rank);
                if (left != node->borderLeft.end() && right != node->borderRight.end())
                    borderIds.emplace_back(local, std::pair(m_index.at(left->second), m_index.at(right->second)));
            }
        }
        if (layer.rootLocal < 0)
            layer.rootLocal = localOf(layer, seq, m_root);
        // A border node outside the rank still takes its place in the sort; it enters last, with
        // neither parent nor edges, which changes no other node's position among its siblings.
        for (const auto &[local, ids] : borderIds) {
            const int left = localOf(layer, seq, ids.first);
            const int right = localOf(layer, seq, ids.second);
            layer.borders[static_cast<std::size_t>(local)] = std::pair(left, right);
        }
        // Children in the order they entered the layer graph (local indices follow that order).
        layer.childStart.assign(layer.ids.size() + 1, 0);
        for (std::size_t k = 0; k < layer.ids.size(); ++k) {
            if (layer.member[k])
                ++layer.childStart[static_cast<std::size_t>(layer.parent[k]) + 1];
        }
        for (std::size_t k = 1; k < layer.childStart.size(); ++k)
            layer.childStart[k] += layer.childStart[k - 1];
        layer.childData.resize(layer.childStart.back());
        std::vector<std::size_t> cursor(layer.childStart.begin(), layer.childStart.end() - 1);
        for (std::size_t k = 0; k < layer.ids.size(); ++k) {
            if (layer.member[k])
                layer.childData[cursor[static_cast<std::size_t>(layer.parent[k])]++] = static_cast<int>(k);
        }
        for (const int id : layer.ids)
            m_local[static_cast<std::size_t>(id)] = -1;
        return layer;
    }

    int64_t orderOf(int id) const { return m_labels[static_cast<std::size_t>(id)]->order; }

    void sweep(std::vector<Layer> &layers, bool biasRight)
    {
        m_constraints.clear();
        for (Layer &layer : layers) {
            const std::vector<int> vs = sortLayer(layer, biasRight);
            for (std::size_t k = 0; k < vs.size(); ++k)
                m_labels[static_cast<std::size_t>(layer.ids[static_cast<std::size_t>(vs[k])])]->order =
                    static_cast<int64_t>(k);
            addConstraints(layer, vs);
        }
    }

    // AddSubgraphConstraints::run on local indices; constraints are kept by node id.
    void addConstraints(const Layer &layer, const std::vector<int> &vs)
    {
        auto parentOf = [&layer](int local) {
            return layer.member[static_cast<std::size_t>(local)] ? layer.parent[static_cast<std::size_t>(local)] : -1;
        };
        std::unordered_map<int, int> prev;
        int rootPrev = -1;
        for (const int v : vs) {
            int child = parentOf(v);
            while (child >= 0) {
                const int parent = parentOf(child);
                int prevChild = -1;
                if (parent >= 0) {
                    if (auto it = prev.find(parent); it != prev.end())
                        prevChild = it->second;
                    prev[parent] = child;
                } else {
                    prevChild = rootPrev;
                    rootPrev = child;
                }
                if (prevChild >= 0 && prevChild != child) {
                    const int from = layer.ids[static_cast<std::size_t>(prevChild)];
                    const int to = layer.ids[static_cast<std::size_t>(child)];
                    auto &heads = m_constraints[from];
                    if (std::find(heads.begin(), heads.end(), to) == heads.end())
                        heads.push_back(to);
                    break;
                }
                child = parent;
            }
        }
    }

    Frame startFrame(const Layer &layer, int v)
    {
        Frame frame;
        frame.v = v;
        frame.borders = layer.borders[static_cast<std::size_t>(v)];
        const auto children = layer.childrenOf(v);
        frame.entries.reserve(children.size());
        int64_t k = 0;
        for (const int child : children) {
            if (frame.borders && (child == frame.borders->first || child == frame.borders->second))
                continue;
            double sum = 0;
            int64_t weight = 0;
            for (const auto &[u, w] : layer.inOf(child)) {
                weight += w;
                sum += static_cast<double>(w * orderOf(layer.ids[static_cast<std::size_t>(u)]));
            }
            if (weight >= 1)
                frame.entries.push_back(Entry{child, sum / static_cast<double>(weight), weight, k});
            else
                frame.entries.push_back(Entry{child, std::nullopt, 0, k});
            ++k;
        }
        return frame;
    }

    static void mergeBarycenter(Entry &target, const SortResult &other)
    {
        if (!other.barycenter)
            return;
        if (!target.barycenter) {
            target.barycenter = other.barycenter;
            target.weight = other.weight;
            return;
        }
        const int64_t weight = target.weight + other.weight;
        target.barycenter = (*other.barycenter * static_cast<double>(other.weight)
                             + static_cast<double>(target.weight) * *target.barycenter)
                            / static_cast<double>(weight);
        target.weight = weight;
    }

    std::vector<int> sortLayer(const Layer &layer, bool biasRight)
    {
        std::vector<Frame> stack;
        stack.push_back(startFrame(layer, layer.rootLocal));
        auto isLeaf = [&layer](int local) { return layer.childrenOf(local).empty(); };
        while (true) {
            Frame &top = stack.back();
            while (top.next < top.entries.size() && isLeaf(top.entries[top.next].v))
                ++top.next;
            if (top.next < top.entries.size()) {
                const int child = top.entries[top.next].v;
                stack.push_back(startFrame(layer, child));
                continue;
            }
            SortResult result = finishFrame(layer, top, biasRight);
            stack.pop_back();
            if (stack.empty())
                return std::move(result.vs);
            Frame &parent = stack.back();
            Entry &entry = parent.entries[parent.next];
            if (result.barycenter)
                mergeBarycenter(entry, result);
            parent.subgraphOrders[entry.v] = std::move(result.vs);
            ++parent.next;
        }
    }

    SortResult finishFrame(const Layer &layer, Frame &frame, bool biasRight)
    {
        const std::vector<Resolved> resolved = resolveConflicts(layer, frame.entries);
        const std::vector<int> names = sortEntries(resolved, biasRight);

        SortResult result;
        const int leftLocal = frame.borders ? frame.borders->first : -1;
        const int rightLocal = frame.borders ? frame.borders->second : -1;
        if (frame.borders)
            result.vs.push_back(leftLocal);
        for (const int name : names) {
            if (auto it = frame.subgraphOrders.find(name); it != frame.subgraphOrders.end())
                result.vs.insert(result.vs.end(), it->second.begin(), it->second.end());
            else
                result.vs.push_back(name);
        }
        if (frame.borders) {
            result.vs.push_back(rightLocal);
            const auto leftIn = layer.inOf(leftLocal);
            const auto rightIn = layer.inOf(rightLocal);
            if (!leftIn.empty() && !rightIn.empty()) {
                const int64_t leftOrder = orderOf(layer.ids[static_cast<std::size_t>(leftIn.front().first)]);
                const int64_t rightOrder = orderOf(layer.ids[static_cast<std::size_t>(rightIn.front().first)]);
                result.barycenter = static_cast<double>(leftOrder + rightOrder) * 0.5;
                result.weight = 2;
                return result;
            }
        }
        double sum = 0;
        int64_t weight = 0;
        for (const Resolved &entry : resolved) {
            if (!entry.barycenter)
                continue;
            sum += static_cast<double>(entry.weight) * *entry.barycenter;
            weight += entry.weight;
        }
        if (weight > 0) {
            result.barycenter = sum / static_cast<double>(weight);
            result.weight = weight;
        }
        return result;
    }

    static void mergeEntries(Mapped &target, Mapped &source)
    {
        double sum = 0;
        int64_t weight = 0;
        if (target.weight > 0 && target.barycenter) {
            sum += *target.barycenter * static_cast<double>(target.weight);
            weight += target.weight;
        }
        if (source.weight > 0 && source.barycenter) {
            sum += *source.barycenter * static_cast<double>(source.weight);
            weight += source.weight;
        }
        std::vector<int> vs = source.vs;
        vs.insert(vs.end(), target.vs.begin(), target.vs.end());
        target.vs = std::move(vs);
        if (weight > 0)
            target.barycenter = sum / static_cast<double>(weight);
        else
            target.barycenter.reset();
        target.weight = weight;
        target.i = std::min(target.i, source.i);
        source.merged = true;
    }

    std::vector<Resolved> resolveConflicts(const Layer &layer, const std::vector<Entry> &entries)
    {
        std::vector<Mapped> mapped(entries.size());
        // Entries are filed by node id; a later entry of the same node replaces an earlier one.
        std::vector<int> filedIds;
        for (std::size_t k = 0; k < entries.size(); ++k) {
            Mapped &entry = mapped[k];
            entry.vs = {entries[k].v};
            entry.i = static_cast<int64_t>(k);
            entry.barycenter = entries[k].barycenter;
            entry.weight = entries[k].weight;
            const int id = layer.ids[static_cast<std::size_t>(entries[k].v)];
            m_byName[static_cast<std::size_t>(id)] = static_cast<int>(k);
            filedIds.push_back(id);
        }
        auto filed = [&](std::size_t k) {
            return m_byName[static_cast<std::size_t>(layer.ids[static_cast<std::size_t>(entries[k].v)])]
                   == static_cast<int>(k);
        };
        if (!m_constraints.empty()) {
            for (std::size_t k = 0; k < mapped.size(); ++k) {
                if (!filed(k))
                    continue;
                const auto it = m_constraints.find(layer.ids[static_cast<std::size_t>(entries[k].v)]);
                if (it == m_constraints.end())
                    continue;
                for (const int head : it->second) {
                    const int h = m_byName[static_cast<std::size_t>(head)];
                    if (h < 0)
                        continue;
                    mapped[static_cast<std::size_t>(h)].indegree += 1;
                    mapped[k].out.push_back(&mapped[static_cast<std::size_t>(h)]);
                }
            }
        }
        std::vector<Mapped *> sources;
        for (std::size_t k = 0; k < mapped.size(); ++k) {
            if (filed(k) && mapped[k].indegree == 0)
                sources.push_back(&mapped[k]);
        }
        std::vector<Mapped *> processed;
        while (!sources.empty()) {
            Mapped *entry = sources.back();
            sources.pop_back();
            processed.push_back(entry);
            entry->processed = true;
            for (auto it = entry->in.rbegin(); it != entry->in.rend(); ++it) {
                Mapped *u = *it;
                if (u->merged)
                    continue;
                if (!u->barycenter || !entry->barycenter || *u->barycenter >= *entry->barycenter)
                    mergeEntries(*entry, *u);
            }
            for (Mapped *w : entry->out) {
                w->in.push_back(entry);
                w->indegree -= 1;
                if (w->indegree == 0)
                    sources.push_back(w);
            }
        }
        std::vector<Resolved> result;
        for (Mapped *entry : processed) {
            if (!entry->merged)
                result.push_back(Resolved{std::move(entry->vs), entry->i, entry->barycenter, entry->weight});
        }
        for (std::size_t k = 0; k < mapped.size(); ++k) {
            Mapped &entry = mapped[k];
            if (filed(k) && !entry.processed && !entry.merged)
                result.push_back(Resolved{std::move(entry.vs), entry.i, entry.barycenter, entry.weight});
        }
        for (const int id : filedIds)
            m_byName[static_cast<std::size_t>(id)] = -1;
        return result;
    }

    static std::vector<int> sortEntries(const std::vector<Resolved> &entries, bool biasRight)
    {
        std::vector<const Resolved *> sortable;
        std::vector<const Resolved *> unsortable;
        for (const Resolved &entry : entries)
            (entry.barycenter ? sortable : unsortable).push_back(&entry);
        std::stable_sort(unsortable.begin(), unsortable.end(),
                         [](const Resolved *a, const Resolved *b) { return a->i > b->i; });
        std::stable_sort(sortable.begin(), sortable.end(), [biasRight](const Resolved *a, const Resolved *b) {
            if (*a->barycenter < *b->barycenter)
                return true;
            if (*a->barycenter > *b->barycenter)
                return false;
            return biasRight ? a->i > b->i : a->i < b->i;
        });
        std::vector<int> result;
        int64_t index = 0;
        auto consumeUnsortable = [&]() {
            while (!unsortable.empty() && unsortable.back()->i <= index) {
                const auto &vs = unsortable.back()->vs;
                result.insert(result.end(), vs.begin(), vs.end());
                unsortable.pop_back();
                ++index;
            }
        };
        consumeUnsortable();
        for (const Resolved *entry : sortable) {
            index += static_cast<int64_t>(entry->vs.size());
            result.insert(result.end(), entry->vs.begin(), entry->vs.end());
            consumeUnsortable();
        }
        while (!unsortable.empty()) {
            const auto &vs = unsortable.back()->vs;
            result.insert(result.end(), vs.begin(), vs.end());
            unsortable.pop_back();
        }
        return result;
    }

    // GraphUtil::buildLayerMatrix by node index.
    std::vector<std::vector<int>> layerMatrix() const
    {
        int64_t top = 0;
        for (const LayeredNodeLabel *label : m_labels)
            top = std::max(top, label->rank);
        std::vector<std::vector<std::pair<int64_t, int>>> layers(static_cast<std::size_t>(top) + 1);
        for (std::size_t i = 0; i < m_labels.size(); ++i) {
            if (m_labels[i]->rank < 0)
                continue;
            layers[static_cast<std::size_t>(m_labels[i]->rank)].emplace_back(m_labels[i]->order, static_cast<int>(i));
        }
        std::vector<std::vector<int>> result;
        result.reserve(layers.size());
        for (auto &layer : layers) {
            std::stable_sort(layer.begin(), layer.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
            std::vector<int> ordered;
            ordered.reserve(layer.size());
            for (const auto &entry : layer)
                ordered.push_back(entry.second);
            result.push_back(std::move(ordered));
        }
        return result;
    }

    // CrossCount::count by node index.
    int64_t crossings(const std::vector<std::vector<int>> &layering)
    {
        int64_t total = 0;
        for (std::size_t i = 1; i < layering.size(); ++i)
            total += twoLayers(layering[i - 1], layering[i]);
        return total;
    }

    int64_t twoLayers(const std::vector<int> &north, const std::vector<int> &south)
    {
        if (south.empty())
            return 0;
        for (std::size_t k = 0; k < south.size(); ++k)
            m_southPos[static_cast<std::size_t>(south[k])] = static_cast<int64_t>(k);
        m_entries.clear();
        for (const int v : north) {
            const std::size_t first = m_entries.size();
            for (const auto &[w, weight] : m_out[static_cast<std::size_t>(v)]) {
                if (m_southPos[static_cast<std::size_t>(w)] >= 0)
                    m_entries.emplace_back(m_southPos[static_cast<std::size_t>(w)], weight);
            }
            std::stable_sort(m_entries.begin() + static_cast<std::ptrdiff_t>(first), m_entries.end(),
                             [](const auto &a, const auto &b) { return a.first < b.first; });
        }
        for (const int w : south)
            m_southPos[static_cast<std::size_t>(w)] = -1;

        return CrossCount::accumulatedCrossings(m_entries, south.size(), m_tree);
    }

    LayoutGraph &m_g;
    std::vector<std::string> m_names;
    std::unordered_map<std::string_view, int> m_index;
    std::vector<LayeredNodeLabel *> m_labels;
    std::vector<int> m_parent;
    std::vector<std::vector<std::pair<int, int64_t>>> m_in;
    std::vector<std::vector<std::pair<int, int64_t>>> m_out;
    int m_root = 0;
    // Scratch, kept at -1 between uses.
    std::vector<int> m_local;
    std::vector<int64_t> m_southPos;
    std::vector<int> m_byName;
    // The sweep's sibling constraints: heads per tail node, in the order first recorded.
    std::unordered_map<int, std::vector<int>> m_constraints;
    std::vector<std::pair<int64_t, int64_t>> m_entries;
    std::vector<int64_t> m_tree;
};

} // namespace

void run(LayoutGraph &g, bool disableOptimization, const CustomOrder &customOrder)
{
    if (customOrder) {
        customOrder(g, InitOrder::run(g));
        return;
    }

    if (!disableOptimization) {
        IndexedOrder indexed(g);
        if (indexed.suits()) {
            indexed.run();
            return;
        }
    }

    const int64_t maxRank = GraphUtil::maxRank(g);
    std::vector<int64_t> downRanks;
    std::vector<int64_t> upRanks;
    if (maxRank > 0) {
        for (int64_t r = 1; r <= maxRank; ++r)
            downRanks.push_back(r);
        for (int64_t r = maxRank - 1; r >= 0; --r)
            upRanks.push_back(r);
    }
    auto downLayerGraphs = buildLayerGraphs(g, downRanks, BuildLayerGraph::inEdgesRelationship);
    auto upLayerGraphs = buildLayerGraphs(g, upRanks, BuildLayerGraph::outEdgesRelationship);

    Layering layering = InitOrder::run(g);
    assignOrder(g, layering);
    if (disableOptimization)
        return;

    IndexedCrossCount crossings(g);
    int64_t bestCount = std::numeric_limits<int64_t>::max();
    Layering best = layering;
    for (int64_t i = 0, lastBest = 0; lastBest < 4; ++i, ++lastBest) {
        sweepLayerGraphs(g, i % 2 != 0 ? downLayerGraphs : upLayerGraphs, (i & 2) != 0);
        layering = GraphUtil::buildLayerMatrix(g);
        const int64_t count = crossings.count(layering);
        if (count < bestCount) {
            lastBest = -1;
            best = std::move(layering);
            bestCount = count;
        }
    }
    assignOrder(g, best);
}

std::vector<BuildLayerGraph::Result> buildLayerGraphs(const LayoutGraph &g, const std::vector<int64_t> &ranks,
                                                      const std::string &relationship)
{
    std::map<int64_t, std::vector<std::string>> nodesByRank;
    for (const std::string &v : g.nodes()) {
        const auto label = g.node(v);
        if (!label)
            continue;
        nodesByRank[label->rank].push_back(v);
        if (label->minRank && label->maxRank) {
            for (int64_t r = *label->minRank; r <= *label->maxRank; ++r) {
                if (r != label->rank)
                    nodesByRank[r].push_back(v);
            }
        }
    }
    std::vector<BuildLayerGraph::Result> result;
    result.reserve(ranks.size());
    for (const int64_t rank : ranks) {
        auto it = nodesByRank.find(rank);
        result.push_back(BuildLayerGraph::build(g, rank, relationship,
                                                it != nodesByRank.end() ? it->second : std::vector<std::string>{}));
    }
    return result;
}

void assignOrder(LayoutGraph &g, const Layering &layering)
{
    for (const auto &layer : layering) {
        for (std::size_t i = 0; i < layer.size(); ++i) {
            if (auto label = g.node(layer[i]))
                label->order = static_cast<int64_t>(i);
        }
    }
}

void sweepLayerGraphs(LayoutGraph &g, std::vector<BuildLayerGraph::Result> &layerGraphs, bool biasRight)
{
    ConstraintGraph cg(GraphOptions{true, false, false});
    for (BuildLayerGraph::Result &layer : layerGraphs) {
        BuildLayerGraph::LayerGraph &lg = layer.graph;
        for (const std::string &v : lg.nodes()) {
            const auto node = g.node(v);
            const auto layerNode = lg.node(v);
            if (node && layerNode)
                layerNode->order = node->order;
        }
        const SortSubgraph::Result sorted = SortSubgraph::sortLayerGraph(lg, layer.root, cg, biasRight);
        for (std::size_t i = 0; i < sorted.vs.size(); ++i) {
            const auto order = static_cast<int64_t>(i);
            if (auto layerNode = lg.node(sorted.vs[i]))
                layerNode->order = order;
            if (auto node = g.node(sorted.vs[i]))
                node->order = order;
        }
        AddSubgraphConstraints::run(lg, cg, sorted.vs);
    }
}

} // namespace mermaid::layered::Order
