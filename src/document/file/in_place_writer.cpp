#include "document/file/in_place_writer.h"

#include <QFile>

#include <cerrno>
#include <utility>

#include <sys/stat.h>

namespace {

// The folder takes no copy: no room, no right to add a name, or a read-only file system
// (which refuses the file's own writes next).
bool no_room(int code)
{
    return code == ENOSPC || code == EDQUOT || code == EACCES || code == EPERM || code == EROFS;
}

} // namespace

InPlaceWriter::InPlaceWriter(QByteArray file_path, SystemFile opened)
    : path(std::move(file_path)), file(std::move(opened))
{
}

int InPlaceWriter::reserve(qint64 size)
{
    return file.reserve(size);
}

int InPlaceWriter::keep_copy(const SystemFile &old_text)
{
    // Named after the file, as editors name their backups, so that it is found after a crash;
    // a hidden name where that one is taken or too long. Readable by this user alone: the old
    // text may be private, and the copy cannot have the file's access list for sure.
    const QByteArray named = path + '~';
    int code = copy.create(named, 0600);
    if (code == 0)
        copy_path = named;
    else if (code == EEXIST || code == ENAMETOOLONG)
        code = copy.create_in(SystemFile::folder_of(path), "~", 0600, copy_path);
    if (code == 0) {
        qint64 copied = 0;
        code = copy.copy_from(old_text, copied);
        if (code == 0)
            code = copy.sync();
    }
    if (code != 0) {
        drop_copy();
        return no_room(code) ? 0 : code;
    }
    // Its name reaches the disk with the folder; a folder that cannot be synced (one this
    // user may not read) leaves it to the system's next flush.
    SystemFile::sync_folder(SystemFile::folder_of(path));
    return 0;
}

int InPlaceWriter::write(QByteArrayView bytes)
{
    touched = true;
    const int code = file.write_at(bytes, written);
    if (code == 0)
        written += bytes.size();
    return code;
}

int InPlaceWriter::write_from(const SystemFile &source)
{
    touched = true;
    return file.copy_from(source, written);
}

int InPlaceWriter::finish(FileStamp &stamp)
{
    touched = true;
    struct stat info {};
    int code = file.truncate(written);
    if (code == 0)
        code = file.sync();
    if (code == 0)
        code = file.status(info);
    if (code != 0)
        return code;
    stamp = FileStamp::from(info);
    drop_copy();
    return 0;
}

QString InPlaceWriter::abandon()
{
    if (touched && copy.is_open()) {
        qint64 size = 0;
        int code = file.copy_from(copy, size);
        if (code == 0)
            code = file.truncate(size);
        if (code == 0)
            code = file.sync();
        if (code != 0) {
            copy.close();
            return QStringLiteral("son ancien texte est gardé dans « %1 »").arg(QFile::decodeName(copy_path));
        }
    } else if (touched) {
        return QStringLiteral("le fichier n'a été écrit qu'en partie");
    }
    drop_copy();
    return {};
}

void InPlaceWriter::drop_copy()
{
    if (copy_path.isEmpty())
        return;
    copy.close();
    SystemFile::remove(copy_path);
    copy_path.clear();
}
