#include "document/model/word_count.h"

#include "document/model/bits.h"
#include "document/model/simd.h"
#include "document/model/utf8.h"

bool WordCount::is_space(char32_t c)
{
    // The Unicode White_Space property, listed in full, plus U+001C..U+001F.
    if (c <= 0x20)
        return c == 0x20 || (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F);
    if (c < 0x85)
        return false;
    switch (c) {
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

bool WordCount::space_at(QByteArrayView text, qsizetype at)
{
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80)
        return is_space(byte);
    return may_be_space(byte) && is_space(Utf8::decode_at(text, at));
}

namespace {

// Counts from `at` at least to `end` and on to the start of a character, a character at a
// time; gives the place it stopped.
qsizetype count_plainly(QByteArrayView text, qsizetype at, qsizetype end, bool &after_space, qsizetype &words)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    for (; at < text.size() && (at < end || Utf8::is_continuation(text[at])); ++at) {
        const unsigned char byte = bytes[at];
        // A continuation byte belongs to the character that started before it.
        if ((byte & 0xC0) == 0x80)
            continue;
        const bool space = WordCount::space_at(text, at);
        words += !space && after_space;
        after_space = space;
    }
    return at;
}

} // namespace

qsizetype WordCount::count(QByteArrayView text, bool after_space)
{
    qsizetype words = 0;
    qsizetype at = 0;
    const qsizetype size = text.size();
#ifdef VELMOR_SSE2
    // Sixteen bytes at a time: a word starts at each byte that is no white space after one
    // that is. Both bytes of a no-break space are white space, and the bytes of any other
    // character beyond ASCII are not; a block that may hold other white space beyond ASCII is
    // counted a character at a time.
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    const auto in_range = [](__m128i v, char low, char high) {
        const __m128i shifted = _mm_sub_epi8(v, _mm_set1_epi8(low));
        return _mm_cmpeq_epi8(_mm_min_epu8(shifted, _mm_set1_epi8(static_cast<char>(high - low))), shifted);
    };
    unsigned pending_trail = 0;
    while (size - at >= 17) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + at));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + at + 1));
        const __m128i c2 = _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xC2)));
        const __m128i other =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xE1))),
                                      in_range(v, static_cast<char>(0xE2), static_cast<char>(0xE3))),
                         _mm_and_si128(c2, _mm_cmpeq_epi8(next, _mm_set1_epi8(static_cast<char>(0x85)))));
        if (_mm_movemask_epi8(other) != 0) {
            at = count_plainly(text, at, at + 16, after_space, words);
            pending_trail = 0;
            continue;
        }
        const __m128i ascii_space = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), in_range(v, 0x09, 0x0D)), in_range(v, 0x1C, 0x1F));
        const auto nbsp_lead = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(c2, _mm_cmpeq_epi8(next, _mm_set1_epi8(static_cast<char>(0xA0))))));
        const unsigned space = static_cast<unsigned>(_mm_movemask_epi8(ascii_space)) | nbsp_lead
            | ((nbsp_lead << 1) & 0xFFFFu) | pending_trail;
        const unsigned starts = ~space & ((space << 1) | (after_space ? 1u : 0u)) & 0xFFFFu;
        words += Bits::ones(starts);
        after_space = (space >> 15) & 1u;
        pending_trail = nbsp_lead >> 15;
        at += 16;
    }
#endif
    count_plainly(text, at, size, after_space, words);
    return words;
}
