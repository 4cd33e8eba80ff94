#include "document/word_count.h"

#include <array>
#include <cstdint>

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

namespace {

// One bit per UTF-16 unit: white space or not. Every white-space character is in the BMP, so
// units can be tested one by one (a surrogate is never white space).
struct SpaceTable {
    std::array<std::uint64_t, 1024> bits{};
    SpaceTable()
    {
        for (char32_t c = 0; c < 0x10000; ++c) {
            if (WordCount::is_space(c))
                bits[c >> 6] |= std::uint64_t(1) << (c & 63);
        }
    }
    bool operator()(char16_t c) const { return (bits[c >> 6] >> (c & 63)) & 1; }
};

} // namespace

qsizetype WordCount::count(QStringView text)
{
    static const SpaceTable is_blank;
    qsizetype words = 0;
    bool in_word = false;
    const char16_t *units = text.utf16();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool space = is_blank(units[i]);
        words += !space && !in_word;
        in_word = !space;
    }
    return words;
}
