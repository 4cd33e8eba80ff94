#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

class TextReplace {
public:
    // Every non-overlapping occurrence of `find`, scanned left to right, replaced by
    // `replacement`; inserted text is not scanned again. Exact, byte for byte, over UTF-8.
    // `find` must not be empty. Nothing when `find` does not occur: the text stays as it is.
    static std::optional<QByteArray> replace_all(QByteArrayView text, QByteArrayView find, QByteArrayView replacement);
};
