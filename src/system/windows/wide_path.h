#pragma once

#include <QByteArray>
#include <string>

// Paths as Windows' wide calls take them and give them back. Velmor keeps them as UTF-8
// with "/" between folders.
class WidePath {
public:
    static std::wstring of(const QByteArray &path);
    static QByteArray from(const std::wstring &path);
};
