#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

// An allocator for containers that may grow to tens of megabytes (a million Find marks):
// their big blocks go on huge pages, as a whole text's do (see BigBuffer).
template <typename T>
class BigAllocator {
public:
    using value_type = T;

    BigAllocator() = default;
    template <typename U>
    BigAllocator(const BigAllocator<U> &) noexcept
    {
    }

    T *allocate(std::size_t count)
    {
        const std::size_t bytes = count * sizeof(T);
        if (bytes < big)
            return static_cast<T *>(::operator new(bytes));
        const std::size_t rounded = (bytes + huge_page - 1) / huge_page * huge_page;
        void *block = std::aligned_alloc(huge_page, rounded);
        if (!block)
            throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
        madvise(block, rounded, MADV_HUGEPAGE);
#endif
        return static_cast<T *>(block);
    }

    void deallocate(T *block, std::size_t count) noexcept
    {
        if (count * sizeof(T) < big)
            ::operator delete(block);
        else
            std::free(block);
    }

    template <typename U>
    bool operator==(const BigAllocator<U> &) const noexcept
    {
        return true;
    }

private:
    static constexpr std::size_t huge_page = std::size_t(2) << 20;
    static constexpr std::size_t big = 4 * huge_page;
};
