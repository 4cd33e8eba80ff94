/*
 * Holds what is built on top of the system's own calls: handing an open file over, creating one
 * under a random hidden name, and copying contents. A handle of -1 marks an object that has
 * nothing to close.
 */
#include "system/system_file.h"

#include "system/system_error.h"

#include <QRandomGenerator>

#include <utility>

namespace {

QByteArray hidden_name()
{
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name = ".velmor-";
    // sizeof counts the closing zero and bounded() excludes its upper end, so the index runs from
    // 0 to 35.
    for (int i = 0; i < 8; ++i)
        name += letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)];
    return name;
}

} // namespace

SystemFile::~SystemFile()
{
    close();
}

SystemFile::SystemFile(SystemFile &&other) noexcept : handle(std::exchange(other.handle, -1)) {}

SystemFile &SystemFile::operator=(SystemFile &&other) noexcept
{
    if (this != &other) {
        close();
        handle = std::exchange(other.handle, -1);
    }
    return *this;
}

int SystemFile::create_in(const QByteArray &folder, QByteArrayView suffix, unsigned mode, QByteArray &name)
{
    const QByteArray start = folder.endsWith('/') ? folder : folder + '/';
    for (int attempt = 0;; ++attempt) {
        const QByteArray candidate = start + hidden_name() + suffix;
        const int code = create(candidate, mode);
        if (code == 0)
            name = candidate;
        // Only a taken name is worth another try: attempts 0 to 100 make 101 at most. `name` is
        // set on success alone.
        if (!SystemError::is_name_taken(code) || attempt == 100)
            return code;
    }
}

int SystemFile::copy_from(const SystemFile &source, qint64 &copied)
{
    copied = 0;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        qint64 got = 0;
        if (const int code = source.read_at(buffer.data(), buffer.size(), copied, got); code != 0)
            return code;
        if (got == 0)
            return 0;
        if (const int code = write_at(QByteArrayView(buffer.constData(), got), copied); code != 0)
            return code;
        // Counted only once written, so after a failure `copied` leaves out the chunk that failed.
        copied += got;
    }
}
