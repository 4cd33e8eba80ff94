#include "document/file/emergency_copy.h"

#include "document/file/system_error.h"
#include "document/file/text_file_format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {

// So many copies of one document side by side are enough to stop looking for a free name.
constexpr int most_copies = 100;

bool write_all(int fd, QByteArrayView bytes)
{
    for (qsizetype at = 0; at < bytes.size();) {
        const ssize_t written = ::write(fd, bytes.data() + at, static_cast<size_t>(bytes.size() - at));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        at += written;
    }
    return true;
}

// Writes `text` to a new file at `path`: -1 when all went, EEXIST when the name is taken,
// else the system's error code.
int write_new(const QString &path, QByteArrayView text)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return errno;
    const bool written = TextFileFormat::encode_in_pieces(text, TextFileFormat::native_line_ending(),
                                                          [fd](QByteArrayView bytes) { return write_all(fd, bytes); })
        && ::fsync(fd) == 0;
    const int code = errno;
    if (::close(fd) != 0 || !written) {
        ::unlink(native.constData());
        return written ? EIO : code;
    }
    return -1;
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
    int code = ENOENT;
    for (const QString &folder : folders) {
        for (int number = 1; number <= most_copies; ++number) {
            const QString path = folder + u'/' + name + (number > 1 ? u'-' + QString::number(number) : QString());
            code = write_new(path, text);
            if (code < 0)
                return {path, {}};
            if (code != EEXIST)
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
