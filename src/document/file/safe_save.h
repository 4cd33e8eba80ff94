#pragma once

#include "document/file/in_place_writer.h"
#include "system/file_stamp.h"
#include "system/system_file.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

// Saves a file whole, or creates it, changing nothing about it but its text: not its links,
// owner, group, permissions, access list or other attributes, nor where it is.
//
// The usual way replaces the file, so that a failure or a crash at any moment leaves either
// the old file or the new one: the bytes go to a temporary file in the same folder, which is
// given the old file's owner, group, permissions and extended attributes before it is flushed
// to the disk and checked, then renamed over the file; the folder is flushed last so that the
// new name survives a power cut.
//
// A file that this replacing would change is written in place instead (see InPlaceWriter):
// one with other hard links, whose owner, group or attributes this user cannot give a new
// file, in a folder where this user may not add a name, or that cannot be renamed over (a
// file mounted in place, another user's file in a sticky folder).
//
// Each step answers false once something failed; error() then says why, in French.
class SafeSave {
public:
    // `file_size` is what the file will hold: a file written in place gets the room first.
    SafeSave(const QString &path, qint64 file_size);
    // A temporary file that was not renamed is removed; a file written in place gets its old
    // text back.
    ~SafeSave();
    SafeSave(const SafeSave &) = delete;
    SafeSave &operator=(const SafeSave &) = delete;

    bool open();
    bool write(QByteArrayView bytes);
    bool commit();

    // The system's reason for the first failure; empty while there is none.
    const QString &error() const { return reason; }
    // The file as it was written, once committed.
    const FileStamp &stamp() const { return written; }

private:
    bool fail(int code);
    bool fail(const QString &why);
    bool open_old(FileStatus &info);
    bool open_old_to_copy();
    bool write_in_place();
    bool replace();
    bool finish_in_place();
    QString discard();

    QString target;
    qint64 expected_size = 0;
    QByteArray final_name;
    QByteArray folder;
    // The file replaced, open for its attributes and, where this user may read it, its text.
    SystemFile old;
    bool replacing = false;
    bool old_readable = false;
    FileStamp old_stamp;
    SystemFile temporary;
    QByteArray temporary_name;
    std::optional<InPlaceWriter> in_place;
    qint64 size = 0;
    bool failed = false;
    QString reason;
    FileStamp written;
};
