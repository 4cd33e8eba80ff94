#include "document/word_count.h"

bool WordCount::is_space(char32_t c)
{
    // The Unicode White_Space property, listed in full, plus U+001C..U+001F.
    if (c <= 0x20)
        return c == 0x20 || (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F);
    if (c < 0x85)
        return false;
    switch (c) {
    case 0x85: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

qsizetype WordCount::count(QStringView text)
{
    // Every white-space character is in the BMP, so UTF-16 units can be tested one by one:
    // a surrogate is never white space.
    qsizetype words = 0;
    bool in_word = false;
    const char16_t *units = text.utf16();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = units[i];
        // Below U+0085 the answer is plain arithmetic; the full list is for the rest.
        const bool space = c < 0x85 ? (c == 0x20 || (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F))
                                    : is_space(c);
        if (!space && !in_word)
            ++words;
        in_word = !space;
    }
    return words;
}
