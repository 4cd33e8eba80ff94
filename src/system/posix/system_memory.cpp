#include "system/system_memory.h"

#include <QFile>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// A line of /proc/meminfo or of a control group's file, as a number of bytes.
std::optional<qint64> number_in(const QString &path, const QByteArray &key = {})
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (!line.startsWith(key))
            continue;
        const QList<QByteArray> words = line.mid(key.size()).simplified().split(' ');
        bool ok = false;
        const qint64 value = words.value(0).toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        return words.value(1) == "kB" ? value * 1024 : value;
    }
    return std::nullopt;
}

// What the process's control group (version 2) still allows, when it sets a limit.
std::optional<qint64> control_group_room()
{
    QFile membership(QStringLiteral("/proc/self/cgroup"));
    if (!membership.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    while (!membership.atEnd()) {
        const QByteArray line = membership.readLine().trimmed();
        if (!line.startsWith("0::"))
            continue;
        const QString group = QStringLiteral("/sys/fs/cgroup") + QString::fromUtf8(line.mid(3));
        const std::optional<qint64> limit = number_in(group + QStringLiteral("/memory.max"));
        const std::optional<qint64> used = number_in(group + QStringLiteral("/memory.current"));
        if (!limit || !used)
            return std::nullopt; // no limit ("max"), or no memory controller
        return std::max<qint64>(0, *limit - *used);
    }
    return std::nullopt;
}

} // namespace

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
    const std::uintptr_t first = (from + huge_page - 1) & ~(huge_page - 1);
    const std::uintptr_t last = (from + size) & ~(huge_page - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
#else
    Q_UNUSED(start);
    Q_UNUSED(size);
#endif
}

qint64 SystemMemory::available()
{
    std::optional<qint64> available = number_in(QStringLiteral("/proc/meminfo"), "MemAvailable:");
    if (!available) {
        const long pages = ::sysconf(_SC_PHYS_PAGES);
        const long page_size = ::sysconf(_SC_PAGESIZE);
        available = pages > 0 && page_size > 0 ? qint64(pages) * page_size : std::numeric_limits<qint64>::max();
    }
    if (const std::optional<qint64> room = control_group_room())
        available = std::min(*available, *room);
    return *available;
}
