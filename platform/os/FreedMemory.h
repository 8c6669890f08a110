#pragma once
// An import allocates and frees buffers of megabytes one after another (the sheet's XML, its cells,
// the database's pages). By default the C library hands each freed one back to the system, and the
// next is faulted in again page by page, which costs an import a good part of its time. Kept in the
// process, freed memory serves the next buffer at once.

namespace platform {

// From now on, freed memory (up to some tens of megabytes) stays in the process for reuse, by any
// of its threads.
void keepFreedMemory();
// Hands back what the process keeps free: for when a batch of work has ended.
void releaseFreedMemory();

} // namespace platform
