#pragma once

#include <QByteArrayView>

// Words are maximal runs of characters that are not white space. White space is every
// character with the Unicode White_Space property plus the information separators
// U+001C..U+001F; U+200B and U+FEFF are not white space.
class WordCount {
public:
    static bool is_space(char32_t c);
    // Words in UTF-8 text; `after_space` tells whether the character before the text is
    // white space (true at the start of a text).
    static qsizetype count(QByteArrayView text, bool after_space = true);
    // Whether the character whose sequence starts at `at` is white space.
    static bool space_at(QByteArrayView text, qsizetype at);
    // Whether a character beyond ASCII that starts with `lead` may be white space: only
    // these need decoding.
    static bool may_be_space(unsigned char lead)
    {
        return lead == 0xC2 || lead == 0xE1 || lead == 0xE2 || lead == 0xE3;
    }
};
