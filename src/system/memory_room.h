#pragma once

#include <QString>
#include <QtGlobal>

// How much memory this process may use, as the system sets it: the computer's memory, the
// process's own limits (address space and data, as `prlimit` or `ulimit -v` set them) and its
// control group's limit (version 1 or 2, as containers, systemd units and desktop sessions
// set it). A limit the process runs under is as final as the end of physical memory: past it
// an allocation fails, or the whole process is killed.
class MemoryRoom {
public:
    struct Figures {
        // What the process may use at all: the least of those limits.
        qint64 limit = 0;
        // What it may still take now: the least of what each of them leaves.
        qint64 available = 0;
    };

    static Figures now();
    static qint64 limit() { return now().limit; }
    static qint64 available() { return now().available; }
    // The same, with the system's files read under `root` instead of "/" (the process's own
    // limits are still its own).
    static Figures read(const QString &root);

    // What growing a block of `old_size` bytes to `new_size` takes for a moment: a big block
    // grows where it stands, a small one is copied into a new one.
    static qint64 growth(qint64 old_size, qint64 new_size);
    // A number of bytes in mebibytes, rounded up, as the messages give them.
    static QString mebibytes(qint64 bytes);
};
