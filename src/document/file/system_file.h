#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

struct stat;

// One open file of the system, closed when it goes, and the few calls on files and folders
// that a save makes. Paths are the system's own bytes. Every call answers 0 when it worked,
// else the system's error code (an errno value).
class SystemFile {
public:
    enum class Access { Read, Write };

    SystemFile() = default;
    ~SystemFile();
    SystemFile(SystemFile &&other) noexcept;
    SystemFile &operator=(SystemFile &&other) noexcept;
    SystemFile(const SystemFile &) = delete;
    SystemFile &operator=(const SystemFile &) = delete;

    // Opens what is at `path` itself: a link there is refused (ELOOP), not followed, and a
    // named pipe or a device answers at once instead of waiting for another program.
    int open_existing(const QByteArray &path, Access access);
    // Creates a file that nobody else can have opened: a new name in `folder`, hidden and
    // short, so that it fits beside every name, ending in `suffix`. `name` is its path.
    int create_in(const QByteArray &folder, QByteArrayView suffix, unsigned mode, QByteArray &name);
    // Creates the file `path`, which must not exist yet (EEXIST).
    int create(const QByteArray &path, unsigned mode);
    void close();
    bool is_open() const { return fd >= 0; }
    // For the calls on attributes, which take the descriptor.
    int descriptor() const { return fd; }

    int status(struct stat &info) const;
    int write_at(QByteArrayView bytes, qint64 offset);
    // Puts the whole of `source` at the start of this file; `copied` is how much it held.
    int copy_from(const SystemFile &source, qint64 &copied);
    int truncate(qint64 size);
    // Takes the disk room for `size` bytes without changing the file's size, so that writing
    // them cannot run out of it. A file system that cannot do this ahead is no failure.
    int reserve(qint64 size);
    // Flushes the file's data and attributes to the disk.
    int sync();

    // The status of what is at `path` itself, a link included.
    static int status_at(const QByteArray &path, struct stat &info);
    // Whether this user may write the file at `path` (a file made read-only, an immutable
    // file or a read-only file system answers no).
    static int check_writable(const QByteArray &path);
    static int rename(const QByteArray &from, const QByteArray &to);
    static int remove(const QByteArray &path);
    // Makes the names in `folder` durable: files created, renamed or removed there.
    static int sync_folder(const QByteArray &folder);
    // The folder holding `path`, which names a file.
    static QByteArray folder_of(const QByteArray &path);

private:
    int fd = -1;
};
