#include "system/system_file.h"

#include "system/windows/wide_path.h"

#include <QDir>

#include <algorithm>

#include <windows.h>

namespace {

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// ReadFile and WriteFile take at most this much at once.
constexpr qint64 most_at_once = qint64(1) << 30;

HANDLE handle_of(qintptr handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

qintptr handle_from(HANDLE handle)
{
    return reinterpret_cast<qintptr>(handle);
}

int last_error()
{
    return static_cast<int>(GetLastError());
}

int error_unless(BOOL done)
{
    return done ? 0 : last_error();
}

HANDLE open_handle(const QByteArray &path, DWORD access, DWORD disposition, DWORD flags)
{
    return CreateFileW(WidePath::of(path).c_str(), access, share_all, nullptr, disposition, flags, nullptr);
}

// A position in a file, as ReadFile and WriteFile take it.
OVERLAPPED at_offset(qint64 offset)
{
    OVERLAPPED position{};
    position.Offset = static_cast<DWORD>(static_cast<quint64>(offset) & 0xffffffffu);
    position.OffsetHigh = static_cast<DWORD>(static_cast<quint64>(offset) >> 32);
    return position;
}

quint64 joined(DWORD high, DWORD low)
{
    return (quint64(high) << 32) | low;
}

int status_of_handle(HANDLE file, FileStatus &info)
{
    info = FileStatus();
    SetLastError(NO_ERROR);
    switch (GetFileType(file)) {
    case FILE_TYPE_DISK:
        break;
    case FILE_TYPE_CHAR:
        info.kind = FileStatus::Kind::Device;
        return 0;
    case FILE_TYPE_PIPE:
        info.kind = FileStatus::Kind::Pipe;
        return 0;
    default:
        return last_error();
    }
    BY_HANDLE_FILE_INFORMATION found{};
    if (!GetFileInformationByHandle(file, &found))
        return last_error();
    info.kind = found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? FileStatus::Kind::Folder : FileStatus::Kind::File;
    // Other reparse points (deduplicated files, files kept in the cloud) are files like any other.
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT
        && GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag)
        && (tag.ReparseTag == IO_REPARSE_TAG_SYMLINK || tag.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT))
        info.kind = FileStatus::Kind::Link;
    info.stamp.device = found.dwVolumeSerialNumber;
    info.stamp.inode = joined(found.nFileIndexHigh, found.nFileIndexLow);
    info.stamp.size = static_cast<qint64>(joined(found.nFileSizeHigh, found.nFileSizeLow));
    // Hundreds of nanoseconds since 1601.
    constexpr quint64 ticks_per_second = 10'000'000;
    constexpr quint64 seconds_from_1601_to_1970 = 11'644'473'600;
    const quint64 ticks = joined(found.ftLastWriteTime.dwHighDateTime, found.ftLastWriteTime.dwLowDateTime);
    info.stamp.modified_seconds =
        static_cast<qint64>(ticks / ticks_per_second) - static_cast<qint64>(seconds_from_1601_to_1970);
    info.stamp.modified_nanoseconds = static_cast<qint64>(ticks % ticks_per_second * 100);
    info.links = found.nNumberOfLinks;
    return 0;
}

// Whether another program holds the file at `path` open without letting it be deleted, which
// keeps it from being replaced.
bool held_against_deletion(const QByteArray &path)
{
    const HANDLE probe = open_handle(path, DELETE, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
    if (probe == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION;
    CloseHandle(probe);
    return false;
}

int status_by_path(const QByteArray &path, DWORD flags, FileStatus &info)
{
    // Opening a name of the device space (\\.\pipe\..., \\.\COM1) would connect to it.
    if (path.startsWith("//./") || path.startsWith("//?/")) {
        info = FileStatus();
        info.kind = path.toLower().startsWith("//./pipe/") ? FileStatus::Kind::Pipe : FileStatus::Kind::Device;
        return 0;
    }
    const HANDLE file = open_handle(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags);
    if (file == INVALID_HANDLE_VALUE)
        return last_error();
    const int code = status_of_handle(file, info);
    CloseHandle(file);
    return code;
}

} // namespace

// Every handle shares reading, writing and deleting: Velmor never keeps another program from
// its file, nor from replacing it.
int SystemFile::open_existing(const QByteArray &path, Access access)
{
    close();
    const DWORD rights = access == Access::Read ? GENERIC_READ : GENERIC_WRITE;
    handle = handle_from(open_handle(path, rights, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT));
    return is_open() ? 0 : last_error();
}

int SystemFile::open_to_read(const QByteArray &path)
{
    close();
    handle = handle_from(open_handle(path, GENERIC_READ, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN));
    return is_open() ? 0 : last_error();
}

int SystemFile::create(const QByteArray &path, unsigned)
{
    close();
    handle = handle_from(open_handle(path, GENERIC_READ | GENERIC_WRITE | DELETE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL));
    return is_open() ? 0 : last_error();
}

void SystemFile::close()
{
    if (is_open())
        CloseHandle(handle_of(handle));
    handle = -1;
}

int SystemFile::status(FileStatus &info) const
{
    return status_of_handle(handle_of(handle), info);
}

int SystemFile::read(char *into, qint64 size, qint64 &got)
{
    DWORD done = 0;
    const BOOL read =
        ReadFile(handle_of(handle), into, static_cast<DWORD>(std::min(size, most_at_once)), &done, nullptr);
    got = done;
    return read || GetLastError() == ERROR_HANDLE_EOF ? 0 : last_error();
}

int SystemFile::write_at(QByteArrayView bytes, qint64 offset)
{
    const char *at = bytes.data();
    qint64 left = bytes.size();
    while (left > 0) {
        OVERLAPPED position = at_offset(offset);
        DWORD done = 0;
        if (!WriteFile(handle_of(handle), at, static_cast<DWORD>(std::min(left, most_at_once)), &done, &position))
            return last_error();
        at += done;
        left -= done;
        offset += done;
    }
    return 0;
}

int SystemFile::read_at(char *into, qint64 size, qint64 offset, qint64 &got) const
{
    OVERLAPPED position = at_offset(offset);
    DWORD done = 0;
    const BOOL read =
        ReadFile(handle_of(handle), into, static_cast<DWORD>(std::min(size, most_at_once)), &done, &position);
    got = done;
    return read || GetLastError() == ERROR_HANDLE_EOF ? 0 : last_error();
}

int SystemFile::truncate(qint64 size)
{
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = size;
    return error_unless(SetFileInformationByHandle(handle_of(handle), FileEndOfFileInfo, &end, sizeof end));
}

int SystemFile::reserve(qint64 size)
{
    // An allocation below the file's size would cut it.
    LARGE_INTEGER current{};
    if (!GetFileSizeEx(handle_of(handle), &current))
        return last_error();
    if (size <= current.QuadPart)
        return 0;
    FILE_ALLOCATION_INFO room{};
    room.AllocationSize.QuadPart = size;
    if (SetFileInformationByHandle(handle_of(handle), FileAllocationInfo, &room, sizeof room))
        return 0;
    const DWORD code = GetLastError();
    return code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL ? static_cast<int>(code) : 0;
}

int SystemFile::sync()
{
    return error_unless(FlushFileBuffers(handle_of(handle)));
}

int SystemFile::replace(const QByteArray &name, const QByteArray &to, FileStamp &stamp)
{
    // ReplaceFileW opens the new file sharing nothing.
    close();
    const std::wstring from_name = WidePath::of(name);
    const std::wstring to_name = WidePath::of(to);
    int code = 0;
    if (GetFileAttributesW(to_name.c_str()) == INVALID_FILE_ATTRIBUTES) {
        code = error_unless(
            MoveFileExW(from_name.c_str(), to_name.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    } else if (held_against_deletion(to)) {
        // Asked first: ReplaceFileW finds out only after its own preparations (under Wine, a
        // temporary file it leaves behind).
        code = ERROR_SHARING_VIOLATION;
    } else if (!ReplaceFileW(to_name.c_str(), from_name.c_str(), nullptr, 0, nullptr, nullptr)) {
        code = last_error();
        // The old file is gone already, and the new one still has its own name.
        if (code == ERROR_UNABLE_TO_MOVE_REPLACEMENT
            && MoveFileExW(from_name.c_str(), to_name.c_str(), MOVEFILE_WRITE_THROUGH))
            code = 0;
    }
    if (code != 0) {
        // Open again, so that its text can still go into the old file.
        open_existing(name, Access::Read);
        return code;
    }
    // Replacing gives the new file the old one's attributes, access list and streams, which
    // may change its stamp.
    FileStatus now;
    if (status_at(to, now) == 0 && now.kind == FileStatus::Kind::File)
        stamp = now.stamp;
    return 0;
}

int SystemFile::status_at(const QByteArray &path, FileStatus &info)
{
    return status_by_path(path, FILE_FLAG_OPEN_REPARSE_POINT, info);
}

int SystemFile::status_of(const QByteArray &path, FileStatus &info)
{
    return status_by_path(path, 0, info);
}

// The read-only attribute is how Windows users protect a file; access lists say the rest
// when the file is opened.
int SystemFile::check_writable(const QByteArray &path)
{
    const DWORD attributes = GetFileAttributesW(WidePath::of(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return last_error();
    return attributes & FILE_ATTRIBUTE_READONLY ? ERROR_FILE_READ_ONLY : 0;
}

int SystemFile::remove(const QByteArray &path)
{
    return error_unless(DeleteFileW(WidePath::of(path).c_str()));
}

// NTFS journals names; flushing the folder asks for them on the disk now, where the file
// system lets a folder be flushed.
int SystemFile::sync_folder(const QByteArray &folder)
{
    const HANDLE opened = open_handle(folder, GENERIC_WRITE, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (opened == INVALID_HANDLE_VALUE)
        return last_error();
    const int code = error_unless(FlushFileBuffers(opened));
    CloseHandle(opened);
    return code;
}

QByteArray SystemFile::folder_of(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    const bool drive = path.size() >= 2 && path.at(1) == ':';
    if (slash < 0)
        return drive ? path.left(2) : QByteArray(".");
    // A drive's root keeps its slash: "C:" alone is the drive's current folder.
    if (slash == 0 || (drive && slash == 2))
        return path.left(slash + 1);
    return path.left(slash);
}

bool SystemFile::lines_end_with_crlf()
{
    return true;
}

QByteArray SystemFile::encode_path(const QString &path)
{
    return QDir::fromNativeSeparators(path).toUtf8();
}

QString SystemFile::decode_path(const QByteArray &path)
{
    return QString::fromUtf8(path);
}
