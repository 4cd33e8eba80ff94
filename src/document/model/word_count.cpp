#include "document/model/word_count.h"

#include "document/model/utf8.h"

#include <array>
#include <cstdint>
#include <cstring>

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

bool WordCount::space_at(QByteArrayView text, qsizetype at)
{
    const auto byte = static_cast<unsigned char>(text[at]);
    // White space beyond ASCII starts with one of these lead bytes.
    if (byte < 0x80)
        return is_space(byte);
    if (byte != 0xC2 && byte != 0xE1 && byte != 0xE2 && byte != 0xE3)
        return false;
    return is_space(Utf8::decode_at(text, at));
}

namespace {

// For each byte: 1 for ASCII white space, 2 for a lead byte that may start white space, 0
// for anything else (letters, continuation bytes and every other lead byte).
struct ByteClasses {
    std::array<std::uint8_t, 256> of{};
    ByteClasses()
    {
        for (char32_t c = 0; c < 0x80; ++c)
            of[c] = WordCount::is_space(c) ? 1 : 0;
        for (const int lead : {0xC2, 0xE1, 0xE2, 0xE3})
            of[static_cast<size_t>(lead)] = 2;
    }
};

} // namespace

qsizetype WordCount::count(QByteArrayView text)
{
    static const ByteClasses classes;
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    const qsizetype size = text.size();
    qsizetype words = 0;
    bool in_word = false;
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char byte = bytes[i];
        bool space = false;
        switch (classes.of[byte]) {
        case 0:
            // A continuation byte belongs to the character that started before it.
            if ((byte & 0xC0) == 0x80)
                continue;
            break;
        case 1:
            space = true;
            break;
        default:
            space = space_at(text, i);
            break;
        }
        words += !space && !in_word;
        in_word = !space;
    }
    return words;
}
