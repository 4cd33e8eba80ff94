#pragma once

#include "system/file_stamp.h"

#include <QByteArray>
#include <QString>

struct FileBytes {
    bool ok = false;
    QByteArray bytes;
    // The file as it was when it was opened for reading.
    FileStamp stamp;
    // Why the file was refused, in French, for the end of a sentence.
    QString reason;
};

// Reads a whole file, but only a regular file that the machine can hold: a folder, a named
// pipe, a device or a file too big is refused before a byte is read, so nothing can block
// or exhaust the memory.
class FileReader {
public:
    // Opening a file takes up to this many bytes of memory per byte of the file at the
    // moment of its peak: its bytes, the document, its line index and display; about 3 for
    // ordinary text, more for a file of little else than line ends.
    static constexpr qint64 memory_per_byte = 8;

    struct Limits {
        // The largest file the document can hold at all.
        qint64 largest_size = 0;
        // The memory the process may still take.
        qint64 available_memory = 0;
    };

    static FileBytes read(const QString &path, const Limits &limits);
};
