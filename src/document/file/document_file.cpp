/*
 * Turns a file into document text and back, reporting each failure as a sentence with the path and
 * the reason. Reading takes the bytes from FileReader, decodes them and drops the closing line
 * end; writing streams encoded pieces into a SafeSave. Both results carry the file's stamp on
 * success only.
 */
#include "document/file/document_file.h"

#include "document/file/file_reader.h"
#include "document/file/safe_save.h"
#include "system/memory_room.h"

#include <new>
#include <utility>

namespace {

ReadResult read_failure(const QString &path, const QString &reason)
{
    ReadResult result;
    result.error = QStringLiteral("Impossible d'ouvrir le fichier « %1 » : %2").arg(path, reason);
    return result;
}

WriteResult write_failure(const QString &path, const QString &reason)
{
    WriteResult result;
    result.error = QStringLiteral("Impossible d'enregistrer le fichier « %1 » : %2").arg(path, reason);
    return result;
}

} // namespace

ReadResult DocumentFile::read(const QString &path)
{
    // The reader holds a file to the memory it may take; should the system still refuse some,
    // the file is refused whole like any other.
    try {
        FileBytes file = FileReader::read(path, {largest_size, MemoryRoom::available()});
        if (!file.ok)
            return read_failure(path, file.reason);

        DecodeResult decoded = TextFileFormat::decode(std::move(file.bytes));
        if (!decoded.ok)
            return read_failure(path, decoded.error);

        ReadResult result;
        result.ok = true;
        result.text = std::move(decoded.text);
        // Only one goes: "a\n\n" becomes "a\n", and a file without a final line end is left as it
        // is.
        if (result.text.endsWith('\n'))
            result.text.chop(1);
        result.stamp = file.stamp;
        return result;
    } catch (const std::bad_alloc &) {
        return read_failure(path, QStringLiteral("la mémoire manque pour le lire"));
    }
}

WriteResult DocumentFile::write(const QString &path, QByteArrayView text, LineEnding ending)
{
    SafeSave file(path, TextFileFormat::encoded_size(text, ending) + TextFileFormat::encoded_size("\n", ending));
    // The order matters: a failed open or piece stops the chain before the commit, so a partial
    // text is never committed, and the reason is then read from the same object.
    const bool written = file.open()
        && TextFileFormat::encode_in_pieces(text, ending, [&file](QByteArrayView bytes) { return file.write(bytes); })
        && file.commit();
    if (!written)
        return write_failure(path, file.error());

    WriteResult result;
    result.ok = true;
    result.stamp = file.stamp();
    return result;
}
