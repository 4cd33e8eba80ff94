/*
 * Takes a file's stamp from one status query, with none for a failure or another kind of file.
 */
#include "system/file_stamp.h"

#include "system/system_file.h"

std::optional<FileStamp> FileStamp::of(const QString &path)
{
    FileStatus info;
    if (SystemFile::status_of(SystemFile::encode_path(path), info) != 0 || info.kind != FileStatus::Kind::File)
        return std::nullopt;
    return info.stamp;
}
