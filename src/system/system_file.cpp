#include "system/system_file.h"

#include "system/system_error.h"

#include <QRandomGenerator>

namespace {

QByteArray hidden_name()
{
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name = ".velmor-";
    for (int i = 0; i < 8; ++i)
        name += letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)];
    return name;
}

} // namespace

int SystemFile::create_in(const QByteArray &folder, QByteArrayView suffix, unsigned mode, QByteArray &name)
{
    const QByteArray start = folder.endsWith('/') ? folder : folder + '/';
    for (int attempt = 0;; ++attempt) {
        const QByteArray candidate = start + hidden_name() + suffix;
        const int code = create(candidate, mode);
        if (code == 0)
            name = candidate;
        if (!SystemError::is_name_taken(code) || attempt == 100)
            return code;
    }
}
