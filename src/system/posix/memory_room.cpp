#include "system/memory_room.h"

#include <QFile>

#include <algorithm>
#include <limits>
#include <optional>

#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr qint64 unlimited = std::numeric_limits<qint64>::max();
// Control groups give their largest number, not a word, for "no limit" in version 1.
constexpr qint64 no_limit_from = qint64(1) << 60;
// glibc gives a block this big or bigger mappings of its own, which grow without a copy.
constexpr qint64 mapped_block = qint64(32) << 20;

// One limit and what it leaves.
struct Bound {
    qint64 limit = unlimited;
    qint64 available = unlimited;
};

void narrow(MemoryRoom::Figures &figures, const Bound &bound)
{
    figures.limit = std::min(figures.limit, bound.limit);
    figures.available = std::min(figures.available, std::max<qint64>(0, bound.available));
}

QString under(const QString &root, const QString &path)
{
    return root == QLatin1String("/") ? path : root + path;
}

// A small file of the system, whole; empty when it cannot be read.
QByteArray contents(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The number after `key` on a line of a "key value [kB]" list (meminfo, status, memory.stat).
std::optional<qint64> value_of(const QByteArray &list, QByteArrayView key)
{
    for (const QByteArray &line : list.split('\n')) {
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

// A control group's file that holds one number, or "max" for none.
std::optional<qint64> number_in(const QString &path)
{
    const QByteArray text = contents(path).trimmed();
    if (text == "max")
        return unlimited;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value >= no_limit_from ? unlimited : value;
}

Bound physical_memory(const QString &root)
{
    const QByteArray meminfo = contents(under(root, QStringLiteral("/proc/meminfo")));
    Bound bound;
    if (const std::optional<qint64> total = value_of(meminfo, "MemTotal:"))
        bound.limit = *total;
    else if (const long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGESIZE); pages > 0 && page > 0)
        bound.limit = qint64(pages) * page;
    bound.available = value_of(meminfo, "MemAvailable:").value_or(bound.limit);
    return bound;
}

// The process's own limit on `resource`, against what it uses of it now (`used_key` in its
// status): the address space it has mapped, or the part of it that is data.
Bound process_limit(int resource, const QByteArray &status, QByteArrayView used_key)
{
    struct rlimit limit {};
    if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY
        || limit.rlim_cur >= static_cast<rlim_t>(unlimited))
        return {};
    const auto most = static_cast<qint64>(limit.rlim_cur);
    return {most, most - value_of(status, used_key).value_or(0)};
}

// The folder of the process's control group in the hierarchy that /proc/self/mountinfo shows
// mounted with file system `type` (and, for version 1, the super option `controller`), where
// the group is `group` (from /proc/self/cgroup).
std::optional<QString> group_folder(const QString &root, QByteArrayView type, QByteArrayView controller,
                                    const QString &group)
{
    const QByteArray mounts = contents(under(root, QStringLiteral("/proc/self/mountinfo")));
    for (const QByteArray &line : mounts.split('\n')) {
        // id parent device root mount-point options [optional fields] - type source super-options
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-");
        if (dash < 5 || dash + 3 >= fields.size() || fields[dash + 1] != type)
            continue;
        if (!controller.isEmpty() && !fields[dash + 3].split(',').contains(controller))
            continue;
        const QString mount_root = QString::fromUtf8(fields[3]);
        const QString point = under(root, QString::fromUtf8(fields[4]));
        // Inside a container the mount's root may be the group itself.
        QString relative = group;
        if (mount_root != QLatin1String("/"))
            relative = group.startsWith(mount_root) ? group.mid(mount_root.size()) : QString();
        return relative.isEmpty() || relative == QLatin1String("/") ? point : point + relative;
    }
    return std::nullopt;
}

// The group named on the line of /proc/self/cgroup that `take` picks.
template <typename Take>
std::optional<QString> group_path(const QString &root, Take take)
{
    const QByteArray groups = contents(under(root, QStringLiteral("/proc/self/cgroup")));
    for (const QByteArray &line : groups.split('\n')) {
        // hierarchy-id:controllers:path
        const qsizetype first = line.indexOf(':');
        const qsizetype second = line.indexOf(':', first + 1);
        if (first < 0 || second < 0)
            continue;
        if (take(line.first(first), line.sliced(first + 1, second - first - 1).split(',')))
            return QString::fromUtf8(line.sliced(second + 1));
    }
    return std::nullopt;
}

// Version 2: every group from the process's up to the hierarchy's root may set memory.max;
// what is used counts the page cache, of which the inactive part is given back first.
Bound control_group_v2(const QString &root)
{
    const std::optional<QString> group =
        group_path(root, [](QByteArrayView id, const QList<QByteArray> &) { return id == "0"; });
    if (!group)
        return {};
    const std::optional<QString> folder = group_folder(root, "cgroup2", {}, *group);
    if (!folder)
        return {};
    const QString top = group_folder(root, "cgroup2", {}, QStringLiteral("/")).value_or(*folder);
    Bound bound;
    for (QString at = *folder; at.startsWith(top); at = at.left(std::max<qsizetype>(0, at.lastIndexOf(u'/')))) {
        const std::optional<qint64> most = number_in(at + QStringLiteral("/memory.max"));
        const std::optional<qint64> used = number_in(at + QStringLiteral("/memory.current"));
        if (most && used && *most != unlimited) {
            const qint64 cache = value_of(contents(at + QStringLiteral("/memory.stat")), "inactive_file ").value_or(0);
            bound.limit = std::min(bound.limit, *most);
            bound.available = std::min(bound.available, *most - *used + cache);
        }
        if (at == top)
            break;
    }
    return bound;
}

// Version 1: the memory controller's group gives its own limit and, in memory.stat, the
// least of its ancestors' as well.
Bound control_group_v1(const QString &root)
{
    const std::optional<QString> group = group_path(
        root, [](QByteArrayView, const QList<QByteArray> &controllers) { return controllers.contains("memory"); });
    if (!group)
        return {};
    const std::optional<QString> folder = group_folder(root, "cgroup", "memory", *group);
    if (!folder)
        return {};
    const QByteArray stat = contents(*folder + QStringLiteral("/memory.stat"));
    qint64 most = number_in(*folder + QStringLiteral("/memory.limit_in_bytes")).value_or(unlimited);
    if (const std::optional<qint64> inherited = value_of(stat, "hierarchical_memory_limit "))
        most = std::min(most, *inherited >= no_limit_from ? unlimited : *inherited);
    const std::optional<qint64> used = number_in(*folder + QStringLiteral("/memory.usage_in_bytes"));
    if (most == unlimited || !used)
        return {};
    return {most, most - *used + value_of(stat, "total_inactive_file ").value_or(0)};
}

} // namespace

MemoryRoom::Figures MemoryRoom::read(const QString &root)
{
    Figures figures{unlimited, unlimited};
    narrow(figures, physical_memory(root));
    const QByteArray status = contents(under(root, QStringLiteral("/proc/self/status")));
    narrow(figures, process_limit(RLIMIT_AS, status, "VmSize:"));
    narrow(figures, process_limit(RLIMIT_DATA, status, "VmData:"));
    narrow(figures, control_group_v2(root));
    narrow(figures, control_group_v1(root));
    return figures;
}

qint64 MemoryRoom::growth(qint64 old_size, qint64 new_size)
{
    if (new_size <= old_size)
        return 0;
    return old_size >= mapped_block ? new_size - old_size : new_size;
}
