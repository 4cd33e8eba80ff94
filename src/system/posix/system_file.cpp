/*
 * Does the file work through POSIX calls, answering 0 or the errno value a failed call left. The
 * opening calls first close what the object held, then store the new descriptor, or -1 on failure;
 * the calls on an open file use that descriptor, and the static ones take a path. The three status
 * calls share `status_by`, which fills the caller's FileStatus only on success.
 */
#include "system/system_file.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int error_of(int result)
{
    // The system call runs as the argument, before this body, so errno is still its own. On
    // success errno is not looked at, since it may hold an earlier failure.
    return result == 0 ? 0 : errno;
}

int fd_of(qintptr handle)
{
    return static_cast<int>(handle);
}

FileStatus::Kind kind_of(mode_t mode)
{
    if (S_ISREG(mode))
        return FileStatus::Kind::File;
    if (S_ISDIR(mode))
        return FileStatus::Kind::Folder;
    if (S_ISLNK(mode))
        return FileStatus::Kind::Link;
    if (S_ISFIFO(mode))
        return FileStatus::Kind::Pipe;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return FileStatus::Kind::Device;
    if (S_ISSOCK(mode))
        return FileStatus::Kind::Socket;
    return FileStatus::Kind::Other;
}

FileStatus status_from(const struct stat &info)
{
    FileStatus status;
    status.kind = kind_of(info.st_mode);
    status.stamp.device = static_cast<quint64>(info.st_dev);
    status.stamp.inode = static_cast<quint64>(info.st_ino);
    status.stamp.size = static_cast<qint64>(info.st_size);
    status.stamp.modified_seconds = static_cast<qint64>(info.st_mtim.tv_sec);
    status.stamp.modified_nanoseconds = static_cast<qint64>(info.st_mtim.tv_nsec);
    status.links = static_cast<qint64>(info.st_nlink);
    return status;
}

int status_by(int result, const struct stat &info, FileStatus &status)
{
    if (result != 0)
        return errno;
    // `info` refers to the very buffer the call filled, so it is complete here whatever order the
    // arguments were evaluated in.
    status = status_from(info);
    return 0;
}

} // namespace

int SystemFile::open_existing(const QByteArray &path, Access access)
{
    close();
    const int mode = access == Access::Read ? O_RDONLY : O_WRONLY;
    // O_NOFOLLOW refuses a link only as the last part of the path; links among the folders before
    // it are still followed. O_NOCTTY keeps a terminal from becoming the process's own, and
    // O_CLOEXEC keeps the descriptor out of programs it starts.
    const int fd = ::open(path.constData(), mode | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    handle = fd;
    return fd >= 0 ? 0 : errno;
}

int SystemFile::open_to_read(const QByteArray &path)
{
    close();
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    handle = fd;
    return fd >= 0 ? 0 : errno;
}

int SystemFile::create(const QByteArray &path, unsigned mode)
{
    close();
    // O_EXCL fails with EEXIST when the name is taken, even by a link to nothing; `create_in`
    // relies on that to try another name. The umask may still take bits away from `mode`.
    const int fd =
        ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, static_cast<mode_t>(mode));
    handle = fd;
    return fd >= 0 ? 0 : errno;
}

void SystemFile::close()
{
    // Only ever closed after its data was synced or once it no longer matters: a late error
    // of close() has nothing left to say.
    if (handle != -1)
        ::close(fd_of(handle));
    handle = -1;
}

int SystemFile::status(FileStatus &info) const
{
    struct stat found {};
    return status_by(::fstat(fd_of(handle), &found), found, info);
}

int SystemFile::read(char *into, qint64 size, qint64 &got)
{
    for (;;) {
        const ssize_t done = ::read(fd_of(handle), into, static_cast<size_t>(size));
        if (done < 0 && errno == EINTR)
            continue;
        // One call may give fewer bytes than asked for before the end of the file, so only a `got`
        // of 0 with code 0 means the end.
        got = done < 0 ? 0 : done;
        return done < 0 ? errno : 0;
    }
}

int SystemFile::write_at(QByteArrayView bytes, qint64 offset)
{
    const char *at = bytes.data();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t done = ::pwrite(fd_of(handle), at, static_cast<size_t>(left), static_cast<off_t>(offset));
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0)
            return errno;
        // A partial write moves all three on: of 10 bytes at offset 100, if 6 are taken, the next
        // call writes 4 at offset 106.
        at += done;
        left -= done;
        offset += done;
    }
    return 0;
}

int SystemFile::read_at(char *into, qint64 size, qint64 offset, qint64 &got) const
{
    for (;;) {
        const ssize_t done = ::pread(fd_of(handle), into, static_cast<size_t>(size), static_cast<off_t>(offset));
        if (done < 0 && errno == EINTR)
            continue;
        got = done < 0 ? 0 : done;
        return done < 0 ? errno : 0;
    }
}

int SystemFile::truncate(qint64 size)
{
    return error_of(::ftruncate(fd_of(handle), static_cast<off_t>(size)));
}

int SystemFile::reserve(qint64 size)
{
#ifdef FALLOC_FL_KEEP_SIZE
    // fallocate rejects a length of 0, so an empty size counts as done without a call.
    if (size <= 0 || ::fallocate(fd_of(handle), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0)
        return 0;
    return errno == EOPNOTSUPP || errno == ENOSYS ? 0 : errno;
#else
    Q_UNUSED(size);
    return 0;
#endif
}

int SystemFile::sync()
{
    return error_of(::fsync(fd_of(handle)));
}

int SystemFile::replace(const QByteArray &name, const QByteArray &to, FileStamp &)
{
    // A rename keeps the file's inode, size and modification time, so the stamp is left as it is.
    // Both paths must be on one file system, else this fails with EXDEV.
    return error_of(::rename(name.constData(), to.constData()));
}

int SystemFile::status_at(const QByteArray &path, FileStatus &info)
{
    struct stat found {};
    return status_by(::lstat(path.constData(), &found), found, info);
}

int SystemFile::status_of(const QByteArray &path, FileStatus &info)
{
    struct stat found {};
    return status_by(::stat(path.constData(), &found), found, info);
}

int SystemFile::check_writable(const QByteArray &path)
{
    // AT_EACCESS asks for the effective user, the one that counts when a file is opened; without
    // it the real user would be checked.
    return error_of(::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS));
}

int SystemFile::remove(const QByteArray &path)
{
    return error_of(::unlink(path.constData()));
}

int SystemFile::sync_folder(const QByteArray &folder)
{
    const int folder_fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd < 0)
        return errno;
    // Some file systems cannot sync a folder, and need not.
    const int code = ::fsync(folder_fd) == 0 || errno == EINVAL ? 0 : errno;
    ::close(folder_fd);
    // The code was taken before the close, which may overwrite errno.
    return code;
}

QByteArray SystemFile::folder_of(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return ".";
    // "notes.txt" gives ".", "/notes.txt" gives "/", and "/home/notes.txt" gives "/home"; without
    // the special case the second would come out empty.
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

bool SystemFile::lines_end_with_crlf()
{
    return false;
}

QByteArray SystemFile::encode_path(const QString &path)
{
    return QFile::encodeName(path);
}

QString SystemFile::decode_path(const QByteArray &path)
{
    return QFile::decodeName(path);
}
