#pragma once

#include <QString>

class TextReplace {
public:
    // Every non-overlapping occurrence of `find`, scanned left to right, replaced by `replacement`;
    // inserted text is not scanned again. Exact and case-sensitive. `find` must not be empty.
    static QString replace_all(QStringView text, QStringView find, QStringView replacement);
};
