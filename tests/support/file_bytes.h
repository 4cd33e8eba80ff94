#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// A file's bytes as the disk holds them, read and written around the code under test.
inline QByteArray bytes_on_disk(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("<unreadable>");
    return file.readAll();
}

inline bool put_bytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
