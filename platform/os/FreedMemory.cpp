#include "platform/os/FreedMemory.h"

#include <malloc.h>

namespace platform {

namespace {
// Allocations up to this size come from the heap, where freed memory is reused, rather than from
// mappings of their own, which are unmapped when freed.
constexpr int largestHeapAllocation = 32 << 20;
// The heap keeps up to this much free memory before it gives any back.
constexpr int keptFreeMemory = 64 << 20;
} // namespace

void keepFreedMemory()
{
    // One heap for every thread: memory that one thread frees serves the next buffer of another.
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, largestHeapAllocation);
    mallopt(M_TRIM_THRESHOLD, keptFreeMemory);
}

void releaseFreedMemory()
{
    malloc_trim(0);
}

} // namespace platform
