#include "MermaidLayered/Order/SortSubgraph.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace mermaid::layered::SortSubgraph {

namespace {

using Borders = std::optional<std::pair<std::string, std::string>>;

// How the two sorts read their graph.
struct LayerGraphAccess {
    const BuildLayerGraph::LayerGraph &g;

    Borders borders(const std::string &v) const
    {
        const auto label = g.node(v);
        if (!label || !label->borderLeft || !label->borderRight)
            return std::nullopt;
        return std::make_pair(*label->borderLeft, *label->borderRight);
    }
    std::vector<Barycenter::Entry> barycenters(const std::vector<std::string> &movable) const
    {
        return calculateLayerBarycenters(g, movable);
    }
    std::optional<int64_t> order(const std::string &v) const
    {
        const auto label = g.node(v);
        return label ? std::optional(label->order) : std::nullopt;
    }
};

struct LayoutGraphAccess {
    const LayoutGraph &g;

    // The borders on the largest rank that borderLeft holds; both sides must exist.
    Borders borders(const std::string &v) const
    {
        const auto label = g.node(v);
        if (!label || label->borderLeft.empty())
            return std::nullopt;
        const auto &[rank, left] = *label->borderLeft.rbegin();
        const auto right = label->borderRight.find(rank);
        if (right == label->borderRight.end())
            return std::nullopt;
        return std::make_pair(left, right->second);
    }
    std::vector<Barycenter::Entry> barycenters(const std::vector<std::string> &movable) const
    {
        auto entries = Barycenter::calculate(g, movable);
        for (std::size_t k = 0; k < entries.size(); ++k)
            entries[k].i = static_cast<int64_t>(k);
        return entries;
    }
    std::optional<int64_t> order(const std::string &v) const
    {
        const auto label = g.node(v);
        return label ? std::optional(label->order) : std::nullopt;
    }
};

// The sort of one compound node, kept on an explicit stack while its child subgraphs are sorted.
struct Frame {
    Borders borders;
    std::vector<Barycenter::Entry> entries;
    std::size_t next = 0;
    std::unordered_map<std::string, std::vector<std::string>> subgraphOrders;
};

template<typename G, typename Access>
Frame startFrame(const G &g, const Access &access, const std::string &v)
{
    Frame frame;
    std::vector<std::string> movable = g.children(v).value_or(std::vector<std::string>{});
    frame.borders = access.borders(v);
    if (frame.borders) {
        std::erase_if(movable, [&](const std::string &name) {
            return name == frame.borders->first || name == frame.borders->second;
        });
    }
    frame.entries = access.barycenters(movable);
    return frame;
}

template<typename G, typename Access>
Result finishFrame(const G &g, const Access &access, Frame &frame, const ConstraintGraph &cg, bool biasRight)
{
    const std::vector<ResolvedEntry> resolved = resolveConflicts(frame.entries, cg);
    const std::vector<std::string> names = sortEntries(resolved, biasRight);

    Result result;
    if (frame.borders)
        result.vs.push_back(frame.borders->first);
    for (const std::string &name : names) {
        if (auto it = frame.subgraphOrders.find(name); it != frame.subgraphOrders.end())
            result.vs.insert(result.vs.end(), it->second.begin(), it->second.end());
        else
            result.vs.push_back(name);
    }
    if (frame.borders) {
        result.vs.push_back(frame.borders->second);
        const auto leftPreds = g.predecessors(frame.borders->first);
        const auto rightPreds = g.predecessors(frame.borders->second);
        if (leftPreds && !leftPreds->empty() && rightPreds && !rightPreds->empty()) {
            const auto leftOrder = access.order(leftPreds->front());
            const auto rightOrder = access.order(rightPreds->front());
            if (leftOrder && rightOrder) {
                result.barycenter = static_cast<double>(*leftOrder + *rightOrder) * 0.5;
                result.weight = 2;
                return result;
            }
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

// Sorts below v; child subgraphs are sorted first, on an explicit stack rather than by recursion,
// so that deeply nested subgraphs cannot exhaust the thread's stack.
template<typename G, typename Access>
Result sortTree(const G &g, const Access &access, const std::string &v, const ConstraintGraph &cg, bool biasRight)
{
    std::vector<Frame> stack;
    stack.push_back(startFrame(g, access, v));
    while (true) {
        Frame &top = stack.back();
        while (top.next < top.entries.size() && g.isLeaf(top.entries[top.next].v))
            ++top.next;
        if (top.next < top.entries.size()) {
            const std::string child = top.entries[top.next].v;
            stack.push_back(startFrame(g, access, child));
            continue;
        }
        Result result = finishFrame(g, access, top, cg, biasRight);
        stack.pop_back();
        if (stack.empty())
            return result;
        Frame &parent = stack.back();
        Barycenter::Entry &entry = parent.entries[parent.next];
        if (result.barycenter)
            Barycenter::merge(entry, Barycenter::Entry{entry.v, result.barycenter, result.weight, entry.i});
        parent.subgraphOrders[entry.v] = std::move(result.vs);
        ++parent.next;
    }
}

} // namespace

Result sortLayerGraph(const BuildLayerGraph::LayerGraph &g, const std::string &v, const ConstraintGraph &cg,
                      bool biasRight)
{
    return sortTree(g, LayerGraphAccess{g}, v, cg, biasRight);
}

Result sort(const LayoutGraph &g, const std::string &v, bool biasRight)
{
    const ConstraintGraph noConstraints(GraphOptions{true, false, false});
    return sortTree(g, LayoutGraphAccess{g}, v, noConstraints, biasRight);
}

std::vector<Barycenter::Entry> calculateLayerBarycenters(const BuildLayerGraph::LayerGraph &g,
                                                         const std::vector<std::string> &movable)
{
    std::vector<Barycenter::Entry> entries;
    entries.reserve(movable.size());
    for (std::size_t k = 0; k < movable.size(); ++k) {
        const std::string &v = movable[k];
        const auto i = static_cast<int64_t>(k);
        const auto inEdges = g.inEdges(v);
        double sum = 0;
        int64_t weight = 0;
        for (const Edge &e : inEdges.value_or(std::vector<Edge>{})) {
            const auto nodeU = g.node(e.v);
            if (!nodeU)
                continue;
            const auto edgeLabel = g.edge(e);
            const int64_t w = edgeLabel ? edgeLabel->weight : 1;
            weight += w;
            sum += static_cast<double>(w * nodeU->order);
        }
        if (weight >= 1)
            entries.push_back(Barycenter::Entry{v, sum / static_cast<double>(weight), weight, i});
        else
            entries.push_back(Barycenter::Entry{v, std::nullopt, 0, i});
    }
    return entries;
}

std::vector<ResolvedEntry> resolveConflicts(const std::vector<Barycenter::Entry> &entries, const ConstraintGraph &cg)
{
    std::vector<std::unique_ptr<MappedEntry>> mapped;
    mapped.reserve(entries.size());
    std::unordered_map<std::string, MappedEntry *> byName;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        auto entry = std::make_unique<MappedEntry>();
        entry->vs = {entries[k].v};
        entry->i = static_cast<int64_t>(k);
        entry->barycenter = entries[k].barycenter;
        entry->weight = entries[k].weight;
        byName[entries[k].v] = entry.get();
        mapped.push_back(std::move(entry));
    }
    // The constraint edges between entries. Walking each entry's out-edges gives every tail its heads
    // in edge order, as a walk of all of cg's edges would, without visiting edges of other ranks.
    if (cg.edgeCount() > 0) {
        for (std::size_t k = 0; k < mapped.size(); ++k) {
            MappedEntry *tail = mapped[k].get();
            if (byName[entries[k].v] != tail)
                continue;
            for (const Edge &e : cg.outEdges(entries[k].v).value_or(std::vector<Edge>{})) {
                const auto head = byName.find(e.w);
                if (head == byName.end())
                    continue;
                head->second->indegree += 1;
                tail->out.push_back(head->second);
            }
        }
    }

    // The initial sources in entry order (the order is otherwise free; entry order keeps it fixed).
    auto isFiled = [&](const std::size_t k) { return byName[entries[k].v] == mapped[k].get(); };
    std::vector<MappedEntry *> sources;
    for (std::size_t k = 0; k < mapped.size(); ++k) {
        if (isFiled(k) && mapped[k]->indegree == 0)
            sources.push_back(mapped[k].get());
    }

    std::vector<MappedEntry *> processed;
    std::unordered_set<const MappedEntry *> wasProcessed;
    while (!sources.empty()) {
        MappedEntry *entry = sources.back();
        sources.pop_back();
        processed.push_back(entry);
        wasProcessed.insert(entry);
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
    for (MappedEntry *entry : processed) {
        if (!entry->merged)
            result.push_back(ResolvedEntry{entry->vs, entry->i, entry->barycenter, entry->weight});
    }
    // Entries on a cycle of constraints never become sources; keep them, in entry order, rather than
    // let them drop out of the rank.
    for (std::size_t k = 0; k < mapped.size(); ++k) {
        const MappedEntry &entry = *mapped[k];
        if (isFiled(k) && !wasProcessed.count(&entry) && !entry.merged)
            result.push_back(ResolvedEntry{entry.vs, entry.i, entry.barycenter, entry.weight});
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
    std::vector<std::string> vs = source.vs;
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

std::vector<std::string> sortEntries(const std::vector<ResolvedEntry> &entries, bool biasRight)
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

    std::vector<std::string> result;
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
