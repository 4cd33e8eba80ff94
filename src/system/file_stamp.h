#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// What identifies one state of a file on disk: which file it is (its device and inode, or on
// Windows its volume and file index), its size and its last change of content, to the
// nanosecond where the system keeps so much. Another program that writes the file, or moves
// another file in its place, changes it.
struct FileStamp {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modified_seconds = 0;
    qint64 modified_nanoseconds = 0;

    bool operator==(const FileStamp &) const = default;
    // The same file, whatever it holds now.
    bool same_file(const FileStamp &other) const { return device == other.device && inode == other.inode; }

    // The stamp of the regular file at `path` now (links followed), or none when there is none.
    static std::optional<FileStamp> of(const QString &path);
};
