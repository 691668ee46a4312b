/*
 * Finds the rows in a stretch by binary search over their tops, and repeats measuring and placing
 * them until heights hold still.
 */
#include "Quorvel/Main/VirtualRows.h"

#include <QScrollBar>

#include <algorithm>

namespace quorvel::virtualrows {

// `tops` must ascend and hold `count + 1` entries. With tops 0, 10, 30, 60 and the stretch 10 to
// 30 the result is {1, 2}: row 0 ends exactly at 10 and is left out.
std::pair<qsizetype, qsizetype> between(const std::vector<int> &tops, qsizetype count, int top, int bottom)
{
    const auto begin = tops.begin();
    const qsizetype first = std::upper_bound(begin + 1, begin + 1 + count, top) - (begin + 1);
    const qsizetype last = std::lower_bound(begin, begin + count, bottom) - begin;
    return {first, last};
}

void settle(QScrollBar &bar, const std::vector<int> &tops, const std::function<std::pair<qsizetype, qsizetype>()> &near,
    const std::function<int(qsizetype row)> &measure, const std::function<void()> &layOut)
{
    for (int pass = 0; pass < 4; ++pass) {
        const auto [first, last] = near();
        const int scrolled = bar.value();
        bool changed = false;
        int shiftAbove = 0;
        for (qsizetype row = first; row < last; ++row) {
            const int change = measure(row);
            if (change == 0)
                continue;
            changed = true;
            // Compared before `layOut()` renews `tops`, so both sides belong to the old placement.
            if (tops[size_t(row)] < scrolled)
                shiftAbove += change;
        }
        if (!changed)
            return;
        layOut();
        if (shiftAbove != 0)
            bar.setValue(scrolled + shiftAbove);
    }
}

} // namespace quorvel::virtualrows
