/*
 * Wraps the POSIX calls of a save around one owned descriptor, where -1 means that none is open.
 * Reads and writes give their offset explicitly, so the descriptor's own position plays no part.
 * Failures come back as errno values, read right after the call that failed, and each caller
 * decides what they mean.
 */
#include "document/file/system_file.h"

#include <QRandomGenerator>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray hidden_name()
{
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name = ".velmor-";
    // sizeof counts the literal's closing NUL, and bounded() excludes its limit: 37 - 1 gives
    // indexes 0 to 35.
    for (int i = 0; i < 8; ++i)
        name += letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)];
    return name;
}

int error_of(int result)
{
    return result == 0 ? 0 : errno;
}

} // namespace

SystemFile::~SystemFile()
{
    close();
}

SystemFile::SystemFile(SystemFile &&other) noexcept : fd(std::exchange(other.fd, -1)) {}

SystemFile &SystemFile::operator=(SystemFile &&other) noexcept
{
    // Without this test, moving an object onto itself would close its own file.
    if (this != &other) {
        close();
        fd = std::exchange(other.fd, -1);
    }
    return *this;
}

int SystemFile::open_existing(const QByteArray &path, Access access)
{
    close();
    const int mode = access == Access::Read ? O_RDONLY : O_WRONLY;
    // O_NOFOLLOW concerns the last part of the path only: links among its folders are still
    // followed.
    fd = ::open(path.constData(), mode | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    return fd >= 0 ? 0 : errno;
}

int SystemFile::create(const QByteArray &path, unsigned mode)
{
    close();
    // Opened for reading too, because a copy or temporary file may later be the source of
    // copy_from. The umask still narrows `mode`: 0666 under 022 gives 0644.
    fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, static_cast<mode_t>(mode));
    return fd >= 0 ? 0 : errno;
}

int SystemFile::create_in(const QByteArray &folder, QByteArrayView suffix, unsigned mode, QByteArray &name)
{
    for (int attempt = 0;; ++attempt) {
        const QByteArray candidate = QByteArray(folder).append('/').append(hidden_name()).append(suffix);
        const int code = create(candidate, mode);
        if (code == 0)
            name = candidate;
        // Only a taken name is worth another draw, up to 101 tries in all; `name` is left
        // untouched on failure.
        if (code != EEXIST || attempt == 100)
            return code;
    }
}

void SystemFile::close()
{
    // Only ever closed after its data was synced or once it no longer matters: a late error
    // of close() has nothing left to say.
    if (fd >= 0)
        ::close(fd);
    // Makes a second close, such as the destructor's, do nothing.
    fd = -1;
}

int SystemFile::status(struct stat &info) const
{
    return error_of(::fstat(fd, &info));
}

int SystemFile::write_at(QByteArrayView bytes, qint64 offset)
{
    const char *at = bytes.data();
    qint64 left = bytes.size();
    // pwrite may take fewer bytes than asked: if 4 of 10 go in at offset 0, the next turn writes 6
    // at offset 4.
    while (left > 0) {
        const ssize_t done = ::pwrite(fd, at, static_cast<size_t>(left), static_cast<off_t>(offset));
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0)
            return errno;
        at += done;
        left -= done;
        offset += done;
    }
    return 0;
}

// Never shortens this file: when it was longer than `source`, its old tail stays until the caller
// truncates to `copied`.
int SystemFile::copy_from(const SystemFile &source, qint64 &copied)
{
    copied = 0;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::pread(source.fd, buffer.data(), static_cast<size_t>(buffer.size()), copied);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            return 0;
        if (const int code = write_at(QByteArrayView(buffer.constData(), got), copied); code != 0)
            return code;
        copied += got;
    }
}

int SystemFile::truncate(qint64 size)
{
    return error_of(::ftruncate(fd, static_cast<off_t>(size)));
}

int SystemFile::reserve(qint64 size)
{
#ifdef FALLOC_FL_KEEP_SIZE
    // fallocate rejects a length of zero, so an empty file must not reach it.
    if (size <= 0 || ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0)
        return 0;
    return errno == EOPNOTSUPP || errno == ENOSYS ? 0 : errno;
#else
    return 0;
#endif
}

int SystemFile::sync()
{
    return error_of(::fsync(fd));
}

int SystemFile::status_at(const QByteArray &path, struct stat &info)
{
    return error_of(::lstat(path.constData(), &info));
}

int SystemFile::check_writable(const QByteArray &path)
{
    // AT_EACCESS checks the effective user, the one open() goes by, instead of the real one.
    return error_of(::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS));
}

int SystemFile::rename(const QByteArray &from, const QByteArray &to)
{
    return error_of(::rename(from.constData(), to.constData()));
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
    // The code was saved before close, which may change errno.
    return code;
}

QByteArray SystemFile::folder_of(const QByteArray &path)
{
    // "a" gives ".", "/a" gives "/" and "/x/a" gives "/x".
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return ".";
    return slash == 0 ? QByteArray("/") : path.left(slash);
}
