#include "document/file/in_place_writer.h"

#include "system/system_error.h"

#include <utility>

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
    else if (SystemError::is_name_taken(code) || SystemError::is_name_too_long(code))
        code = copy.create_in(SystemFile::folder_of(path), "~", 0600, copy_path);
    if (code == 0) {
        qint64 copied = 0;
        code = copy.copy_from(old_text, copied);
        if (code == 0)
            code = copy.sync();
    }
    if (code != 0) {
        drop_copy();
        return SystemError::leaves_no_room(code) ? 0 : code;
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
    FileStatus info;
    int code = file.truncate(written);
    if (code == 0)
        code = file.sync();
    if (code == 0)
        code = file.status(info);
    if (code != 0)
        return code;
    stamp = info.stamp;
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
            return QStringLiteral("son ancien texte est gardé dans « %1 »").arg(SystemFile::decode_path(copy_path));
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
