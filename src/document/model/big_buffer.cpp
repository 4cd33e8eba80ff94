#include "document/model/big_buffer.h"

#include <QtGlobal>
#include <cstdint>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

QByteArray BigBuffer::allocate(qsizetype size)
{
    QByteArray bytes(capacity_for(size), Qt::Uninitialized);
    bytes.truncate(size);
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t huge_page = std::uintptr_t(2) << 20;
    if (size >= qsizetype(4 * huge_page)) {
        // Only whole huge pages inside the block can be asked for.
        const auto start = reinterpret_cast<std::uintptr_t>(bytes.data());
        const std::uintptr_t first = (start + huge_page - 1) & ~(huge_page - 1);
        const std::uintptr_t last = (start + static_cast<std::uintptr_t>(bytes.capacity())) & ~(huge_page - 1);
        if (last > first)
            madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
    }
#endif
    return bytes;
}
