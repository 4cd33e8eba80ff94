#pragma once

#include "system/system_memory.h"

#include <cstddef>
#include <new>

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
        void *block = SystemMemory::allocate_huge(rounded);
        if (!block)
            throw std::bad_alloc();
        return static_cast<T *>(block);
    }

    void deallocate(T *block, std::size_t count) noexcept
    {
        if (count * sizeof(T) < big)
            ::operator delete(block);
        else
            SystemMemory::release_huge(block);
    }

    template <typename U>
    bool operator==(const BigAllocator<U> &) const noexcept
    {
        return true;
    }

private:
    static constexpr std::size_t huge_page = SystemMemory::huge_page;
    static constexpr std::size_t big = 4 * huge_page;
};
