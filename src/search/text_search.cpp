/*
 * Finds a pattern in UTF-16 text by testing its first and last units before comparing the rest.
 * With SSE2, eight starting places are tested at a time; the plain loop takes the places left
 * over, or all of them without SSE2.
 */
#include "search/text_search.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define VELMOR_SSE2 1
#endif

namespace {

bool same(const char16_t *a, const char16_t *b, qsizetype count)
{
    return std::memcmp(a, b, static_cast<size_t>(count) * sizeof(char16_t)) == 0;
}

} // namespace

qsizetype TextSearch::index_of(QStringView text, QStringView pattern, qsizetype from)
{
    const qsizetype size = text.size();
    const qsizetype length = pattern.size();
    if (from < 0)
        from = 0;
    if (length == 0)
        return from <= size ? from : -1;
    // Subtracting avoids overflow, and a `from` past the end is refused here too, since the
    // difference is then negative.
    if (length > size - from)
        return -1;
    const char16_t *units = text.utf16();
    const char16_t *wanted = pattern.utf16();
    const char16_t first = wanted[0];
    const char16_t last = wanted[length - 1];
    // The last place a match can start.
    const qsizetype final_start = size - length;
    qsizetype at = from;
#ifdef VELMOR_SSE2
    // Eight places at once: only those whose first and last characters both fit are compared
    // in full.
    const __m128i firsts = _mm_set1_epi16(static_cast<short>(first));
    const __m128i lasts = _mm_set1_epi16(static_cast<short>(last));
    // The eighth place must still be a possible start, which keeps both loads inside the text.
    for (; at + 7 <= final_start; at += 8) {
        const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + at));
        const __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + at + length - 1));
        const __m128i both = _mm_and_si128(_mm_cmpeq_epi16(heads, firsts), _mm_cmpeq_epi16(tails, lasts));
        // Two mask bits per character.
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(both));
        while (mask != 0) {
            const int bit = std::countr_zero(mask);
            // A hit at the fourth place sets bits 6 and 7, so 6 / 2 gives `at` + 3; lowest bits
            // come first, hence the earliest match.
            const qsizetype start = at + bit / 2;
            if (length <= 2 || same(units + start + 1, wanted + 1, length - 2))
                return start;
            // Both bits of the refused place are cleared, or it would be tried again.
            mask &= mask - 1;
            mask &= mask - 1;
        }
    }
#endif
    for (; at <= final_start; ++at) {
        if (units[at] == first && units[at + length - 1] == last && same(units + at, wanted, length))
            return at;
    }
    return -1;
}
