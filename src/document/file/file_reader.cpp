#include "document/file/file_reader.h"

#include "document/model/big_buffer.h"
#include "system/memory_room.h"
#include "system/system_error.h"
#include "system/system_file.h"

#include <algorithm>

namespace {

FileBytes refusal(const QString &reason)
{
    FileBytes result;
    result.reason = reason;
    return result;
}

FileBytes system_refusal(int code)
{
    return refusal(SystemError::text(code));
}

// Why a file of `size` bytes cannot be opened, or an empty text when it can.
QString too_big(qint64 size, const FileReader::Limits &limits)
{
    if (size > limits.available_memory / FileReader::memory_per_byte)
        return QStringLiteral("il est trop volumineux pour la mémoire de cet ordinateur : il fait %1 Mo, "
                              "l'ouvrir demande jusqu'à %2 fois sa taille, et %3 Mo sont disponibles")
            .arg(MemoryRoom::mebibytes(size))
            .arg(FileReader::memory_per_byte)
            .arg(MemoryRoom::mebibytes(limits.available_memory));
    if (size > limits.largest_size)
        return QStringLiteral("il est trop volumineux (%1 Mo) : Velmor ouvre des fichiers de %2 Mo au plus")
            .arg(MemoryRoom::mebibytes(size), MemoryRoom::mebibytes(limits.largest_size));
    return {};
}

} // namespace

FileBytes FileReader::read(const QString &path, const Limits &limits)
{
    const QByteArray native = SystemFile::encode_path(path);
    // Looked at before opening: opening a device or a pipe can itself block or act.
    FileStatus info;
    if (const int code = SystemFile::status_of(native, info); code != 0)
        return system_refusal(code);
    if (const QString kind = SystemError::not_a_regular_file(info.kind); !kind.isEmpty())
        return refusal(kind);

    // Without blocking, in case something else has been put in its place meanwhile.
    SystemFile file;
    int code = file.open_to_read(native);
    if (code == 0)
        code = file.status(info);
    if (code != 0)
        return system_refusal(code);
    if (const QString kind = SystemError::not_a_regular_file(info.kind); !kind.isEmpty())
        return refusal(kind);
    const qint64 size = info.stamp.size;
    if (const QString reason = too_big(size, limits); !reason.isEmpty())
        return refusal(reason);

    FileBytes result;
    result.stamp = info.stamp;
    // The size can change while the file is read, and files of the system report none at all
    // (/proc/self/pagemap reports none and never ends): whatever comes in is held to the same
    // limits, and reading stops as soon as they are passed. The buffer never grows past them
    // either, but for the rest of a page: some files of the system (pagemap) are read only by
    // whole entries. One byte more than the size, so that the end shows without growing the
    // buffer.
    const qint64 most = std::min(limits.largest_size, limits.available_memory / memory_per_byte);
    const qint64 most_held = (most + 1 + 4095) / 4096 * 4096;
    QByteArray &bytes = result.bytes;
    bytes = BigBuffer::allocate(size > 0 ? size + 1 : std::min<qint64>(64 * 1024, most_held));
    qint64 filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > most)
                return refusal(too_big(filled, limits));
            // Exactly as much: a growing byte array would round its room up to a power of two.
            const qint64 grown = std::min(filled * 2, most_held);
            bytes.reserve(grown);
            bytes.resize(grown);
        }
        qint64 got = 0;
        if (const int failure = file.read(bytes.data() + filled, bytes.size() - filled, got); failure != 0)
            return system_refusal(failure);
        if (got == 0)
            break;
        filled += got;
    }
    if (filled > most)
        return refusal(too_big(filled, limits));
    bytes.truncate(filled);
    result.ok = true;
    return result;
}
