#pragma once

#include <QtGlobal>
#include <cstddef>

// Memory as the system gives it: big blocks, on huge pages where it has them. How much it can
// still give is MemoryRoom's.
class SystemMemory {
public:
    // The size of a huge page, which big blocks are aligned to.
    static constexpr std::size_t huge_page = std::size_t(2) << 20;

    // A block of `size` bytes, a whole number of huge pages, starting on one; null when the
    // system refuses it. It goes back with release().
    static void *allocate_huge(std::size_t size) noexcept;
    static void release_huge(void *block) noexcept;
    // Asks the system to back the whole huge pages of [start, start + size) with huge pages,
    // where it can: filling tens of megabytes of fresh memory a small page at a time costs
    // more than reading or decoding them.
    static void prefer_huge_pages(void *start, std::size_t size) noexcept;
};
