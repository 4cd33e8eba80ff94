#pragma once

#include "document/file/file_stamp.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Replaces a file whole, or creates it, so that a failure or a crash at any moment leaves
// either the old file or the new one: the bytes go to a temporary file in the same folder,
// which is flushed to the disk and checked, given the replaced file's owner, group and
// permission bits (as far as the user may set them), then renamed over the target; the
// folder is flushed last so that the new name survives a power cut.
// Each step answers false once something failed; error() then says why, in French.
class SafeSave {
public:
    explicit SafeSave(const QString &path);
    // A temporary file that was not renamed is removed.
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
    void discard();

    QString target;
    QByteArray folder;
    QByteArray final_name;
    QByteArray temporary;
    int fd = -1;
    qint64 size = 0;
    bool replacing = false;
    unsigned owner = 0;
    unsigned group = 0;
    unsigned permissions = 0;
    QString reason;
    FileStamp written;
};
