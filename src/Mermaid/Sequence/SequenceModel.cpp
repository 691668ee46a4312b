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
        if (branches) {
            for (SequenceBranch &branch : *branches)
                lists.push_back(&branch.body);
        }
    }
    return lists;
}

SequenceStatement::~SequenceStatement()
{
    // Move every descendant into one flat list before it is destroyed, so each destructor below
    // finds its own children already gone and returns at once.
    std::vector<SequenceStatement> pending;
    for (std::vector<SequenceStatement> *list : childLists()) {
        for (SequenceStatement &child : *list)
            pending.push_back(std::move(child));
        list->clear();
    }
    while (!pending.empty()) {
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
