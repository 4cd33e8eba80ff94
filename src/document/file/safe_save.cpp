#include "document/file/safe_save.h"

#include "document/file/system_error.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Short, so that it fits beside every name the system allows; hidden, so that a file
// manager does not show it during the save.
QByteArray temporary_name()
{
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name = ".velmor-";
    for (int i = 0; i < 8; ++i)
        name += letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)];
    return name;
}

// A link is followed to the file it names, which is the one replaced: the link stays.
std::optional<QString> resolved_target(const QString &path, int &code)
{
    QString resolved = path;
    for (int hops = 0; QFileInfo(resolved).isSymLink(); ++hops) {
        if (hops == 40) {
            code = ELOOP;
            return std::nullopt;
        }
        resolved = QFileInfo(resolved).symLinkTarget();
    }
    return resolved;
}

} // namespace

SafeSave::SafeSave(const QString &path) : target(path) {}

SafeSave::~SafeSave()
{
    discard();
}

bool SafeSave::fail(int code)
{
    return fail(SystemError::text(code));
}

bool SafeSave::fail(const QString &why)
{
    if (reason.isEmpty())
        reason = why;
    discard();
    return false;
}

void SafeSave::discard()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    if (!temporary.isEmpty())
        ::unlink(temporary.constData());
    temporary.clear();
}

bool SafeSave::open()
{
    int code = 0;
    const std::optional<QString> resolved = resolved_target(target, code);
    if (!resolved)
        return fail(code);
    final_name = QFile::encodeName(*resolved);
    folder = QFile::encodeName(QFileInfo(*resolved).absolutePath());

    struct stat old {};
    if (::stat(final_name.constData(), &old) == 0) {
        if (const QString kind = SystemError::not_a_regular_file(old.st_mode); !kind.isEmpty())
            return fail(kind);
        // A file its owner made read-only stays so: it is not replaced behind the protection.
        if (::faccessat(AT_FDCWD, final_name.constData(), W_OK, AT_EACCESS) != 0)
            return fail(errno);
        replacing = true;
        owner = old.st_uid;
        group = old.st_gid;
        permissions = old.st_mode & 07777;
    } else if (errno != ENOENT) {
        return fail(errno);
    }

    // Only the owner may read it while it is written; a new file gets the usual bits.
    const mode_t mode = replacing ? 0600 : 0666;
    for (int attempt = 0; fd < 0; ++attempt) {
        const QByteArray name = folder + '/' + temporary_name();
        fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
        if (fd >= 0)
            temporary = name;
        else if (errno != EEXIST || attempt == 100)
            return fail(errno);
    }
    return true;
}

bool SafeSave::write(QByteArrayView bytes)
{
    if (fd < 0)
        return false;
    const char *at = bytes.data();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t done = ::write(fd, at, static_cast<size_t>(left));
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0)
            return fail(errno);
        at += done;
        left -= done;
        size += done;
    }
    return true;
}

bool SafeSave::commit()
{
    if (fd < 0)
        return false;
    // A full disk or a failing device may only say so here.
    if (::fsync(fd) != 0)
        return fail(errno);
    if (replacing) {
        // Who may set them: the owner back only with the right to do so, the group if the
        // user belongs to it; the permission bits always, after the owner (which clears some).
        if (::fchown(fd, owner, group) != 0 && ::fchown(fd, static_cast<uid_t>(-1), group) != 0) {
            // Neither is this user's to give: the file keeps the saving user's owner and group.
        }
        static_cast<void>(::fchmod(fd, permissions));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return fail(errno);
    if (info.st_size != size)
        return fail(EIO);
    written = FileStamp::from(info);
    const int closing = ::close(fd);
    fd = -1;
    if (closing != 0)
        return fail(errno);

    if (::rename(temporary.constData(), final_name.constData()) != 0)
        return fail(errno);
    temporary.clear();

    // The new name is an entry of the folder: it reaches the disk with the folder.
    const int folder_fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd < 0)
        return fail(errno);
    const bool synced = ::fsync(folder_fd) == 0 || errno == EINVAL;
    const int code = errno;
    ::close(folder_fd);
    return synced || fail(code);
}
