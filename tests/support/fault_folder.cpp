/*
 * Makes saving fail through the kernel itself, with mounts, inode flags, mode bits and thread
 * capabilities. A fault that needs undoing sets a field once it is in place, and lift() goes by
 * those fields; the destructor calls it before detaching the folder's own file system. Filling up
 * and turning read-only need mount_small_file_system() first, so that they never touch the disk
 * the folder lies on.
 */
#include "support/fault_folder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Reads errno, so it has to run before another call can change it.
QString system_error(const char *what)
{
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what), QString::fromLocal8Bit(std::strerror(errno)));
}

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// The raw capability calls: no libcap is needed for one bit of the calling thread.
bool read_caps(__user_cap_data_struct (&data)[2])
{
    // Version 3 splits each capability set into two 32-bit words, hence the array of two; pid 0
    // means the calling thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capget, &header, data) == 0;
}

bool write_caps(__user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capset, &header, data) == 0;
}

} // namespace

FaultFolder::FaultFolder(const QString &path) : root(path)
{
    QDir().mkpath(root);
}

FaultFolder::~FaultFolder()
{
    lift();
    // A lazy detach works even while something still holds a file open in there.
    if (mounted)
        umount2(native(root).constData(), MNT_DETACH);
}

QString FaultFolder::file_path(const QString &name) const
{
    return QDir(root).filePath(name);
}

QStringList FaultFolder::entries() const
{
    return QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

QString FaultFolder::mount_small_file_system(int kibibytes)
{
    const QByteArray options = "size=" + QByteArray::number(kibibytes) + "k,mode=0755";
    if (mount("tmpfs", native(root).constData(), "tmpfs", 0, options.constData()) != 0)
        return system_error("mount tmpfs");
    mounted = true;
    return {};
}

QString FaultFolder::fill_up()
{
    if (!mounted)
        return QStringLiteral("no file system of its own to fill");
    const int fd = ::open(native(file_path(QStringLiteral("filler"))).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return system_error("open filler");
    const QByteArray block(4096, 'f');
    // The last write is a short one; the next is refused with ENOSPC.
    while (::write(fd, block.constData(), static_cast<size_t>(block.size())) > 0) {
    }
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full ? QString() : system_error("fill");
}

QString FaultFolder::make_read_only()
{
    if (!mounted)
        return QStringLiteral("no file system of its own to make read-only");
    // The kernel refuses this with EBUSY while a file in there is open for writing.
    if (mount(nullptr, native(root).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        return system_error("remount read-only");
    return {};
}

QString FaultFolder::make_immutable()
{
    return set_immutable(true);
}

QString FaultFolder::refuse_writes_by_permission()
{
    if (::chmod(native(root).constData(), 0555) != 0)
        return system_error("chmod");
    // Noted before the capability is dropped, so lift() restores the mode even if that step fails.
    permission_bits_changed = true;
    return obey_permissions(true);
}

QString FaultFolder::refuse_changing_owners()
{
    const QString refused = drop_capability(CAP_CHOWN, true);
    owners_refused = refused.isEmpty();
    return refused;
}

QString FaultFolder::mount_on_itself(const QString &file)
{
    if (mount(native(file).constData(), native(file).constData(), nullptr, MS_BIND, nullptr) != 0)
        return system_error("bind mount");
    // Only one path is kept, so lift() has to come before another file is mounted on itself.
    mounted_file = file;
    return {};
}

QString FaultFolder::lift()
{
    QString refused;
    if (!mounted_file.isEmpty()) {
        if (umount2(native(mounted_file).constData(), MNT_DETACH) == 0)
            mounted_file.clear();
        else
            refused = system_error("unmount the file");
    }
    if (permissions_obeyed)
        refused = obey_permissions(false);
    if (owners_refused) {
        const QString back = drop_capability(CAP_CHOWN, false);
        if (back.isEmpty())
            owners_refused = false;
        else
            refused = back;
    }
    if (permission_bits_changed && ::chmod(native(root).constData(), 0755) == 0)
        permission_bits_changed = false;
    if (immutable)
        refused = set_immutable(false);
    // Without MS_RDONLY the remount makes it writable again, and the larger size gives room with
    // the filler still there: a 64 KiB file system grows to 16 MiB.
    if (mounted && mount(nullptr, native(root).constData(), nullptr, MS_REMOUNT, "size=16m") != 0)
        refused = system_error("remount writable");
    return refused;
}

// On a folder the flag stops names from being added, removed or renamed; files already in it can
// still be written.
QString FaultFolder::set_immutable(bool on)
{
    const int fd = ::open(native(root).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return system_error("open folder");
    int flags = 0;
    QString refused;
    if (ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
        refused = system_error("read file flags");
    } else {
        // The other flags are written back as read, since the ioctl replaces the whole set.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        if (ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0)
            refused = system_error("set the immutable flag");
        else
            immutable = on;
    }
    ::close(fd);
    return refused;
}

// Root passes permission bits through CAP_DAC_OVERRIDE; taking it out of the effective set
// of this thread makes the bits count, and keeping it permitted lets it come back.
QString FaultFolder::obey_permissions(bool on)
{
    // Without root the bits count already; permissions_obeyed stays false, so lift() has nothing
    // to give back.
    if (geteuid() != 0)
        return {};
    const QString refused = drop_capability(CAP_DAC_OVERRIDE, on);
    if (refused.isEmpty())
        permissions_obeyed = on;
    return refused;
}

// Only the effective set changes: the capability stays permitted and can come back.
QString FaultFolder::drop_capability(int capability, bool drop)
{
    __user_cap_data_struct data[2]{};
    if (!read_caps(data))
        return system_error("capget");
    // The capability's number picks the word and the bit: CAP_CHOWN is 0, so word 0 and mask 1;
    // CAP_DAC_OVERRIDE is 1, so word 0 and mask 2. The sets were read first because capset writes
    // them all.
    const auto bit = static_cast<std::uint32_t>(CAP_TO_MASK(capability));
    auto &effective = data[CAP_TO_INDEX(capability)].effective;
    effective = drop ? (effective & ~bit) : (effective | bit);
    if (!write_caps(data))
        return system_error("capset");
    return {};
}
