#include "system/file_attributes.h"

#include "system/system_file.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

// The names of the extended attributes of `fd` that this user can see; none where the file
// system has no extended attributes at all.
std::optional<QList<QByteArray>> attribute_names(int fd)
{
    QByteArray names;
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP || errno == ENOSYS ? std::make_optional(QList<QByteArray>()) : std::nullopt;
        names.resize(size);
        const ssize_t got = ::flistxattr(fd, names.data(), static_cast<size_t>(names.size()));
        if (got >= 0) {
            names.truncate(got);
            break;
        }
        // Another program added one in between.
        if (errno != ERANGE)
            return std::nullopt;
    }
    QList<QByteArray> list = names.split('\0');
    list.removeAll(QByteArray());
    return list;
}

std::optional<QByteArray> attribute_value(int fd, const QByteArray &name)
{
    QByteArray value;
    for (;;) {
        const ssize_t size = ::fgetxattr(fd, name.constData(), nullptr, 0);
        if (size < 0)
            return std::nullopt;
        value.resize(size);
        const ssize_t got = ::fgetxattr(fd, name.constData(), value.data(), static_cast<size_t>(value.size()));
        if (got >= 0) {
            value.truncate(got);
            return value;
        }
        if (errno != ERANGE)
            return std::nullopt;
    }
}

int fd_of(const SystemFile &file)
{
    return static_cast<int>(file.native_handle());
}

} // namespace

struct FileAttributes::Kept {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    QList<std::pair<QByteArray, QByteArray>> extended;
    bool complete = true;
};

FileAttributes FileAttributes::of(const SystemFile &file)
{
    auto attributes = std::make_shared<Kept>();
    const int fd = fd_of(file);
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        attributes->complete = false;
    attributes->owner = info.st_uid;
    attributes->group = info.st_gid;
    attributes->mode = info.st_mode & 07777;
    const std::optional<QList<QByteArray>> names = attribute_names(fd);
    if (!names)
        attributes->complete = false;
    for (const QByteArray &name : names.value_or(QList<QByteArray>())) {
        std::optional<QByteArray> value = attribute_value(fd, name);
        if (!value)
            attributes->complete = false;
        else
            attributes->extended.append({name, std::move(*value)});
    }
    FileAttributes result;
    result.kept = std::move(attributes);
    return result;
}

bool FileAttributes::give_to(SystemFile &file) const
{
    const auto &[owner, group, mode, extended, complete] = *kept;
    if (!complete)
        return false;
    const int fd = fd_of(file);
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return false;
    // The owner first: giving the file away clears bits and capabilities set before. Only
    // the owner and group this user may give: a file it may write but not own stays its
    // owner's, written in place.
    if ((info.st_uid != owner || info.st_gid != group) && ::fchown(fd, owner, group) != 0)
        return false;

    const std::optional<QList<QByteArray>> present = attribute_names(fd);
    if (!present)
        return false;
    for (const QByteArray &name : *present) {
        const bool wanted =
            std::any_of(extended.begin(), extended.end(), [&](const auto &e) { return e.first == name; });
        if (!wanted && ::fremovexattr(fd, name.constData()) != 0)
            return false;
    }
    for (const auto &[name, value] : extended) {
        if (::fsetxattr(fd, name.constData(), value.constData(), static_cast<size_t>(value.size()), 0) != 0)
            return false;
    }

    // Last, so that the access list's mask agrees with the group bits, as on the old file.
    if (::fchmod(fd, mode) != 0 || ::fstat(fd, &info) != 0)
        return false;
    // The system quietly drops a set-group-ID bit that this user may not set.
    return info.st_uid == owner && info.st_gid == group && (info.st_mode & 07777) == mode;
}
