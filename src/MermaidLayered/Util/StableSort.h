#pragma once

#include <algorithm>
#include <iterator>
#include <utility>

namespace mermaid::layered {

// std::stable_sort without its buffer for the short ranges the phases sort by the thousand (a
// node's neighbours, the children of one subgraph): those go through an insertion sort.
template<typename Iterator, typename Less>
void stableSort(Iterator first, Iterator last, Less less)
{
    if (std::distance(first, last) > 32) {
        std::stable_sort(first, last, less);
        return;
    }
    if (first == last)
        return;
    for (Iterator i = std::next(first); i != last; ++i) {
        auto value = std::move(*i);
        Iterator j = i;
        for (; j != first && less(value, *std::prev(j)); --j)
            *j = std::move(*std::prev(j));
        *j = std::move(value);
    }
}

} // namespace mermaid::layered
