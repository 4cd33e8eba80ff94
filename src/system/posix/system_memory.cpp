/*
 * Hands out blocks aligned to huge pages and advises the kernel to back them with such pages.
 */
#include "system/system_memory.h"

#include <cstdint>
#include <cstdlib>

#include <sys/mman.h>

void *SystemMemory::allocate_huge(std::size_t size) noexcept
{
    void *block = std::aligned_alloc(huge_page, size);
    if (block)
        prefer_huge_pages(block, size);
    return block;
}

void SystemMemory::release_huge(void *block) noexcept
{
    std::free(block);
}

void SystemMemory::prefer_huge_pages(void *start, std::size_t size) noexcept
{
#ifdef MADV_HUGEPAGE
    const auto from = reinterpret_cast<std::uintptr_t>(start);
    // Rounds inward, so that no memory outside the range is advised: 6 MiB starting at 3 MiB gives
    // 4 to 8 MiB.
    const std::uintptr_t first = (from + huge_page - 1) & ~(huge_page - 1);
    const std::uintptr_t last = (from + size) & ~(huge_page - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
#else
    Q_UNUSED(start);
    Q_UNUSED(size);
#endif
}
