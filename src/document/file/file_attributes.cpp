#include "document/file/file_attributes.h"

#include "document/file/system_file.h"

#include <algorithm>
#include <cerrno>
#include <optional>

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

} // namespace

FileAttributes FileAttributes::of(const SystemFile &file, const struct stat &info)
{
    FileAttributes attributes;
    attributes.owner = info.st_uid;
    attributes.group = info.st_gid;
    attributes.mode = info.st_mode & 07777;
    const std::optional<QList<QByteArray>> names = attribute_names(file.descriptor());
    if (!names) {
        attributes.complete = false;
        return attributes;
    }
    for (const QByteArray &name : *names) {
        std::optional<QByteArray> value = attribute_value(file.descriptor(), name);
        if (!value)
            attributes.complete = false;
        else
            attributes.extended.append({name, std::move(*value)});
    }
    return attributes;
}

bool FileAttributes::give_to(SystemFile &file) const
{
    if (!complete)
        return false;
    const int fd = file.descriptor();
    struct stat info {};
    if (file.status(info) != 0)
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
        const bool kept = std::any_of(extended.begin(), extended.end(), [&](const auto &e) { return e.first == name; });
        if (!kept && ::fremovexattr(fd, name.constData()) != 0)
            return false;
    }
    for (const auto &[name, value] : extended) {
        if (::fsetxattr(fd, name.constData(), value.constData(), static_cast<size_t>(value.size()), 0) != 0)
            return false;
    }

    // Last, so that the access list's mask agrees with the group bits, as on the old file.
    if (::fchmod(fd, static_cast<mode_t>(mode)) != 0 || file.status(info) != 0)
        return false;
    // The system quietly drops a set-group-ID bit that this user may not set.
    return info.st_uid == owner && info.st_gid == group && (info.st_mode & 07777) == mode;
}
