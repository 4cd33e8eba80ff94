#pragma once

#include <QByteArrayView>

// Words are maximal runs of characters that are not white space. White space is every
// character with the Unicode White_Space property plus the information separators
// U+001C..U+001F; U+200B and U+FEFF are not white space.
class WordCount {
public:
    static bool is_space(char32_t c);
    // Words in UTF-8 text.
    static qsizetype count(QByteArrayView text);
    // Whether the character whose sequence starts at `at` is white space.
    static bool space_at(QByteArrayView text, qsizetype at);
};
