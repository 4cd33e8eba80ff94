/*
 * Reads the figures from the real root and writes sizes with French digit grouping.
 */
#include "system/memory_room.h"

#include <QLocale>

namespace {

constexpr qint64 mebibyte = 1024 * 1024;

} // namespace

MemoryRoom::Figures MemoryRoom::now()
{
    return read(QStringLiteral("/"));
}

QString MemoryRoom::mebibytes(qint64 bytes)
{
    // Rounds up: 1 byte gives 1, 0 gives 0.
    return QLocale(QLocale::French, QLocale::France).toString((bytes + mebibyte - 1) / mebibyte);
}
