#pragma once

#include <cstddef>

// Counts the heap this benchmark program uses: every malloc family call of the process (Qt's
// included) goes through counting wrappers around glibc's allocator. Lets a benchmark report
// how much memory a draw needs at its peak, beside its time.
namespace mermaid::bench {

// Bytes allocated and not yet freed.
std::ptrdiff_t heapInUse();
// The largest heapInUse() since the last reset.
std::ptrdiff_t heapPeak();
// Starts a new peak at the present use.
void resetHeapPeak();

} // namespace mermaid::bench
