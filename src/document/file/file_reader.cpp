#include "document/file/file_reader.h"

#include "document/model/big_buffer.h"
#include "system/system_error.h"
#include "system/system_file.h"
#include "system/system_memory.h"

#include <QLocale>

namespace {

constexpr qint64 mebibyte = 1024 * 1024;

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

QString mebibytes(qint64 bytes)
{
    return QLocale(QLocale::French, QLocale::France).toString((bytes + mebibyte - 1) / mebibyte);
}

// Why a file of `size` bytes cannot be opened, or an empty text when it can.
QString too_big(qint64 size, const FileReader::Limits &limits)
{
    if (size > limits.available_memory / FileReader::memory_per_byte)
        return QStringLiteral("il est trop volumineux pour la mémoire de cet ordinateur : il fait %1 Mo, "
                              "l'ouvrir demande jusqu'à %2 fois sa taille, et %3 Mo sont disponibles")
            .arg(mebibytes(size))
            .arg(FileReader::memory_per_byte)
            .arg(mebibytes(limits.available_memory));
    if (size > limits.largest_size)
        return QStringLiteral("il est trop volumineux (%1 Mo) : Velmor ouvre des fichiers de %2 Mo au plus")
            .arg(mebibytes(size), mebibytes(limits.largest_size));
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
    // The size can change while the file is read; files of the system report none at all.
    // Whatever comes in is held to the same limits.
    // One byte more than the size, so that the end shows without growing the buffer.
    QByteArray &bytes = result.bytes;
    bytes = BigBuffer::allocate(size > 0 ? size + 1 : 64 * 1024);
    qint64 filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (const QString reason = too_big(filled + 1, limits); !reason.isEmpty())
                return refusal(reason);
            bytes.resize(filled * 2);
        }
        qint64 got = 0;
        if (const int failure = file.read(bytes.data() + filled, bytes.size() - filled, got); failure != 0)
            return system_refusal(failure);
        if (got == 0)
            break;
        filled += got;
    }
    bytes.truncate(filled);
    result.ok = true;
    return result;
}

qint64 FileReader::available_memory()
{
    return SystemMemory::available();
}
