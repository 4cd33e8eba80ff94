#include "system/system_memory.h"

#include <algorithm>
#include <limits>
#include <malloc.h>

#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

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

qint64 SystemMemory::available()
{
    qint64 available = std::numeric_limits<qint64>::max();
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (GlobalMemoryStatusEx(&status))
        available = static_cast<qint64>(std::min(status.ullAvailPhys, status.ullAvailVirtual));
    // A job object (a container, a service, a sandbox) may limit the process, or all of its
    // processes together.
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION job{};
    PROCESS_MEMORY_COUNTERS_EX used{};
    if (QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &job, sizeof job, nullptr)
        && GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS *>(&used), sizeof used)) {
        const auto flags = job.BasicLimitInformation.LimitFlags;
        if (flags & JOB_OBJECT_LIMIT_PROCESS_MEMORY)
            available = std::min(available,
                                 static_cast<qint64>(job.ProcessMemoryLimit) - static_cast<qint64>(used.PrivateUsage));
        if (flags & JOB_OBJECT_LIMIT_JOB_MEMORY)
            available = std::min(available,
                                 static_cast<qint64>(job.JobMemoryLimit) - static_cast<qint64>(job.PeakJobMemoryUsed));
    }
    return std::max<qint64>(0, available);
}
