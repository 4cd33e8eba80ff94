#include "document/file/safe_save.h"

#include "document/file/file_attributes.h"
#include "document/file/save_target.h"
#include "document/file/system_error.h"

#include <QFile>

#include <cerrno>

#include <sys/stat.h>

namespace {

// The folder refuses a new name: the file can still be written where it is.
bool folder_refuses_names(int code)
{
    return code == EACCES || code == EPERM;
}

// The file cannot be renamed over, though it may be written: a file mounted in place (EBUSY),
// another user's file in a sticky folder (EPERM).
bool cannot_be_replaced(int code)
{
    return code == EBUSY || code == EPERM;
}

// Opens the file at `path`, which must still be the one `found` describes: another file may
// have taken the name since. `info` becomes its status.
int open_found(SystemFile &file, const QByteArray &path, SystemFile::Access access, const FileStamp &found,
               struct stat &info)
{
    int code = file.open_existing(path, access);
    if (code == 0)
        code = file.status(info);
    return code == 0 && !FileStamp::from(info).same_file(found) ? EAGAIN : code;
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
    final_name = SaveTarget::resolve(QFile::encodeName(target), code);
    if (code != 0)
        return fail(code);
    folder = SystemFile::folder_of(final_name);
    struct stat info {};
    code = SystemFile::status_at(final_name, info);
    replacing = code == 0;
    if (code != 0 && code != ENOENT)
        return fail(code);
    std::optional<FileAttributes> attributes;
    if (replacing) {
        if (!open_old(info))
            return false;
        attributes = FileAttributes::of(old, info);
    }

    // Only its owner may read the temporary file until it has the old file's permissions;
    // a new file gets the usual bits.
    code = temporary.create_in(folder, {}, attributes ? 0600 : 0666, temporary_name);
    if (code != 0)
        return attributes && folder_refuses_names(code) ? write_in_place() : fail(code);
    // Before a byte of the text, so that everything the rename makes visible is whole.
    if (attributes && (info.st_nlink > 1 || !attributes->give_to(temporary))) {
        discard();
        return write_in_place();
    }
    return true;
}

// The file replaced, as `info` found it, is opened: read for its attributes and a copy of its
// text, or, when this user may write it but not read it, written for its attributes. `info`
// becomes its status.
bool SafeSave::open_old(struct stat &info)
{
    // Nothing but a regular file is opened: opening a device may act on it.
    if (const QString kind = SystemError::not_a_regular_file(info.st_mode); !kind.isEmpty())
        return fail(kind);
    // A file its owner made read-only stays so: it is not replaced behind the protection.
    int code = SystemFile::check_writable(final_name);
    const FileStamp found = FileStamp::from(info);
    if (code == 0) {
        code = open_found(old, final_name, SystemFile::Access::Read, found, info);
        old_readable = code == 0;
        if (code == EACCES)
            code = open_found(old, final_name, SystemFile::Access::Write, found, info);
    }
    if (code != 0)
        return fail(code);
    old_stamp = FileStamp::from(info);
    return true;
}

bool SafeSave::write_in_place()
{
    SystemFile file;
    struct stat info {};
    int code = open_found(file, final_name, SystemFile::Access::Write, old_stamp, info);
    if (code != 0)
        return fail(code);
    in_place.emplace(final_name, std::move(file));
    // The room first: on a disk too full for both, the file is better written without a
    // copy than half written.
    code = in_place->reserve(expected_size);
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
    struct stat info {};
    int code = temporary.sync();
    if (code == 0)
        code = temporary.status(info);
    if (code == 0 && info.st_size != size)
        code = EIO;
    if (code != 0)
        return fail(code);
    written = FileStamp::from(info);

    code = SystemFile::rename(temporary_name, final_name);
    if (code == 0) {
        temporary_name.clear();
        temporary.close();
        return true;
    }
    if (!replacing || !cannot_be_replaced(code) || !write_in_place())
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
