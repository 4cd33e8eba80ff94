#pragma once

#include <QStringView>

class TextSearch {
public:
    // Where `pattern` first occurs in `text` at or after `from`, or -1: exact and case-sensitive,
    // as QStringView::indexOf, but scanning many characters at a time.
    static qsizetype index_of(QStringView text, QStringView pattern, qsizetype from);
};
