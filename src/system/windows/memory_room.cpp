#include "system/memory_room.h"

#include <algorithm>
#include <limits>

#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

namespace {

constexpr qint64 unlimited = std::numeric_limits<qint64>::max();

void narrow(MemoryRoom::Figures &figures, qint64 limit, qint64 available)
{
    figures.limit = std::min(figures.limit, limit);
    figures.available = std::min(figures.available, std::max<qint64>(0, available));
}

} // namespace

// Windows gives its figures through calls, not files: `root` has nothing to point at here.
MemoryRoom::Figures MemoryRoom::read(const QString &)
{
    Figures figures{unlimited, unlimited};
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (GlobalMemoryStatusEx(&status)) {
        narrow(figures, static_cast<qint64>(status.ullTotalPhys), static_cast<qint64>(status.ullAvailPhys));
        // What the process's address space and the system's commit limit leave.
        narrow(figures, static_cast<qint64>(status.ullTotalVirtual), static_cast<qint64>(status.ullAvailVirtual));
        narrow(figures, static_cast<qint64>(status.ullTotalPageFile), static_cast<qint64>(status.ullAvailPageFile));
    }
    // A job object (a container, a service, a sandbox) may limit the process, or all of the
    // job's processes together. The job reports only the most it ever used at once, which is
    // counted as still in use: a figure never too hopeful.
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION job{};
    PROCESS_MEMORY_COUNTERS_EX used{};
    if (QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &job, sizeof job, nullptr)
        && GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS *>(&used), sizeof used)) {
        const auto flags = job.BasicLimitInformation.LimitFlags;
        if (flags & JOB_OBJECT_LIMIT_PROCESS_MEMORY)
            narrow(figures, static_cast<qint64>(job.ProcessMemoryLimit),
                   static_cast<qint64>(job.ProcessMemoryLimit) - static_cast<qint64>(used.PrivateUsage));
        if (flags & JOB_OBJECT_LIMIT_JOB_MEMORY)
            narrow(figures, static_cast<qint64>(job.JobMemoryLimit),
                   static_cast<qint64>(job.JobMemoryLimit) - static_cast<qint64>(job.PeakJobMemoryUsed));
    }
    return figures;
}

// Windows' heap copies a block it grows, big or small.
qint64 MemoryRoom::growth(qint64 old_size, qint64 new_size)
{
    return new_size <= old_size ? 0 : new_size;
}
