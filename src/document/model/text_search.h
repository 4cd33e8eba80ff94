#pragma once

#include <QByteArrayView>

class TextSearch {
public:
    // Where `pattern` first occurs in `text` at or after `from`, or -1: exact, byte for byte,
    // scanning sixteen places at a time. In UTF-8 a match of whole characters can only start
    // where a character starts.
    static qsizetype index_of(QByteArrayView text, QByteArrayView pattern, qsizetype from);
};
