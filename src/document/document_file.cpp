#include "document/document_file.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>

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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return read_failure(path, file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return read_failure(path, file.errorString());

    DecodeResult decoded = TextFileFormat::decode(std::move(bytes));
    if (!decoded.ok)
        return read_failure(path, decoded.error);

    ReadResult result;
    result.ok = true;
    result.text = std::move(decoded.text);
    return result;
}

WriteResult DocumentFile::write(const QString &path, QByteArrayView text, LineEnding ending)
{
    return write(path, {text}, ending);
}

WriteResult DocumentFile::write(const QString &path, std::initializer_list<QByteArrayView> parts, LineEnding ending)
{
    QSaveFile file(path);
    // Writing in place could leave a half-written file behind; refuse instead.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return write_failure(path, file.errorString());

    // Encoded and written a piece at a time: a big text never needs a second whole copy.
    // A piece ends at the start of a character.
    constexpr qsizetype piece = 1 << 20;
    bool written = true;
    for (const QByteArrayView part : parts) {
        for (qsizetype at = 0; written && at < part.size();) {
            qsizetype end = std::min(part.size(), at + piece);
            while (end < part.size() && end > at + 1 && (static_cast<unsigned char>(part[end]) & 0xC0) == 0x80)
                --end;
            const QByteArray bytes = TextFileFormat::encode(part.sliced(at, end - at), ending);
            written = file.write(bytes) == bytes.size();
            at = end;
        }
    }
    // The flush must succeed here: on a full disk Qt's commit would otherwise move a
    // short file over the old one and still report success.
    if (!written || !file.flush()) {
        const int code = errno;
        QString reason = file.errorString();
        if (file.error() == QFileDevice::NoError || reason == u"Unknown error")
            reason = qt_error_string(code);
        file.cancelWriting();
        return write_failure(path, reason);
    }
    if (!file.commit())
        return write_failure(path, file.errorString());

    WriteResult result;
    result.ok = true;
    return result;
}
