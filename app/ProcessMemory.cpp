#include "ProcessMemory.h"

#include <malloc.h>

namespace {

// Free memory the allocator may keep at the top of its heaps; more goes back. The
// allocator's own sliding threshold stops at the same figure.
constexpr int kKeptFreeBytes = 64 << 20;
// Blocks from this size on get pages of their own, which go back when freed.
constexpr int kOwnPagesFrom = 32 << 20;

} // namespace

void KeepFreedMemoryForReuse()
{
    // Setting either turns off the allocator's own sliding thresholds.
    mallopt(M_MMAP_THRESHOLD, kOwnPagesFrom);
    mallopt(M_TRIM_THRESHOLD, kKeptFreeBytes);
}
