/*
 * Gives a sequence statement the deep copy, assignment and destruction that its tree of nested
 * groups needs. They rest on childLists(), which exposes the statement lists directly below one
 * statement. The copy constructor and the destructor each keep a `pending` list on the heap and
 * take one statement from it at a time, so the nesting depth of a diagram does not become call
 * depth.
 */
#include "Mermaid/Sequence/SequenceModel.h"

namespace mermaid {

std::vector<std::vector<SequenceStatement> *> SequenceStatement::childLists()
{
    std::vector<std::vector<SequenceStatement> *> lists;
    if (auto *loop = std::get_if<SequenceLoop>(&value)) {
        lists.push_back(&loop->body);
    } else if (auto *opt = std::get_if<SequenceOpt>(&value)) {
        lists.push_back(&opt->body);
    } else {
        std::vector<SequenceBranch> *branches = nullptr;
        if (auto *alt = std::get_if<SequenceAlt>(&value))
            branches = &alt->branches;
        else if (auto *par = std::get_if<SequencePar>(&value))
            branches = &par->branches;
        // Messages, activations, deactivations and notes leave `branches` null, so their result is
        // empty.
        if (branches) {
            for (SequenceBranch &branch : *branches)
                lists.push_back(&branch.body);
        }
    }
    return lists;
}

std::vector<const std::vector<SequenceStatement> *> SequenceStatement::childLists() const
{
    std::vector<const std::vector<SequenceStatement> *> lists;
    // The const_cast changes nothing, because the other overload only takes addresses; const is
    // put back on each pointer here.
    for (std::vector<SequenceStatement> *list : const_cast<SequenceStatement *>(this)->childLists())
        lists.push_back(list);
    return lists;
}

namespace {

// The statement without the statements it holds: a group keeps its labels and branches.
SequenceStatement::Value sequenceModelShallowCopy(const SequenceStatement::Value &value)
{
    return std::visit(
        [](const auto &alternative) -> SequenceStatement::Value {
            using Alternative = std::decay_t<decltype(alternative)>;
            if constexpr (std::is_same_v<Alternative, SequenceLoop> || std::is_same_v<Alternative, SequenceOpt>) {
                return Alternative {alternative.label, {}};
            } else if constexpr (std::is_same_v<Alternative, SequenceAlt> || std::is_same_v<Alternative, SequencePar>) {
                Alternative copy;
                // The copy gets as many branches as the source, so the lists childLists() returns
                // for both pair up by index in the copy constructor.
                for (const SequenceBranch &branch : alternative.branches)
                    copy.branches.push_back(SequenceBranch {branch.label, {}});
                return copy;
            } else {
                return alternative;
            }
        },
        value);
}

} // namespace

SequenceStatement::SequenceStatement(const SequenceStatement &other)
    : value(sequenceModelShallowCopy(other.value))
{
    // Pairs of a statement and its copy whose children are still to be copied. A list is filled
    // whole before pointers into it are taken, so they stay valid.
    std::vector<std::pair<const SequenceStatement *, SequenceStatement *>> pending {{&other, this}};
    while (!pending.empty()) {
        const auto [source, copy] = pending.back();
        pending.pop_back();
        const auto sourceLists = source->childLists();
        const auto copyLists = copy->childLists();
        for (size_t list = 0; list < sourceLists.size(); ++list) {
            std::vector<SequenceStatement> &target = *copyLists[list];
            target.reserve(sourceLists[list]->size());
            // Passing a Value picks the converting constructor; copying the child itself would
            // recurse into its subtree.
            for (const SequenceStatement &child : *sourceLists[list])
                target.emplace_back(sequenceModelShallowCopy(child.value));
            for (size_t index = 0; index < target.size(); ++index)
                pending.emplace_back(&(*sourceLists[list])[index], &target[index]);
        }
    }
}

SequenceStatement &SequenceStatement::operator=(const SequenceStatement &other)
{
    if (this != &other) {
        // The copy is complete before this statement changes, so `other` may lie inside this
        // statement's own subtree.
        SequenceStatement copy(other);
        *this = std::move(copy);
    }
    return *this;
}

SequenceStatement::~SequenceStatement()
{
    // Move every descendant into one flat list before it is destroyed, so each destructor below
    // finds its own children already gone and returns at once.
    std::vector<SequenceStatement> pending;
    for (std::vector<SequenceStatement> *list : childLists()) {
        for (SequenceStatement &child : *list)
            pending.push_back(std::move(child));
        // Only moved-from children are left here, and their own lists are empty.
        list->clear();
    }
    while (!pending.empty()) {
        // Taken out of the list first, because a push_back below may reallocate `pending`. For a
        // loop holding an opt holding a note, the opt is taken first, then the note it added.
        SequenceStatement last = std::move(pending.back());
        pending.pop_back();
        for (std::vector<SequenceStatement> *list : last.childLists()) {
            for (SequenceStatement &child : *list)
                pending.push_back(std::move(child));
            list->clear();
        }
    }
}

} // namespace mermaid
