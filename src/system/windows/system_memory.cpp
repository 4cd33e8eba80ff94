#include "system/system_memory.h"

#include <malloc.h>

void *SystemMemory::allocate_huge(std::size_t size) noexcept
{
    return _aligned_malloc(size, huge_page);
}

void SystemMemory::release_huge(void *block) noexcept
{
    _aligned_free(block);
}

// Large pages on Windows need a privilege that users do not have.
void SystemMemory::prefer_huge_pages(void *, std::size_t) noexcept {}
