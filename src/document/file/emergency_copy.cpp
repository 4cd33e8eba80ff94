/*
 * Tries folder after folder and number after number until one new file takes the whole text, then
 * returns its path, or the last error met when none did. Each attempt creates, writes, syncs and
 * closes its file, and removes it again if the writing or the sync failed.
 */
#include "document/file/emergency_copy.h"

#include "document/file/text_file_format.h"
#include "system/system_error.h"
#include "system/system_file.h"

#include <QDir>
#include <QFileInfo>

namespace {

// So many copies of one document side by side are enough to stop looking for a free name.
constexpr int most_copies = 100;

// Writes `text` to a new file at `path`, which only the user may read: 0 when all went, else
// the system's error code.
int write_new(const QString &path, QByteArrayView text)
{
    const QByteArray native = SystemFile::encode_path(path);
    SystemFile file;
    // Returned before the removal below: when creation fails, a file already at this path is not
    // this attempt's and must stay.
    if (const int code = file.create(native, 0600); code != 0)
        return code;
    qint64 offset = 0;
    int code = 0;
    const bool written =
        TextFileFormat::encode_in_pieces(text, TextFileFormat::native_line_ending(), [&](QByteArrayView bytes) {
            code = file.write_at(bytes, offset);
            offset += bytes.size();
            return code == 0;
        });
    // A stop without a system code becomes `short_write`, since 0 would pass for success and leave
    // a partial copy behind.
    if (written)
        code = file.sync();
    else if (code == 0)
        code = SystemError::short_write;
    file.close();
    if (code != 0)
        SystemFile::remove(native);
    return code;
}

} // namespace

EmergencyCopy::Result EmergencyCopy::write(QByteArrayView text, const std::optional<QString> &file, const QString &home)
{
    const QString name =
        (file ? QFileInfo(*file).fileName() : QStringLiteral("Sans titre")) + QStringLiteral(".secours");
    QStringList folders;
    if (file)
        folders.append(QFileInfo(*file).absolutePath());
    folders.append({home, QDir::tempPath()});
    int code = 0;
    for (const QString &folder : folders) {
        // A taken name moves on to the next number, notes.txt.secours-2 after notes.txt.secours;
        // any other error, or 100 taken names, moves on to the next folder.
        for (int number = 1; number <= most_copies; ++number) {
            const QString path = folder + u'/' + name + (number > 1 ? u'-' + QString::number(number) : QString());
            code = write_new(path, text);
            if (code == 0)
                return {path, {}};
            if (!SystemError::is_name_taken(code))
                break;
        }
    }
    return {{}, SystemError::text(code)};
}

QString EmergencyCopy::report(const Result &result)
{
    if (result.path.isEmpty())
        return QStringLiteral("Velmor : le document non enregistré n'a pu être écrit nulle part (%1).")
            .arg(result.error);
    return QStringLiteral("Velmor : le document non enregistré a été écrit dans « %1 ».").arg(result.path);
}
