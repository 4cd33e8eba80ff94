#pragma once

#include "system/file_stamp.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

// What a path names, as the system describes it.
struct FileStatus {
    enum class Kind { File, Folder, Link, Pipe, Device, Socket, Other };

    Kind kind = Kind::Other;
    // Which file it is, its size and its last change of content.
    FileStamp stamp;
    // How many names (hard links) the file has.
    qint64 links = 1;
};

// One open file of the system, closed when it goes, and the few calls on files and folders
// that reading and saving make: where Velmor's files meet the operating system, with a POSIX
// side and a Windows side. Paths are in the system's own form (see encode_path), with "/"
// between folders. Every call answers 0 when it worked, else the system's error code (an
// errno value, or a Windows error code), which SystemError puts into words.
class SystemFile {
public:
    enum class Access { Read, Write };

    SystemFile() = default;
    ~SystemFile();
    SystemFile(SystemFile &&other) noexcept;
    SystemFile &operator=(SystemFile &&other) noexcept;
    SystemFile(const SystemFile &) = delete;
    SystemFile &operator=(const SystemFile &) = delete;

    // Opens what is at `path` itself: a link there is not followed, and a named pipe or a
    // device answers at once instead of waiting for another program.
    int open_existing(const QByteArray &path, Access access);
    // Opens the file at `path` to read it, links followed; a named pipe or a device answers
    // at once there too.
    int open_to_read(const QByteArray &path);
    // Creates a file that nobody else can have opened: a new name in `folder`, hidden and
    // short, so that it fits beside every name, ending in `suffix`. `name` is its path.
    // `mode` holds the permission bits it gets, on systems that have them.
    int create_in(const QByteArray &folder, QByteArrayView suffix, unsigned mode, QByteArray &name);
    // Creates the file `path`, which must not exist yet.
    int create(const QByteArray &path, unsigned mode);
    void close();
    bool is_open() const { return handle != -1; }
    // The system's own handle (a descriptor, or a Windows HANDLE), for the calls on
    // attributes.
    qintptr native_handle() const { return handle; }

    int status(FileStatus &info) const;
    // Reads from where the last read stopped; `got` is 0 at the end of the file.
    int read(char *into, qint64 size, qint64 &got);
    // Reads at `offset`, leaving where `read` goes on from as it was.
    int read_at(char *into, qint64 size, qint64 offset, qint64 &got) const;
    int write_at(QByteArrayView bytes, qint64 offset);
    // Puts the whole of `source` at the start of this file; `copied` is how much it held.
    int copy_from(const SystemFile &source, qint64 &copied);
    int truncate(qint64 size);
    // Takes the disk room for `size` bytes without changing the file's size, so that writing
    // them cannot run out of it. A file system that cannot do this ahead is no failure.
    int reserve(qint64 size);
    // Flushes the file's data and attributes to the disk.
    int sync();
    // Puts this file, created as `name`, in the place of `to`, in one step that a crash never
    // leaves half done, keeping what the system keeps of the file replaced. `stamp`, this
    // file's, becomes what the system made of it. Should that fail, this file is still open
    // to be read.
    int replace(const QByteArray &name, const QByteArray &to, FileStamp &stamp);

    // What is at `path` itself, a link included.
    static int status_at(const QByteArray &path, FileStatus &info);
    // What `path` leads to, links followed.
    static int status_of(const QByteArray &path, FileStatus &info);
    // Whether this user may write the file at `path` (a file made read-only, an immutable
    // file or a read-only file system answers no).
    static int check_writable(const QByteArray &path);
    static int remove(const QByteArray &path);
    // Makes the names in `folder` durable: files created, renamed or removed there.
    static int sync_folder(const QByteArray &folder);
    // The folder holding `path`, which names a file.
    static QByteArray folder_of(const QByteArray &path);

    // Whether the system's text files end their lines with CR LF (Windows) rather than LF.
    static bool lines_end_with_crlf();

    // The system's form of a path, and back.
    static QByteArray encode_path(const QString &path);
    static QString decode_path(const QByteArray &path);

private:
    qintptr handle = -1;
};
