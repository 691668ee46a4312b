#include "MermaidLayered/Order/SortSubgraph.h"

#include "MermaidLayered/Layout/LabelInternals.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <utility>

namespace mermaid::layered::SortSubgraph {

namespace {

using BuildLayerGraph::LayerGraph;
constexpr int none = BuildLayerGraph::none;

// The sort of one compound node, kept on an explicit stack while its child subgraphs are sorted.
struct Frame {
    int v = none;
    bool bordered = false;
    std::vector<Barycenter::Entry> entries;
    std::size_t next = 0;
    // The sorted members of the entries that are subgraphs, by entry index.
    std::vector<std::vector<int>> subgraphOrders;
};

Frame startFrame(const LayerGraph &g, int v)
{
    Frame frame;
    frame.v = v;
    const int left = g.borderLeft(v);
    const int right = g.borderRight(v);
    frame.bordered = left != none && right != none;
    std::vector<int> movable;
    for (const int child : g.children(v)) {
        if (!frame.bordered || (child != left && child != right))
            movable.push_back(child);
    }
    frame.entries = calculateLayerBarycenters(g, movable);
    return frame;
}

Result finishFrame(const LayerGraph &g, Frame &frame, const ConstraintGraph &cg, bool biasRight,
                   std::vector<int> &entryOf)
{
    const std::vector<ResolvedEntry> resolved = resolveConflicts(frame.entries, cg, g);
    const std::vector<int> sorted = sortEntries(resolved, biasRight);

    Result result;
    if (!frame.subgraphOrders.empty()) {
        for (std::size_t k = 0; k < frame.entries.size(); ++k)
            entryOf[static_cast<std::size_t>(frame.entries[k].v)] = static_cast<int>(k);
    }
    const int left = g.borderLeft(frame.v);
    const int right = g.borderRight(frame.v);
    if (frame.bordered)
        result.vs.push_back(left);
    for (const int v : sorted) {
        const int k = frame.subgraphOrders.empty() ? none : entryOf[static_cast<std::size_t>(v)];
        if (k != none && !frame.subgraphOrders[static_cast<std::size_t>(k)].empty()) {
            const auto &members = frame.subgraphOrders[static_cast<std::size_t>(k)];
            result.vs.insert(result.vs.end(), members.begin(), members.end());
        } else {
            result.vs.push_back(v);
        }
    }
    if (!frame.subgraphOrders.empty()) {
        for (const Barycenter::Entry &entry : frame.entries)
            entryOf[static_cast<std::size_t>(entry.v)] = none;
    }
    if (frame.bordered) {
        result.vs.push_back(right);
        const auto leftIn = g.inEdges(left);
        const auto rightIn = g.inEdges(right);
        if (!leftIn.empty() && !rightIn.empty() && g.labelled(leftIn.front().from) && g.labelled(rightIn.front().from)) {
            result.barycenter = static_cast<double>(g.order(leftIn.front().from) + g.order(rightIn.front().from)) * 0.5;
            result.weight = 2;
            return result;
        }
    }

    double sum = 0;
    int64_t weight = 0;
    for (const ResolvedEntry &entry : resolved) {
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

// Names the local nodes of a layer graph made from layout graph g.
std::vector<std::string> namesOf(const LayoutGraph &g, const LayerGraph &lg, const std::vector<int> &vs)
{
    std::vector<std::string> names;
    names.reserve(vs.size());
    for (const int v : vs)
        names.push_back(lg.node(v) != none ? g.nameAt(lg.node(v)) : std::string());
    return names;
}

// The layout graph's nodes as a layer graph for the twin sort: every node below v (each parent's
// children entered together, in node order), the other ends of their in-edges, and the compound
// nodes' borders on the last rank their left borders cover. Unlabelled edges count with weight 0,
// which a barycenter skips; unlabelled nodes are marked so.
class TwinBuilder {
public:
    explicit TwinBuilder(const LayoutGraph &g)
        : m_g(g)
        , m_local(static_cast<std::size_t>(g.nodeIndexEnd()), none)
    {
    }

    int localOf(int v)
    {
        int &local = m_local[static_cast<std::size_t>(v)];
        if (local == none) {
            const auto &label = m_g.labelAt(v);
            local = m_lg.addNode(v, label ? label->order : 0);
            m_lg.setLabelled(local, label != nullptr);
        }
        return local;
    }

    // Adds the nodes below v (v first), each with its parent, then their in-edges and borders.
    void addSubtree(int v)
    {
        std::vector<int> members{v};
        localOf(v);
        for (std::size_t k = 0; k < members.size(); ++k) {
            m_g.forEachChildAt(members[k], [&](int child) {
                m_lg.setParent(localOf(child), localOf(members[k]));
                members.push_back(child);
            });
        }
        for (const int member : members)
            addInEdges(member);
        for (const int member : members)
            addBorders(member);
    }

    void addInEdges(int v)
    {
        const int local = localOf(v);
        m_g.forEachInEdgeAt(v, [&](int e) {
            const auto &label = m_g.edgeLabelAt(e);
            m_lg.addEdge(localOf(m_g.tailAt(e)), local, label ? label->weight : 0);
        });
    }

    void addBorders(int v)
    {
        const auto &label = m_g.labelAt(v);
        if (!label)
            return;
        const auto &extras = internal(*label).extra();
        if (extras.borderLeft.empty())
            return;
        const auto &[rank, leftName] = *extras.borderLeft.rbegin();
        const auto rightName = extras.borderRight.find(rank);
        if (rightName == extras.borderRight.end())
            return;
        const int left = m_g.indexOf(leftName);
        const int right = m_g.indexOf(rightName->second);
        m_lg.setBorders(localOf(v), left != none ? localOf(left) : m_lg.addNode(none, 0),
                        right != none ? localOf(right) : m_lg.addNode(none, 0));
    }

    LayerGraph finish()
    {
        m_lg.finish();
        return std::move(m_lg);
    }

private:
    const LayoutGraph &m_g;
    std::vector<int> m_local;
    LayerGraph m_lg;
};

} // namespace

Result sortLayerGraph(const LayerGraph &g, int v, const ConstraintGraph &cg, bool biasRight)
{
    // Child subgraphs are sorted first, on an explicit stack rather than by recursion, so that
    // deeply nested subgraphs cannot exhaust the thread's stack.
    std::vector<int> entryOf(static_cast<std::size_t>(g.size()), none);
    std::vector<Frame> stack;
    stack.push_back(startFrame(g, v));
    while (true) {
        Frame &top = stack.back();
        while (top.next < top.entries.size() && g.children(top.entries[top.next].v).empty())
            ++top.next;
        if (top.next < top.entries.size()) {
            const int child = top.entries[top.next].v;
            stack.push_back(startFrame(g, child));
            continue;
        }
        Result result = finishFrame(g, top, cg, biasRight, entryOf);
        stack.pop_back();
        if (stack.empty())
            return result;
        Frame &parent = stack.back();
        Barycenter::Entry &entry = parent.entries[parent.next];
        if (result.barycenter)
            Barycenter::merge(entry, Barycenter::Entry{entry.v, result.barycenter, result.weight, entry.i});
        parent.subgraphOrders.resize(parent.entries.size());
        parent.subgraphOrders[parent.next] = std::move(result.vs);
        ++parent.next;
    }
}

NamedResult sort(const LayoutGraph &g, const std::string &v, bool biasRight)
{
    NamedResult named;
    const int root = g.indexOf(v);
    if (root == none)
        return named;
    TwinBuilder builder(g);
    builder.addSubtree(root);
    const LayerGraph lg = builder.finish();
    const Result result = sortLayerGraph(lg, 0, ConstraintGraph(), biasRight);
    named.vs = namesOf(g, lg, result.vs);
    named.barycenter = result.barycenter;
    named.weight = result.weight;
    return named;
}

std::vector<Barycenter::Entry> calculateLayerBarycenters(const LayerGraph &g, const std::vector<int> &movable)
{
    std::vector<Barycenter::Entry> entries;
    entries.reserve(movable.size());
    for (std::size_t k = 0; k < movable.size(); ++k) {
        const int v = movable[k];
        double sum = 0;
        int64_t weight = 0;
        for (const auto &edge : g.inEdges(v)) {
            if (!g.labelled(edge.from))
                continue;
            weight += edge.weight;
            sum += static_cast<double>(edge.weight * g.order(edge.from));
        }
        if (weight >= 1)
            entries.push_back(Barycenter::Entry{v, sum / static_cast<double>(weight), weight, static_cast<int64_t>(k)});
        else
            entries.push_back(Barycenter::Entry{v, std::nullopt, 0, static_cast<int64_t>(k)});
    }
    return entries;
}

std::vector<ResolvedEntry> resolveConflicts(const std::vector<Barycenter::Entry> &entries, const ConstraintGraph &cg,
                                            const LayerGraph &g)
{
    std::vector<MappedEntry> mapped(entries.size());
    for (std::size_t k = 0; k < entries.size(); ++k) {
        MappedEntry &entry = mapped[k];
        entry.vs = {entries[k].v};
        entry.i = static_cast<int64_t>(k);
        entry.barycenter = entries[k].barycenter;
        entry.weight = entries[k].weight;
    }
    // Entries are filed by the node they stand for; a later entry of the same node replaces an
    // earlier one. The constraint edges between filed entries: walking each entry's heads gives
    // every tail its heads in edge order, as a walk of all of cg's edges would.
    std::unordered_map<int, std::size_t> byNode;
    std::vector<bool> filed(entries.size(), true);
    if (!cg.empty()) {
        for (std::size_t k = 0; k < entries.size(); ++k) {
            const auto [it, added] = byNode.try_emplace(g.node(entries[k].v), k);
            if (!added) {
                filed[it->second] = false;
                it->second = k;
            }
        }
        for (std::size_t k = 0; k < entries.size(); ++k) {
            const auto *heads = filed[k] ? cg.heads(g.node(entries[k].v)) : nullptr;
            if (!heads)
                continue;
            for (const int head : *heads) {
                const auto found = byNode.find(head);
                if (found == byNode.end())
                    continue;
                mapped[found->second].indegree += 1;
                mapped[k].out.push_back(&mapped[found->second]);
            }
        }
    }

    // The initial sources in entry order (the order is otherwise free; entry order keeps it fixed).
    std::vector<MappedEntry *> sources;
    for (std::size_t k = 0; k < mapped.size(); ++k) {
        if (filed[k] && mapped[k].indegree == 0)
            sources.push_back(&mapped[k]);
    }
    std::vector<MappedEntry *> processed;
    std::vector<bool> wasProcessed(mapped.size(), false);
    while (!sources.empty()) {
        MappedEntry *entry = sources.back();
        sources.pop_back();
        processed.push_back(entry);
        wasProcessed[static_cast<std::size_t>(entry - mapped.data())] = true;
        for (auto it = entry->in.rbegin(); it != entry->in.rend(); ++it) {
            MappedEntry *u = *it;
            if (u->merged)
                continue;
            if (!u->barycenter || !entry->barycenter || *u->barycenter >= *entry->barycenter)
                mergeEntries(*entry, *u);
        }
        for (MappedEntry *w : entry->out) {
            w->in.push_back(entry);
            w->indegree -= 1;
            if (w->indegree == 0)
                sources.push_back(w);
        }
    }

    std::vector<ResolvedEntry> result;
    result.reserve(processed.size());
    for (MappedEntry *entry : processed) {
        if (!entry->merged)
            result.push_back(ResolvedEntry{std::move(entry->vs), entry->i, entry->barycenter, entry->weight});
    }
    // Entries on a cycle of constraints never become sources; keep them, in entry order, rather than
    // let them drop out of the rank.
    for (std::size_t k = 0; k < mapped.size(); ++k) {
        MappedEntry &entry = mapped[k];
        if (filed[k] && !wasProcessed[k] && !entry.merged)
            result.push_back(ResolvedEntry{std::move(entry.vs), entry.i, entry.barycenter, entry.weight});
    }
    return result;
}

void mergeEntries(MappedEntry &target, MappedEntry &source)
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

std::vector<int> sortEntries(const std::vector<ResolvedEntry> &entries, bool biasRight)
{
    std::vector<const ResolvedEntry *> sortable;
    std::vector<const ResolvedEntry *> unsortable;
    for (const ResolvedEntry &entry : entries)
        (entry.barycenter ? sortable : unsortable).push_back(&entry);

    // Consumed from the back, so in rising i.
    std::stable_sort(unsortable.begin(), unsortable.end(),
                     [](const ResolvedEntry *a, const ResolvedEntry *b) { return a->i > b->i; });
    std::stable_sort(sortable.begin(), sortable.end(), [biasRight](const ResolvedEntry *a, const ResolvedEntry *b) {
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
    for (const ResolvedEntry *entry : sortable) {
        index += static_cast<int64_t>(entry->vs.size());
        result.insert(result.end(), entry->vs.begin(), entry->vs.end());
        consumeUnsortable();
    }
    // Unsortable entries the interleaving never reached go last, in rising i.
    while (!unsortable.empty()) {
        const auto &vs = unsortable.back()->vs;
        result.insert(result.end(), vs.begin(), vs.end());
        unsortable.pop_back();
    }
    return result;
}

} // namespace mermaid::layered::SortSubgraph
