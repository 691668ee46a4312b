#include "MermaidLayered/Acyclic/Acyclic.h"

#include "MermaidLayered/Layout/LabelInternals.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace mermaid::layered::Acyclic {

namespace {

std::mutex counterLock;
int64_t reverseIdCounter = 0;

std::string nextReverseName()
{
    int64_t number = 0;
    {
        std::lock_guard lock(counterLock);
        number = ++reverseIdCounter;
    }
    return "rev" + std::to_string(number);
}

// Weights below 1 count as 1 here: with them every bucket index stays inside the bucket array and
// every cycle is broken. The layout's callers only use weight 1.
int64_t fasWeight(const std::shared_ptr<LayeredEdgeLabel> &label)
{
    return label ? std::max<int64_t>(label->weight, 1) : 1;
}

// The greedy algorithm's weight graph and buckets, by entry number. Entries are numbered in the
// weight graph's node order: the ends of the edges in edge order, then the nodes without edges.
// The weight graph has one edge per pair of ends, carrying the summed weight; each entry lists its
// in- and out-edges in the order the weight graph added them.
class FASState {
public:
    explicit FASState(const LayoutGraph &g)
        : m_entryOf(static_cast<std::size_t>(g.nodeIndexEnd()), -1)
    {
        const auto enter = [this](int v) {
            int &entry = m_entryOf[static_cast<std::size_t>(v)];
            if (entry < 0) {
                entry = static_cast<int>(m_nodes.size());
                m_nodes.push_back(v);
            }
        };
        g.forEachEdgeAt([&](int e) {
            enter(g.tailAt(e));
            enter(g.headAt(e));
        });
        g.forEachNodeAt(enter);
        const std::size_t n = m_nodes.size();
        m_entries.resize(n);
        m_in.resize(n);
        m_out.resize(n);
        m_remaining = static_cast<int64_t>(n);

        int64_t maxOut = 0;
        int64_t maxIn = 0;
        g.forEachEdgeAt([&](int e) {
            const int64_t weight = fasWeight(g.edgeLabelAt(e));
            const int from = m_entryOf[static_cast<std::size_t>(g.tailAt(e))];
            const int to = m_entryOf[static_cast<std::size_t>(g.headAt(e))];
            int existing = -1;
            for (const int id : m_out[static_cast<std::size_t>(from)]) {
                if (m_edges[static_cast<std::size_t>(id)].to == to)
                    existing = id;
            }
            if (existing < 0) {
                existing = static_cast<int>(m_edges.size());
                m_edges.push_back(WeightEdge{from, to, 0});
                m_out[static_cast<std::size_t>(from)].push_back(existing);
                m_in[static_cast<std::size_t>(to)].push_back(existing);
            }
            m_edges[static_cast<std::size_t>(existing)].weight += weight;
            Entry &source = m_entries[static_cast<std::size_t>(from)];
            source.out += weight;
            maxOut = std::max(maxOut, source.out);
            Entry &target = m_entries[static_cast<std::size_t>(to)];
            target.in += weight;
            maxIn = std::max(maxIn, target.in);
        });
        // Bucket b's sentinel is entry n + b.
        m_bucketCount = static_cast<int>(maxOut + maxIn + 3);
        m_entries.resize(n + static_cast<std::size_t>(m_bucketCount));
        for (int b = 0; b < m_bucketCount; ++b) {
            const int sentinel = sentinelOf(b);
            m_entries[static_cast<std::size_t>(sentinel)].prev = sentinel;
            m_entries[static_cast<std::size_t>(sentinel)].next = sentinel;
        }
        m_zeroIndex = maxIn + 1;
        for (std::size_t v = 0; v < n; ++v)
            place(static_cast<int>(v));
    }

    // The greedy loop: sinks, then sources, then the node of largest out-weight minus in-weight,
    // whose in-edges are the feedback arcs. Returns them as pairs of layout node indices.
    std::vector<std::pair<int, int>> run()
    {
        std::vector<std::pair<int, int>> results;
        while (m_remaining > 0) {
            for (int entry; (entry = dequeue(0)) >= 0;)
                removeNode(entry, false, results);
            for (int entry; (entry = dequeue(m_bucketCount - 1)) >= 0;)
                removeNode(entry, false, results);
            if (m_remaining == 0)
                break;
            const int64_t before = m_remaining;
            for (int b = m_bucketCount - 2; b >= 1; --b) {
                if (const int entry = dequeue(b); entry >= 0) {
                    removeNode(entry, true, results);
                    break;
                }
            }
            // Every remaining entry sits in a bucket, so a pass always removes a node; should one
            // ever not, take the first remaining node rather than loop for ever.
            if (m_remaining == before) {
                for (std::size_t v = 0; v < m_nodes.size(); ++v) {
                    if (!m_entries[v].removed) {
                        unlink(static_cast<int>(v));
                        removeNode(static_cast<int>(v), true, results);
                        break;
                    }
                }
            }
        }
        return results;
    }

private:
    struct Entry {
        int64_t in = 0;
        int64_t out = 0;
        // Links in the bucket's circular list; -1 while unlinked.
        int prev = -1;
        int next = -1;
        bool removed = false;
    };
    struct WeightEdge {
        int from;
        int to;
        int64_t weight;
    };

    int sentinelOf(int bucket) const { return static_cast<int>(m_nodes.size()) + bucket; }
    Entry &entry(int v) { return m_entries[static_cast<std::size_t>(v)]; }

    void unlink(int v)
    {
        Entry &e = entry(v);
        if (e.prev < 0)
            return;
        entry(e.prev).next = e.next;
        entry(e.next).prev = e.prev;
        e.prev = -1;
        e.next = -1;
    }
    // Newest right after the sentinel; the oldest is the sentinel's prev.
    void enqueue(int bucket, int v)
    {
        unlink(v);
        const int sentinel = sentinelOf(bucket);
        Entry &e = entry(v);
        e.next = entry(sentinel).next;
        e.prev = sentinel;
        entry(e.next).prev = v;
        entry(sentinel).next = v;
    }
    int dequeue(int bucket)
    {
        const int oldest = entry(sentinelOf(bucket)).prev;
        if (oldest == sentinelOf(bucket))
            return -1;
        unlink(oldest);
        return oldest;
    }
    void place(int v)
    {
        const Entry &e = entry(v);
        if (e.out == 0) {
            enqueue(0, v);
        } else if (e.in == 0) {
            enqueue(m_bucketCount - 1, v);
        } else {
            const int64_t index = e.out - e.in + m_zeroIndex;
            if (index >= 0 && index < m_bucketCount)
                enqueue(static_cast<int>(index), v);
        }
    }

    void removeNode(int v, bool collectPredecessors, std::vector<std::pair<int, int>> &results)
    {
        entry(v).removed = true;
        for (const int id : m_in[static_cast<std::size_t>(v)]) {
            const WeightEdge &edge = m_edges[static_cast<std::size_t>(id)];
            if (entry(edge.from).removed && edge.from != v)
                continue;
            if (collectPredecessors)
                results.emplace_back(m_nodes[static_cast<std::size_t>(edge.from)], m_nodes[static_cast<std::size_t>(v)]);
            entry(edge.from).out -= edge.weight;
            place(edge.from);
        }
        for (const int id : m_out[static_cast<std::size_t>(v)]) {
            const WeightEdge &edge = m_edges[static_cast<std::size_t>(id)];
            if (entry(edge.to).removed && edge.to != v)
                continue;
            entry(edge.to).in -= edge.weight;
            place(edge.to);
        }
        // A self loop re-places the node itself; it must not stay queued once it is gone.
        unlink(v);
        --m_remaining;
    }

    std::vector<int> m_entryOf;
    std::vector<int> m_nodes;
    std::vector<Entry> m_entries;
    std::vector<WeightEdge> m_edges;
    std::vector<std::vector<int>> m_in;
    std::vector<std::vector<int>> m_out;
    int m_bucketCount = 0;
    int64_t m_zeroIndex = 0;
    int64_t m_remaining = 0;
};

// The edges of a feedback arc set by index, in the order chosen.
std::vector<int> greedyFASAt(const LayoutGraph &g)
{
    std::vector<int> result;
    if (g.nodeCount() <= 1)
        return result;
    FASState state(g);
    for (const auto &ends : state.run()) {
        const int head = ends.second;
        g.forEachOutEdgeAt(ends.first, [&](int e) {
            if (g.headAt(e) == head)
                result.push_back(e);
        });
    }
    return result;
}

std::vector<int> dfsFASAt(const LayoutGraph &g)
{
    std::vector<int> result;
    const auto n = static_cast<std::size_t>(g.nodeIndexEnd());
    std::vector<bool> visited(n, false);
    std::vector<bool> onPath(n, false);
    // Each frame: a node and its next out-edge.
    std::vector<std::pair<int, int>> stack;
    const auto enter = [&](int v) {
        visited[static_cast<std::size_t>(v)] = true;
        onPath[static_cast<std::size_t>(v)] = true;
        stack.emplace_back(v, g.firstOutAt(v));
    };
    g.forEachNodeAt([&](int start) {
        if (visited[static_cast<std::size_t>(start)])
            return;
        enter(start);
        while (!stack.empty()) {
            auto &[v, e] = stack.back();
            if (e != LayoutGraph::none) {
                const int edge = e;
                e = g.nextOutAt(e);
                const int w = g.headAt(edge);
                if (onPath[static_cast<std::size_t>(w)])
                    result.push_back(edge);
                else if (!visited[static_cast<std::size_t>(w)])
                    enter(w);
                continue;
            }
            onPath[static_cast<std::size_t>(v)] = false;
            stack.pop_back();
        }
    });
    return result;
}

std::vector<Edge> edgesOf(const LayoutGraph &g, const std::vector<int> &indices)
{
    std::vector<Edge> result;
    result.reserve(indices.size());
    for (const int e : indices)
        result.push_back(g.edgeAt(e));
    return result;
}

} // namespace

std::vector<Edge> greedyFAS(const LayoutGraph &g)
{
    return edgesOf(g, greedyFASAt(g));
}

std::vector<Edge> dfsFAS(const LayoutGraph &g)
{
    return edgesOf(g, dfsFASAt(g));
}

void run(LayoutGraph &g, LayoutOptions::AcyclicAlgorithm algorithm)
{
    const auto fas = algorithm == LayoutOptions::AcyclicAlgorithm::greedy ? greedyFASAt(g) : dfsFASAt(g);
    for (const int e : fas) {
        const auto label = g.edgeLabelAt(e);
        if (!label)
            continue;
        const int v = g.tailAt(e);
        const int w = g.headAt(e);
        const std::optional<std::string> forwardName = g.edgeNameAt(e);
        g.removeEdgeAt(e);
        internal(*label).name().forwardName = forwardName;
        internal(*label).reversed = true;
        std::string name = nextReverseName();
        // Only a multigraph keeps names in edge identities; on a simple graph every name would clash.
        while (g.isMultigraph() && g.findEdgeAt(w, v, name) != LayoutGraph::none)
            name = nextReverseName();
        g.setEdgeAt(w, v, label, name);
    }
}

void undo(LayoutGraph &g)
{
    std::vector<int> reversed;
    g.forEachEdgeAt([&](int e) {
        const auto &label = g.edgeLabelAt(e);
        if (label && internal(*label).reversed)
            reversed.push_back(e);
    });
    for (const int e : reversed) {
        const auto label = g.edgeLabelAt(e);
        const int v = g.tailAt(e);
        const int w = g.headAt(e);
        g.removeEdgeAt(e);
        auto &fields = internal(*label);
        fields.reversed = false;
        std::optional<std::string> name;
        if (fields.names)
            name = std::exchange(fields.names->forwardName, std::nullopt);
        g.setEdgeAt(w, v, label, name);
    }
}

} // namespace mermaid::layered::Acyclic
