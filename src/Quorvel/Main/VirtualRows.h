#pragma once

#include <QtGlobal>

#include <functional>
#include <utility>
#include <vector>

class QScrollBar;

namespace quorvel {

// What the long lists that build widgets only near their visible part share (the Board's
// columns, a chat's turns): which rows reach into a stretch of the scrolled content, and
// the measuring of those rows until their places settle. Rows stand one under the other;
// `tops[row]` is where a row begins and `tops[count]` where the last one ends. GUI thread.
namespace virtualrows {

// The rows that reach into [top, bottom): the first row that ends below `top`, and the first
// that starts at or after `bottom` (the end of the range).
std::pair<qsizetype, qsizetype> between(const std::vector<int> &tops, qsizetype count, int top, int bottom);

// Measures the rows `near()` names and, where a height changed, has the rows placed again
// (`layOut`, which renews `tops`), at most four times, until no measure changes. What
// changed above the scroll position moves the position with it, so that what shows stays
// where it was. `measure(row)` gives how much the row's height changed; 0 for nothing.
void settle(QScrollBar &bar, const std::vector<int> &tops, const std::function<std::pair<qsizetype, qsizetype>()> &near,
    const std::function<int(qsizetype row)> &measure, const std::function<void()> &layOut);

} // namespace virtualrows

} // namespace quorvel
