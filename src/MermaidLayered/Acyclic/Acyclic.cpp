#include "MermaidLayered/Acyclic/Acyclic.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>

namespace mermaid::layered::Acyclic {

namespace {

std::mutex counterLock;
int64_t reverseIdCounter = 0;

std::string nextReverseName()
{
    std::lock_guard lock(counterLock);
    ++reverseIdCounter;
    return "rev" + std::to_string(reverseIdCounter);
}

class FASBucket;

// One node of the greedy algorithm's weight graph, linked into the bucket of its weight balance.
class FASNodeEntry {
public:
    explicit FASNodeEntry(std::string v)
        : v(std::move(v))
    {
    }

    std::string v;
    int64_t inDegree = 0;
    int64_t out = 0;
    // Both links point into entries owned by the weight graph or by a bucket (its sentinel).
    FASNodeEntry *listPrev = nullptr;
    FASNodeEntry *listNext = nullptr;
    FASBucket *owningBucket = nullptr;

    bool isLinked() const { return listPrev && listNext; }
    void unlink()
    {
        if (listPrev)
            listPrev->listNext = listNext;
        if (listNext)
            listNext->listPrev = listPrev;
        listPrev = nullptr;
        listNext = nullptr;
        owningBucket = nullptr;
    }
};

// A first-in, first-out list: circular and doubly linked through its sentinel. New entries go right
// after the sentinel; the oldest is the sentinel's listPrev.
class FASBucket {
public:
    FASBucket()
        : sentinel("_sentinel")
    {
        sentinel.listPrev = &sentinel;
        sentinel.listNext = &sentinel;
    }
    FASBucket(const FASBucket &) = delete;
    FASBucket &operator=(const FASBucket &) = delete;

    void enqueue(FASNodeEntry *entry)
    {
        if (entry->isLinked())
            entry->unlink();
        entry->listNext = sentinel.listNext;
        sentinel.listNext->listPrev = entry;
        sentinel.listNext = entry;
        entry->listPrev = &sentinel;
        entry->owningBucket = this;
    }
    FASNodeEntry *dequeue()
    {
        FASNodeEntry *oldest = sentinel.listPrev;
        if (!oldest || oldest == &sentinel)
            return nullptr;
        oldest->unlink();
        return oldest;
    }

    FASNodeEntry sentinel;
};

using WeightGraph = Graph<FASNodeEntry, int64_t>;
using NodePair = std::pair<std::string, std::string>;

// Weights below 1 count as 1 here: with them every bucket index stays inside the bucket array and
// every cycle is broken. The layout's callers only use weight 1.
int64_t fasWeight(const std::shared_ptr<LayeredEdgeLabel> &label)
{
    return label ? std::max<int64_t>(label->weight, 1) : 1;
}

class FASState {
public:
    explicit FASState(const LayoutGraph &g)
        : graph(GraphOptions{.directed = true, .multigraph = false, .compound = false})
    {
        const auto edges = g.edges();
        std::vector<std::string> order;
        std::unordered_set<std::string> listed;
        for (const auto &e : edges) {
            if (listed.insert(e.v).second)
                order.push_back(e.v);
            if (listed.insert(e.w).second)
                order.push_back(e.w);
        }
        for (const auto &v : g.nodes()) {
            if (listed.insert(v).second)
                order.push_back(v);
        }
        for (const auto &v : order)
            graph.setNode(v, std::make_shared<FASNodeEntry>(v));

        int64_t maxOut = 0;
        int64_t maxIn = 0;
        for (const auto &e : edges) {
            const int64_t weight = fasWeight(g.edge(e));
            const auto existing = graph.edge(e.v, e.w);
            graph.setEdge(e.v, e.w, std::make_shared<int64_t>((existing ? *existing : 0) + weight));
            const auto from = graph.node(e.v);
            const auto to = graph.node(e.w);
            from->out += weight;
            maxOut = std::max(maxOut, from->out);
            to->inDegree += weight;
            maxIn = std::max(maxIn, to->inDegree);
        }
        const auto count = static_cast<std::size_t>(maxOut + maxIn + 3);
        buckets.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            buckets.push_back(std::make_unique<FASBucket>());
        zeroIndex = maxIn + 1;
        for (const auto &v : order)
            place(graph.node(v).get());
    }

    void place(FASNodeEntry *entry)
    {
        if (entry->out == 0) {
            buckets.front()->enqueue(entry);
        } else if (entry->inDegree == 0) {
            buckets.back()->enqueue(entry);
        } else {
            const int64_t index = entry->out - entry->inDegree + zeroIndex;
            if (index >= 0 && index < static_cast<int64_t>(buckets.size()))
                buckets[static_cast<std::size_t>(index)]->enqueue(entry);
        }
    }

    void removeNode(FASNodeEntry *entry, bool collectPredecessors, std::vector<NodePair> &results)
    {
        const std::string v = entry->v;
        const auto in = graph.inEdges(v);
        for (const auto &e : *in) {
            const auto weight = graph.edge(e);
            const int64_t w = weight ? *weight : 1;
            if (collectPredecessors)
                results.emplace_back(e.v, v);
            FASNodeEntry *source = graph.node(e.v).get();
            source->out -= w;
            place(source);
        }
        const auto out = graph.outEdges(v);
        for (const auto &e : *out) {
            const auto weight = graph.edge(e);
            const int64_t w = weight ? *weight : 1;
            FASNodeEntry *target = graph.node(e.w).get();
            target->inDegree -= w;
            place(target);
        }
        // A self loop re-places the node itself; it must not stay queued once it is gone.
        if (entry->isLinked())
            entry->unlink();
        // The entry is owned by its label in the weight graph: keep it alive until unlinked above.
        graph.removeNode(v);
    }

    WeightGraph graph;
    std::vector<std::unique_ptr<FASBucket>> buckets;
    int64_t zeroIndex = 0;
};

std::vector<NodePair> doGreedyFAS(FASState &state)
{
    std::vector<NodePair> results;
    auto &buckets = state.buckets;
    while (state.graph.nodeCount() > 0) {
        while (FASNodeEntry *entry = buckets.front()->dequeue())
            state.removeNode(entry, false, results);
        while (FASNodeEntry *entry = buckets.back()->dequeue())
            state.removeNode(entry, false, results);
        if (state.graph.nodeCount() == 0)
            break;
        const int64_t before = state.graph.nodeCount();
        for (std::size_t i = buckets.size() - 2; i >= 1; --i) {
            if (FASNodeEntry *entry = buckets[i]->dequeue()) {
                state.removeNode(entry, true, results);
                break;
            }
        }
        // Every remaining entry sits in a bucket, so a pass always removes a node; should one ever
        // not, take the first remaining node rather than loop for ever.
        if (state.graph.nodeCount() == before) {
            const auto stuck = state.graph.node(state.graph.nodes().front());
            if (stuck->isLinked())
                stuck->unlink();
            state.removeNode(stuck.get(), true, results);
        }
    }
    return results;
}

} // namespace

std::vector<Edge> greedyFAS(const LayoutGraph &g)
{
    if (g.nodeCount() <= 1)
        return {};
    FASState state(g);
    const auto pairs = doGreedyFAS(state);
    std::vector<Edge> result;
    for (const auto &[u, v] : pairs) {
        const auto out = g.outEdges(u, v);
        if (out)
            result.insert(result.end(), out->begin(), out->end());
    }
    return result;
}

std::vector<Edge> dfsFAS(const LayoutGraph &g)
{
    std::vector<Edge> result;
    std::unordered_set<std::string> visited;
    std::unordered_set<std::string> onPath;
    struct Frame {
        std::string node;
        std::vector<Edge> out;
        std::size_t next = 0;
    };
    std::vector<Frame> stack;
    const auto enter = [&](const std::string &v) {
        visited.insert(v);
        onPath.insert(v);
        stack.push_back(Frame{v, g.outEdges(v).value_or(std::vector<Edge>{}), 0});
    };
    for (const auto &start : g.nodes()) {
        if (visited.count(start))
            continue;
        enter(start);
        while (!stack.empty()) {
            Frame &top = stack.back();
            if (top.next < top.out.size()) {
                const Edge e = top.out[top.next++];
                if (onPath.count(e.w))
                    result.push_back(e);
                else if (!visited.count(e.w))
                    enter(e.w);
                continue;
            }
            onPath.erase(top.node);
            stack.pop_back();
        }
    }
    return result;
}

void run(LayoutGraph &g, LayoutOptions::AcyclicAlgorithm algorithm)
{
    const auto fas = algorithm == LayoutOptions::AcyclicAlgorithm::greedy ? greedyFAS(g) : dfsFAS(g);
    for (const Edge &e : fas) {
        const auto label = g.edge(e);
        if (!label)
            continue;
        g.removeEdge(e);
        label->forwardName = e.name;
        label->reversed = true;
        std::string name = nextReverseName();
        // Only a multigraph keeps names in edge identities; on a simple graph every name would clash.
        while (g.isMultigraph() && g.hasEdge(e.w, e.v, name))
            name = nextReverseName();
        g.setEdge(e.w, e.v, label, name);
    }
}

void undo(LayoutGraph &g)
{
    for (const Edge &e : g.edges()) {
        const auto label = g.edge(e);
        if (!label || !label->reversed)
            continue;
        g.removeEdge(e);
        label->reversed = false;
        const std::optional<std::string> name = label->forwardName;
        label->forwardName.reset();
        g.setEdge(e.w, e.v, label, name);
    }
}

void resetReverseIdCounter()
{
    std::lock_guard lock(counterLock);
    reverseIdCounter = 0;
}

} // namespace mermaid::layered::Acyclic
