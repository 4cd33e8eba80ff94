#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// The document keeps its text as UTF-8. A lone UTF-16 surrogate (pasted or typed text can
// hold one; a file never does) is kept as its own three-byte form, so that every text given
// to the document reads back exactly. A character is one code point, whatever its length.
class Utf8 {
public:
    static bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }
    // The number of bytes of the sequence that starts with `lead`.
    static int sequence_length(char lead);

    // The size of `text` in UTF-8, and `text` in UTF-8.
    static qsizetype size_of(QStringView text);
    static QByteArray from_utf16(QStringView text);
    // The bytes `text` takes in UTF-8, as `from_utf16` writes it.
    static qsizetype length_of(QStringView text);
    static QString to_utf16(QByteArrayView bytes);
    // Characters (code points) in `bytes`.
    static qsizetype count_chars(QByteArrayView bytes);
    // The code point whose sequence starts at `at`.
    static char32_t decode_at(QByteArrayView bytes, qsizetype at);
};
