#include "ProcessMemory.h"

#include <cstdint>
#include <cstdlib>

#include <malloc.h>
#include <sys/mman.h>

extern void* HeapBelowFirstHugePage;

namespace {

// Free memory the allocator may keep at the top of its heaps; more goes back. The
// allocator's own sliding threshold stops at the same figure.
constexpr int kKeptFreeBytes = 64 << 20;
// Blocks from this size on get pages of their own, which go back when freed.
constexpr int kOwnPagesFrom = 32 << 20;
// The heap's first stretch, reserved at once. It stays below the size from which
// blocks get pages of their own, so that freeing it leaves it in the heap.
constexpr std::size_t kHugeHeapBytes = 24 << 20;
constexpr std::uintptr_t kHugePageBytes = 2 << 20;
// The allocator keeps a block's size just before the block.
constexpr std::uintptr_t kBlockSizeFieldBytes = sizeof(std::size_t);

// The kernel maps a huge page only at a boundary of its size.
std::uintptr_t HugePageBoundaryAtOrAbove(std::uintptr_t address)
{
    return (address + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
}

std::uintptr_t HugePageBoundaryAtOrBelow(std::uintptr_t address)
{
    return address & ~(kHugePageBytes - 1);
}

// Grows the heap by its first stretch and asks for transparent huge pages there.
// Where the system grants them on request, the first touch of 2 MB costs one page
// fault instead of 512: the window's widgets and its first picture come from here.
// Where it does not, nothing changes; the stretch costs address space only.
void AskForHugePagesInHeapStart()
{
    void* block = std::malloc(kHugeHeapBytes);
    if (block == nullptr)
        return;
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t begin = HugePageBoundaryAtOrAbove(start);
    const std::uintptr_t end = HugePageBoundaryAtOrBelow(start + kHugeHeapBytes);
    if (end <= begin) {
        std::free(block);
        return;
    }
    const bool asked = ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE) == 0;
    std::free(block);
    if (!asked)
        return;
    // The allocator hands out the freed stretch from its start, which lies below the
    // first boundary on small pages. That part is taken once and never touched, so
    // the next blocks start on the huge pages; it costs address space only.
    if (begin - start > kBlockSizeFieldBytes)
        HeapBelowFirstHugePage = std::malloc(begin - start - kBlockSizeFieldBytes);
}

} // namespace

// Never freed; outside the file's own names, so the block is not optimised away.
void* HeapBelowFirstHugePage = nullptr;

void KeepFreedMemoryForReuse()
{
    // Setting either turns off the allocator's own sliding thresholds.
    mallopt(M_MMAP_THRESHOLD, kOwnPagesFrom);
    mallopt(M_TRIM_THRESHOLD, kKeptFreeBytes);
    AskForHugePagesInHeapStart();
}
