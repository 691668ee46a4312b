#include "MermaidLayered/Order/SortSubgraph.h"

#include "MermaidLayered/Layout/LabelInternals.h"
#include "MermaidLayered/Util/StableSort.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <utility>

namespace mermaid::layered::SortSubgraph {

namespace {

using BuildLayerGraph::LayerGraph;
constexpr int none = BuildLayerGraph::none;

// The barycenter entry of layer node v at index i among the movable nodes: the weighted mean
// order of the labelled tails of its in-edges.
Barycenter::Entry barycenterOf(const LayerGraph &g, int v, int64_t i)
{
    double sum = 0;
    int64_t weight = 0;
    for (const auto &edge : g.inEdges(v)) {
        if (!g.labelled(edge.from))
            continue;
        weight += edge.weight;
        sum += static_cast<double>(edge.weight * g.order(edge.from));
    }
    if (weight >= 1)
        return Barycenter::Entry{v, sum / static_cast<double>(weight), weight, i};
    return Barycenter::Entry{v, std::nullopt, 0, i};
}

} // namespace

// Groups of sibling nodes are kept as ranges of one node buffer; the entries of nested frames share
// one buffer, a frame owning a range of it; the sorted members of every finished child subgraph
// sit at the end of one output buffer until their parent frame places them.
struct Sorter::Scratch {
    struct Group {
        std::size_t begin;
        std::size_t size;
        int64_t i;
        std::optional<double> barycenter;
        int64_t weight;
    };
    struct Frame {
        int v;
        bool bordered;
        std::size_t entriesBegin;
        std::size_t entriesEnd;
        std::size_t next;
        std::size_t outBegin;
    };
    struct Range {
        std::size_t begin = 0;
        std::size_t size = 0;
        bool subgraph = false;
    };

    std::vector<Barycenter::Entry> entries;
    std::vector<Range> members;
    std::vector<Frame> frames;
    std::vector<int> out;
    std::vector<int> built;
    std::vector<int> entryOf;
    std::vector<Group> groups;
    std::vector<int> groupNodes;
    std::vector<const Group *> sortable;
    std::vector<const Group *> unsortable;
    std::vector<int> sorted;
    // The entry index of each layout node among the entries being resolved (-1 elsewhere), and
    // the nodes set, to clear them again.
    std::vector<int64_t> byNode;
    std::vector<int> filedNodes;
    Result result;

    int64_t entryOfNode(int node) const
    {
        return node >= 0 && static_cast<std::size_t>(node) < byNode.size() ? byNode[static_cast<std::size_t>(node)] : -1;
    }

    void startFrame(const LayerGraph &g, int v);
    Result finishFrame(const LayerGraph &g, const Frame &frame, const ConstraintGraph &cg, bool biasRight);
    // The groups of entries[begin, end) that keep cg's sibling order.
    void resolve(std::size_t begin, std::size_t end, const ConstraintGraph &cg, const LayerGraph &g);
    // The groups' nodes, sorted, into `sorted`.
    void sortGroups(bool biasRight);
};

void Sorter::Scratch::startFrame(const LayerGraph &g, int v)
{
    const int left = g.borderLeft(v);
    const int right = g.borderRight(v);
    const bool bordered = left != none && right != none;
    const std::size_t begin = entries.size();
    int64_t k = 0;
    for (const int child : g.children(v)) {
        if (bordered && (child == left || child == right))
            continue;
        entries.push_back(barycenterOf(g, child, k++));
        members.push_back(Range{});
    }
    frames.push_back(Frame{v, bordered, begin, entries.size(), begin, out.size()});
}

Result Sorter::Scratch::finishFrame(const LayerGraph &g, const Frame &frame, const ConstraintGraph &cg, bool biasRight)
{
    resolve(frame.entriesBegin, frame.entriesEnd, cg, g);
    sortGroups(biasRight);

    Result finished;
    for (std::size_t k = frame.entriesBegin; k < frame.entriesEnd; ++k)
        entryOf[static_cast<std::size_t>(entries[k].v)] = static_cast<int>(k);
    const int left = g.borderLeft(frame.v);
    const int right = g.borderRight(frame.v);
    built.clear();
    if (frame.bordered)
        built.push_back(left);
    for (const int v : sorted) {
        const Range &range = members[static_cast<std::size_t>(entryOf[static_cast<std::size_t>(v)])];
        if (range.subgraph)
            built.insert(built.end(), out.begin() + static_cast<std::ptrdiff_t>(range.begin),
                         out.begin() + static_cast<std::ptrdiff_t>(range.begin + range.size));
        else
            built.push_back(v);
    }
    for (std::size_t k = frame.entriesBegin; k < frame.entriesEnd; ++k)
        entryOf[static_cast<std::size_t>(entries[k].v)] = none;
    if (frame.bordered)
        built.push_back(right);
    out.resize(frame.outBegin);
    out.insert(out.end(), built.begin(), built.end());

    if (frame.bordered) {
        const auto leftIn = g.inEdges(left);
        const auto rightIn = g.inEdges(right);
        if (!leftIn.empty() && !rightIn.empty() && g.labelled(leftIn.front().from) && g.labelled(rightIn.front().from)) {
            finished.barycenter =
                static_cast<double>(g.order(leftIn.front().from) + g.order(rightIn.front().from)) * 0.5;
            finished.weight = 2;
            return finished;
        }
    }
    double sum = 0;
    int64_t weight = 0;
    for (const Group &group : groups) {
        if (!group.barycenter)
            continue;
        sum += static_cast<double>(group.weight) * *group.barycenter;
        weight += group.weight;
    }
    if (weight > 0) {
        finished.barycenter = sum / static_cast<double>(weight);
        finished.weight = weight;
    }
    return finished;
}

void Sorter::Scratch::resolve(std::size_t begin, std::size_t end, const ConstraintGraph &cg, const LayerGraph &g)
{
    groups.clear();
    groupNodes.clear();
    // The constraint edges between these entries; without any, every entry is a group of its own,
    // taken as the general procedure takes them: sources in entry order, processed from the last.
    bool constrained = false;
    if (!cg.empty()) {
        for (std::size_t k = begin; k < end; ++k) {
            const int node = g.node(entries[k].v);
            if (node < 0)
                continue;
            if (static_cast<std::size_t>(node) >= byNode.size())
                byNode.resize(static_cast<std::size_t>(node) + 1, -1);
            byNode[static_cast<std::size_t>(node)] = static_cast<int64_t>(k);
            filedNodes.push_back(node);
        }
        for (std::size_t k = begin; k < end && !constrained; ++k) {
            if (const auto *heads = cg.heads(g.node(entries[k].v))) {
                for (const int head : *heads)
                    constrained = constrained || entryOfNode(head) >= 0;
            }
        }
    }
    const auto unfile = [this] {
        for (const int node : filedNodes)
            byNode[static_cast<std::size_t>(node)] = -1;
        filedNodes.clear();
    };
    if (!constrained) {
        unfile();
        for (std::size_t k = end; k-- > begin;) {
            const Barycenter::Entry &entry = entries[k];
            groups.push_back(Group{groupNodes.size(), 1, entry.i, entry.barycenter, entry.weight});
            groupNodes.push_back(entry.v);
        }
        return;
    }

    const std::size_t n = end - begin;
    std::vector<MappedEntry> mapped(n);
    for (std::size_t k = 0; k < n; ++k) {
        const Barycenter::Entry &entry = entries[begin + k];
        mapped[k].vs = {entry.v};
        mapped[k].i = static_cast<int64_t>(k);
        mapped[k].barycenter = entry.barycenter;
        mapped[k].weight = entry.weight;
    }
    // Entries are filed by the node they stand for; a later entry of the same node replaces an
    // earlier one. Walking each entry's heads gives every tail its heads in edge order, as a walk of
    // all of cg's edges would.
    std::vector<bool> filed(n, true);
    for (std::size_t k = 0; k < n; ++k)
        filed[k] = entryOfNode(g.node(entries[begin + k].v)) == static_cast<int64_t>(begin + k);
    for (std::size_t k = 0; k < n; ++k) {
        const auto *heads = filed[k] ? cg.heads(g.node(entries[begin + k].v)) : nullptr;
        if (!heads)
            continue;
        for (const int head : *heads) {
            const int64_t found = entryOfNode(head);
            if (found < 0)
                continue;
            MappedEntry &target = mapped[static_cast<std::size_t>(found) - begin];
            target.indegree += 1;
            mapped[k].out.push_back(&target);
        }
    }
    unfile();
    // The initial sources in entry order (the order is otherwise free; entry order keeps it fixed).
    std::vector<MappedEntry *> sources;
    for (std::size_t k = 0; k < n; ++k) {
        if (filed[k] && mapped[k].indegree == 0)
            sources.push_back(&mapped[k]);
    }
    std::vector<MappedEntry *> processed;
    std::vector<bool> wasProcessed(n, false);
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
    const auto take = [this](const MappedEntry &entry) {
        groups.push_back(Group{groupNodes.size(), entry.vs.size(), entry.i, entry.barycenter, entry.weight});
        groupNodes.insert(groupNodes.end(), entry.vs.begin(), entry.vs.end());
    };
    for (const MappedEntry *entry : processed) {
        if (!entry->merged)
            take(*entry);
    }
    // Entries on a cycle of constraints never become sources; keep them, in entry order, rather than
    // let them drop out of the rank.
    for (std::size_t k = 0; k < n; ++k) {
        if (filed[k] && !wasProcessed[k] && !mapped[k].merged)
            take(mapped[k]);
    }
}

void Sorter::Scratch::sortGroups(bool biasRight)
{
    sortable.clear();
    unsortable.clear();
    for (const Group &group : groups)
        (group.barycenter ? sortable : unsortable).push_back(&group);

    // Consumed from the back, so in rising i.
    stableSort(unsortable.begin(), unsortable.end(), [](const Group *a, const Group *b) { return a->i > b->i; });
    stableSort(sortable.begin(), sortable.end(), [biasRight](const Group *a, const Group *b) {
        if (*a->barycenter < *b->barycenter)
            return true;
        if (*a->barycenter > *b->barycenter)
            return false;
        return biasRight ? a->i > b->i : a->i < b->i;
    });

    sorted.clear();
    const auto place = [this](const Group &group) {
        if (group.size == 1) {
            sorted.push_back(groupNodes[group.begin]);
            return;
        }
        sorted.insert(sorted.end(), groupNodes.begin() + static_cast<std::ptrdiff_t>(group.begin),
                      groupNodes.begin() + static_cast<std::ptrdiff_t>(group.begin + group.size));
    };
    int64_t index = 0;
    const auto consumeUnsortable = [&]() {
        while (!unsortable.empty() && unsortable.back()->i <= index) {
            place(*unsortable.back());
            unsortable.pop_back();
            ++index;
        }
    };
    consumeUnsortable();
    for (const Group *group : sortable) {
        index += static_cast<int64_t>(group->size);
        place(*group);
        consumeUnsortable();
    }
    // Unsortable groups the interleaving never reached go last, in rising i.
    while (!unsortable.empty()) {
        place(*unsortable.back());
        unsortable.pop_back();
    }
}

Sorter::Sorter()
    : m(std::make_unique<Scratch>())
{
}

Sorter::~Sorter() = default;

const Result &Sorter::sort(const LayerGraph &g, int v, const ConstraintGraph &cg, bool biasRight)
{
    Scratch &s = *m;
    s.entries.clear();
    s.members.clear();
    s.frames.clear();
    s.out.clear();
    if (s.entryOf.size() < static_cast<std::size_t>(g.size()))
        s.entryOf.resize(static_cast<std::size_t>(g.size()), none);
    // Child subgraphs are sorted first, on an explicit stack rather than by recursion, so that
    // deeply nested subgraphs cannot exhaust the thread's stack.
    s.startFrame(g, v);
    while (true) {
        Scratch::Frame &top = s.frames.back();
        while (top.next < top.entriesEnd && g.children(s.entries[top.next].v).empty())
            ++top.next;
        if (top.next < top.entriesEnd) {
            s.startFrame(g, s.entries[top.next].v);
            continue;
        }
        const Scratch::Frame frame = top;
        const Result finished = s.finishFrame(g, frame, cg, biasRight);
        s.frames.pop_back();
        s.entries.resize(frame.entriesBegin);
        s.members.resize(frame.entriesBegin);
        if (s.frames.empty()) {
            s.result.vs.assign(s.out.begin(), s.out.end());
            s.result.barycenter = finished.barycenter;
            s.result.weight = finished.weight;
            return s.result;
        }
        Scratch::Frame &parent = s.frames.back();
        Barycenter::Entry &entry = s.entries[parent.next];
        if (finished.barycenter)
            Barycenter::merge(entry, Barycenter::Entry{entry.v, finished.barycenter, finished.weight, entry.i});
        s.members[parent.next] = Scratch::Range{frame.outBegin, s.out.size() - frame.outBegin, true};
        ++parent.next;
    }
}

namespace {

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
    Sorter sorter;
    return sorter.sort(g, v, cg, biasRight);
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
    for (std::size_t k = 0; k < movable.size(); ++k)
        entries.push_back(barycenterOf(g, movable[k], static_cast<int64_t>(k)));
    return entries;
}

std::vector<ResolvedEntry> resolveConflicts(const std::vector<Barycenter::Entry> &entries, const ConstraintGraph &cg,
                                            const LayerGraph &g)
{
    Sorter sorter;
    Sorter::Scratch &s = *sorter.m;
    s.entries = entries;
    s.resolve(0, entries.size(), cg, g);
    std::vector<ResolvedEntry> result;
    for (const Sorter::Scratch::Group &group : s.groups) {
        const auto begin = s.groupNodes.begin() + static_cast<std::ptrdiff_t>(group.begin);
        result.push_back(ResolvedEntry{std::vector<int>(begin, begin + static_cast<std::ptrdiff_t>(group.size)), group.i,
                                       group.barycenter, group.weight});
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
    Sorter sorter;
    Sorter::Scratch &s = *sorter.m;
    for (const ResolvedEntry &entry : entries) {
        s.groups.push_back(Sorter::Scratch::Group{s.groupNodes.size(), entry.vs.size(), entry.i, entry.barycenter, entry.weight});
        s.groupNodes.insert(s.groupNodes.end(), entry.vs.begin(), entry.vs.end());
    }
    s.sortGroups(biasRight);
    return s.sorted;
}

} // namespace mermaid::layered::SortSubgraph
