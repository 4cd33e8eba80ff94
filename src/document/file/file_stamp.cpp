/*
 * Reduces what stat reports to a FileStamp: device and inode, size and modification time to the
 * nanosecond.
 */
#include "document/file/file_stamp.h"

#include <QFile>

#include <sys/stat.h>

FileStamp FileStamp::from(const struct stat &info)
{
    FileStamp stamp;
    stamp.device = static_cast<quint64>(info.st_dev);
    stamp.inode = static_cast<quint64>(info.st_ino);
    stamp.size = static_cast<qint64>(info.st_size);
    stamp.modified_seconds = static_cast<qint64>(info.st_mtim.tv_sec);
    stamp.modified_nanoseconds = static_cast<qint64>(info.st_mtim.tv_nsec);
    return stamp;
}

std::optional<FileStamp> FileStamp::of(const QString &path)
{
    struct stat info {};
    // stat follows links, so a link gets its target's stamp; a failed call or anything but a
    // regular file gives none.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return from(info);
}
