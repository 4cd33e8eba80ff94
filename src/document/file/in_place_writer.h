#pragma once

#include "system/file_stamp.h"
#include "system/system_file.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Writes a file's new text over its old one, in the file itself, for a file that a save may
// not replace (see SafeSave). A copy of the old text goes beside the file first when the
// folder takes one, and reaches the disk before the file changes: a crash while the file
// holds neither text leaves that copy. The copy goes once the new text is on the disk, or
// once the old text is back after a failure.
class InPlaceWriter {
public:
    // `file` is the file at `path`, open for writing.
    InPlaceWriter(QByteArray path, SystemFile file);
    InPlaceWriter(const InPlaceWriter &) = delete;
    InPlaceWriter &operator=(const InPlaceWriter &) = delete;

    // Makes sure the disk has room for `size` bytes of the file before a byte of it changes,
    // where the file system can say so.
    int reserve(qint64 size);
    // Copies the old text, read from `old_text`, beside the file. A folder that has no room for it, or refuses new names, is no failure: the
    // file is written without a copy.
    int keep_copy(const SystemFile &old_text);
    int write(QByteArrayView bytes);
    // Writes the whole of `source` as the new text.
    int write_from(const SystemFile &source);
    // Cuts what is left of the old text and flushes the file to the disk; then the copy goes.
    int finish(FileStamp &stamp);
    // After a failure: puts the old text back from the copy. Empty when the file holds its
    // old text again, else what became of it, for the end of a sentence.
    QString abandon();

private:
    void drop_copy();

    QByteArray path;
    SystemFile file;
    SystemFile copy;
    QByteArray copy_path;
    qint64 written = 0;
    bool touched = false;
};
