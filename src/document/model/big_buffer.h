#pragma once

#include <QByteArray>

// Room for a whole document's bytes. Such a block is asked of the system on huge pages
// where it has them: filling tens of megabytes of fresh memory a page of 4 KiB at a time
// costs more than reading or decoding them. It also has room to spare for typing: growing a
// big block later may copy it whole, and hold it twice for a moment.
class BigBuffer {
public:
    // `size` bytes, not yet written.
    static QByteArray allocate(qsizetype size);
    // The memory such a block takes, its room to spare included.
    static qsizetype capacity_for(qsizetype size) { return size + size / 32 + (64 << 10); }
};
