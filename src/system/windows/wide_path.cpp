#include "system/windows/wide_path.h"

#include <QDir>
#include <QString>

#include <windows.h>

std::wstring WidePath::of(const QByteArray &path)
{
    QString native = QDir::toNativeSeparators(QString::fromUtf8(path));
    // Past MAX_PATH only the "\\?\" form reaches the file; that form is taken as it is
    // written, so it gets a clean absolute path.
    if (native.size() >= MAX_PATH - 12 && !native.startsWith(QLatin1String("\\\\?\\"))) {
        native = QDir::toNativeSeparators(QDir::cleanPath(QString::fromUtf8(path)));
        if (native.startsWith(QLatin1String("\\\\")))
            native = QLatin1String("\\\\?\\UNC\\") + native.mid(2);
        else if (native.size() > 2 && native.at(1) == u':')
            native = QLatin1String("\\\\?\\") + native;
    }
    return native.toStdWString();
}

QByteArray WidePath::from(const std::wstring &path)
{
    QString plain = QString::fromStdWString(path);
    if (plain.startsWith(QLatin1String("\\\\?\\UNC\\")))
        plain = QLatin1String("\\\\") + plain.mid(8);
    else if (plain.startsWith(QLatin1String("\\\\?\\")))
        plain = plain.mid(4);
    return QDir::fromNativeSeparators(plain).toUtf8();
}
