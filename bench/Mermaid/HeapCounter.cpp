/*
 * Replaces the malloc family with versions that keep a running total of live heap bytes and its
 * highest value. A block is added after glibc hands it out and subtracted before glibc takes it
 * back, because its size is read from the block itself. The benchmarks read both totals through
 * the functions at the end.
 */
#include "HeapCounter.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <malloc.h>

// glibc's own allocator, which the wrappers below forward to.
extern "C" {
void *__libc_malloc(std::size_t size);
void *__libc_calloc(std::size_t count, std::size_t size);
void *__libc_realloc(void *pointer, std::size_t size);
void *__libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void *pointer);
}

namespace {

// Constant-initialised, so allocations made before main() are counted too.
std::atomic<std::ptrdiff_t> inUse{0};
std::atomic<std::ptrdiff_t> peak{0};

void *counted(void *pointer)
{
    if (pointer) {
        // fetch_add returns the old total, so the size is added again: 100 in use plus a block of
        // 24 gives 124.
        const std::ptrdiff_t now = inUse.fetch_add(std::ptrdiff_t(malloc_usable_size(pointer))) +
            std::ptrdiff_t(malloc_usable_size(pointer));
        std::ptrdiff_t seen = peak.load(std::memory_order_relaxed);
        // A failed exchange reloads seen, so the loop ends once another thread has stored a higher
        // peak.
        while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
        }
    }
    return pointer;
}

void uncount(void *pointer)
{
    if (pointer)
        inUse.fetch_sub(std::ptrdiff_t(malloc_usable_size(pointer)));
}

} // namespace

extern "C" {

void *malloc(std::size_t size)
{
    return counted(__libc_malloc(size));
}

void *calloc(std::size_t count, std::size_t size)
{
    return counted(__libc_calloc(count, size));
}

void *realloc(void *pointer, std::size_t size)
{
    // Must come first: after a move the old block's size can no longer be read.
    uncount(pointer);
    void *moved = __libc_realloc(pointer, size);
    if (!moved && size != 0) {
        // A failed realloc leaves the old block in place.
        counted(pointer);
        return nullptr;
    }
    return counted(moved);
}

void free(void *pointer)
{
    uncount(pointer);
    __libc_free(pointer);
}

void *memalign(std::size_t alignment, std::size_t size)
{
    return counted(__libc_memalign(alignment, size));
}

void *aligned_alloc(std::size_t alignment, std::size_t size)
{
    return counted(__libc_memalign(alignment, size));
}

int posix_memalign(void **result, std::size_t alignment, std::size_t size)
{
    void *pointer = counted(__libc_memalign(alignment, size));
    if (!pointer)
        return ENOMEM;
    *result = pointer;
    return 0;
}

} // extern "C"

namespace mermaid::bench {

std::ptrdiff_t heapInUse()
{
    return inUse.load();
}

std::ptrdiff_t heapPeak()
{
    return peak.load();
}

void resetHeapPeak()
{
    // From zero, peak less start would be negative for a stretch that allocates nothing.
    peak.store(inUse.load());
}

} // namespace mermaid::bench
