#include "document/file/file_reader.h"

#include "document/file/system_error.h"
#include "document/model/big_buffer.h"

#include <QFile>
#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Closes the descriptor however the read ends.
class Descriptor {
public:
    explicit Descriptor(int descriptor) : fd(descriptor) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd; }

private:
    int fd;
};

// A line of /proc/meminfo or of a control group's file, as a number of bytes.
std::optional<qint64> number_in(const QString &path, const QByteArray &key = {})
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (!line.startsWith(key))
            continue;
        const QList<QByteArray> words = line.mid(key.size()).simplified().split(' ');
        bool ok = false;
        const qint64 value = words.value(0).toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        return words.value(1) == "kB" ? value * 1024 : value;
    }
    return std::nullopt;
}

// What the process's control group (version 2) still allows, when it sets a limit.
std::optional<qint64> control_group_room()
{
    QFile membership(QStringLiteral("/proc/self/cgroup"));
    if (!membership.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    while (!membership.atEnd()) {
        const QByteArray line = membership.readLine().trimmed();
        if (!line.startsWith("0::"))
            continue;
        const QString group = QStringLiteral("/sys/fs/cgroup") + QString::fromUtf8(line.mid(3));
        const std::optional<qint64> limit = number_in(group + QStringLiteral("/memory.max"));
        const std::optional<qint64> used = number_in(group + QStringLiteral("/memory.current"));
        if (!limit || !used)
            return std::nullopt; // no limit ("max"), or no memory controller
        return std::max<qint64>(0, *limit - *used);
    }
    return std::nullopt;
}

} // namespace

FileBytes FileReader::read(const QString &path, const Limits &limits)
{
    const QByteArray native = QFile::encodeName(path);
    // Looked at before opening: opening a device or a pipe can itself block or act.
    struct stat info {};
    if (::stat(native.constData(), &info) != 0)
        return system_refusal(errno);
    if (const QString kind = SystemError::not_a_regular_file(info.st_mode); !kind.isEmpty())
        return refusal(kind);

    // Without blocking, in case something else has been put in its place meanwhile.
    const Descriptor file(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0)
        return system_refusal(errno);
    if (::fstat(file.get(), &info) != 0)
        return system_refusal(errno);
    if (const QString kind = SystemError::not_a_regular_file(info.st_mode); !kind.isEmpty())
        return refusal(kind);
    const qint64 size = static_cast<qint64>(info.st_size);
    if (const QString reason = too_big(size, limits); !reason.isEmpty())
        return refusal(reason);

    FileBytes result;
    result.stamp = FileStamp::from(info);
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
        const ssize_t got = ::read(file.get(), bytes.data() + filled, static_cast<size_t>(bytes.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return system_refusal(errno);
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
    std::optional<qint64> available = number_in(QStringLiteral("/proc/meminfo"), "MemAvailable:");
    if (!available) {
        const long pages = ::sysconf(_SC_PHYS_PAGES);
        const long page_size = ::sysconf(_SC_PAGESIZE);
        available = pages > 0 && page_size > 0 ? qint64(pages) * page_size : std::numeric_limits<qint64>::max();
    }
    if (const std::optional<qint64> room = control_group_room())
        available = std::min(*available, *room);
    return *available;
}
