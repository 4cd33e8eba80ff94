#include "document/file/document_file.h"

#include "document/file/file_reader.h"
#include "document/file/safe_save.h"
#include "document/model/utf8.h"

#include <algorithm>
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
    FileBytes file = FileReader::read(path, {largest_size, FileReader::available_memory()});
    if (!file.ok)
        return read_failure(path, file.reason);

    DecodeResult decoded = TextFileFormat::decode(std::move(file.bytes));
    if (!decoded.ok)
        return read_failure(path, decoded.error);

    ReadResult result;
    result.ok = true;
    result.text = std::move(decoded.text);
    if (result.text.endsWith('\n'))
        result.text.chop(1);
    result.stamp = file.stamp;
    return result;
}

WriteResult DocumentFile::write(const QString &path, QByteArrayView text, LineEnding ending)
{
    SafeSave file(path, TextFileFormat::encoded_size(text, ending) + TextFileFormat::encoded_size("\n", ending));
    bool written = file.open();
    // Encoded and written a piece at a time: a big text never needs a second whole copy.
    // A piece ends at the start of a character.
    constexpr qsizetype piece = 1 << 20;
    for (qsizetype at = 0; written && at < text.size();) {
        qsizetype end = std::min(text.size(), at + piece);
        while (end < text.size() && end > at + 1 && Utf8::is_continuation(text[end]))
            --end;
        written = file.write(TextFileFormat::encode(text.sliced(at, end - at), ending));
        at = end;
    }
    // The closing line end.
    written = written && file.write(TextFileFormat::encode("\n", ending)) && file.commit();
    if (!written)
        return write_failure(path, file.error());

    WriteResult result;
    result.ok = true;
    result.stamp = file.stamp();
    return result;
}
