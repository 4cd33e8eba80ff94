#include "system/save_target.h"

#include "system/system_file.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The kernel's rule where fs.protected_symlinks is on, kept whatever the machine's setting:
// in a sticky folder that anyone may write, a link is followed only when it belongs to this
// user or to the folder's owner. Another user's link there could send the text, or a new
// file, anywhere this user may write.
int may_follow(const struct stat &link, const QByteArray &folder)
{
    struct stat place {};
    if (::stat(folder.constData(), &place) != 0)
        return errno;
    const bool shared = (place.st_mode & S_ISVTX) && (place.st_mode & S_IWOTH);
    return !shared || link.st_uid == ::geteuid() || link.st_uid == place.st_uid ? 0 : EACCES;
}

QByteArray link_content(const QByteArray &path, qint64 size, int &code)
{
    QByteArray target(size + 1, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::readlink(path.constData(), target.data(), static_cast<size_t>(target.size()));
        if (got < 0) {
            code = errno;
            return {};
        }
        if (got < target.size())
            return target.left(got);
        // Changed since it was looked at.
        target.resize(target.size() * 2);
    }
}

} // namespace

QByteArray SaveTarget::resolve(const QByteArray &path, int &code)
{
    code = 0;
    QByteArray current = path;
    for (int hops = 0;; ++hops) {
        struct stat info {};
        if (::lstat(current.constData(), &info) != 0) {
            // Nothing there yet: the save creates it.
            if (errno == ENOENT)
                return current;
            code = errno;
            return {};
        }
        if (!S_ISLNK(info.st_mode))
            return current;
        if (hops == 40) {
            code = ELOOP;
            return {};
        }
        const QByteArray folder = SystemFile::folder_of(current);
        code = may_follow(info, folder);
        const QByteArray target = code == 0 ? link_content(current, info.st_size, code) : QByteArray();
        if (code != 0)
            return {};
        current = target.startsWith('/') ? target : QByteArray(folder).append('/').append(target);
    }
}
