#include "document/file/safe_save.h"

#include "system/file_attributes.h"
#include "system/save_target.h"
#include "system/system_error.h"

namespace {

// Opens the file at `path`, which must still be the one `found` describes: another file may
// have taken the name since. `info` becomes its status.
int open_found(SystemFile &file, const QByteArray &path, SystemFile::Access access, const FileStamp &found,
               FileStatus &info)
{
    int code = file.open_existing(path, access);
    if (code == 0)
        code = file.status(info);
    return code == 0 && !info.stamp.same_file(found) ? SystemError::file_changed : code;
}

} // namespace

SafeSave::SafeSave(const QString &path, qint64 file_size) : target(path), expected_size(file_size) {}

SafeSave::~SafeSave()
{
    discard();
}

bool SafeSave::fail(int code)
{
    return fail(SystemError::text(code));
}

bool SafeSave::fail(const QString &why)
{
    const QString left = discard();
    if (!failed)
        reason = left.isEmpty() ? why : QStringLiteral("%1 ; %2").arg(why, left);
    failed = true;
    return false;
}

// Whatever a failed save leaves: the old text back in a file written in place (or what
// became of it), no temporary file.
QString SafeSave::discard()
{
    QString left;
    if (in_place)
        left = in_place->abandon();
    in_place.reset();
    temporary.close();
    if (!temporary_name.isEmpty())
        SystemFile::remove(temporary_name);
    temporary_name.clear();
    return left;
}

bool SafeSave::open()
{
    int code = 0;
    final_name = SaveTarget::resolve(SystemFile::encode_path(target), code);
    if (code != 0)
        return fail(code);
    folder = SystemFile::folder_of(final_name);
    FileStatus info;
    code = SystemFile::status_at(final_name, info);
    replacing = code == 0;
    if (code != 0 && !SystemError::is_missing(code))
        return fail(code);
    std::optional<FileAttributes> attributes;
    if (replacing) {
        if (!open_old(info))
            return false;
        attributes = FileAttributes::of(old);
    }

    // Only its owner may read the temporary file until it has the old file's permissions;
    // a new file gets the usual bits.
    code = temporary.create_in(folder, {}, attributes ? 0600 : 0666, temporary_name);
    if (code != 0)
        return attributes && SystemError::refuses_new_names(code) ? write_in_place() : fail(code);
    // Before a byte of the text, so that everything the rename makes visible is whole.
    if (attributes && (info.links > 1 || !attributes->give_to(temporary))) {
        discard();
        return write_in_place();
    }
    return true;
}

// The file replaced, as `info` found it, is opened: read for its attributes and a copy of its
// text, or, when this user may write it but not read it, written for its attributes. `info`
// becomes its status.
bool SafeSave::open_old(FileStatus &info)
{
    // Nothing but a regular file is opened: opening a device may act on it.
    if (const QString kind = SystemError::not_a_regular_file(info.kind); !kind.isEmpty())
        return fail(kind);
    // A file its owner made read-only stays so: it is not replaced behind the protection.
    int code = SystemFile::check_writable(final_name);
    const FileStamp found = info.stamp;
    if (code == 0) {
        code = open_found(old, final_name, SystemFile::Access::Read, found, info);
        old_readable = code == 0;
        if (SystemError::is_denied(code))
            code = open_found(old, final_name, SystemFile::Access::Write, found, info);
    }
    if (code != 0)
        return fail(code);
    old_stamp = info.stamp;
    return true;
}

bool SafeSave::write_in_place()
{
    SystemFile file;
    FileStatus info;
    int code = open_found(file, final_name, SystemFile::Access::Write, old_stamp, info);
    if (code != 0)
        return fail(code);
    in_place.emplace(final_name, std::move(file));
    // The room first: on a disk too full for both, the file is better written without a
    // copy than half written.
    code = in_place->reserve(expected_size);
    if (code == 0 && old_readable && !old.is_open())
        code = open_found(old, final_name, SystemFile::Access::Read, old_stamp, info);
    if (code == 0 && old_readable)
        code = in_place->keep_copy(old);
    return code == 0 || fail(code);
}

bool SafeSave::write(QByteArrayView bytes)
{
    if (failed)
        return false;
    const int code = in_place ? in_place->write(bytes) : temporary.write_at(bytes, size);
    if (code != 0)
        return fail(code);
    size += bytes.size();
    return true;
}

bool SafeSave::commit()
{
    if (failed)
        return false;
    if (!(in_place ? finish_in_place() : replace()))
        return false;
    // The new name, or the copy's removal, reaches the disk with the folder. Failing that,
    // the file is in place all the same, and the next save syncs the folder again.
    SystemFile::sync_folder(folder);
    return true;
}

bool SafeSave::replace()
{
    // A full disk or a failing device may only say so here.
    FileStatus info;
    int code = temporary.sync();
    if (code == 0)
        code = temporary.status(info);
    if (code == 0 && info.stamp.size != size)
        code = SystemError::short_write;
    if (code != 0)
        return fail(code);
    written = info.stamp;

    // Closed first: Windows may refuse to replace a file that is still open.
    old.close();
    code = temporary.replace(temporary_name, final_name, written);
    if (code == 0) {
        temporary_name.clear();
        temporary.close();
        return true;
    }
    if (!replacing || !SystemError::blocks_replacing(code) || !write_in_place())
        return fail(code);
    // The new text, whole on the disk already, goes into the file itself.
    code = in_place->write_from(temporary);
    return code == 0 ? finish_in_place() : fail(code);
}

bool SafeSave::finish_in_place()
{
    if (const int code = in_place->finish(written); code != 0)
        return fail(code);
    in_place.reset();
    discard();
    return true;
}
