/*
 * Finds a byte pattern by testing its first and last bytes together at each possible start and
 * comparing the bytes between only where both fit. With SSE2, blocks of sixteen starts are
 * filtered first and a plain loop takes the rest; otherwise that loop does it all. Both go
 * upwards, so the first hit is the lowest.
 */
#include "document/model/text_search.h"

#include "document/model/simd.h"

#include <bit>
#include <cstring>

qsizetype TextSearch::index_of(QByteArrayView text, QByteArrayView pattern, qsizetype from)
{
    const qsizetype size = text.size();
    const qsizetype length = pattern.size();
    if (from < 0)
        from = 0;
    if (length == 0)
        return from <= size ? from : -1;
    // Also turns away a `from` beyond the text, where the difference is negative.
    if (length > size - from)
        return -1;
    const char *bytes = text.data();
    const char *wanted = pattern.data();
    const char first = wanted[0];
    const char last = wanted[length - 1];
    // One or two bytes leave nothing between the ends, and `length - 2` must not go negative.
    const auto rest_matches = [&](qsizetype start) {
        return length <= 2 || std::memcmp(bytes + start + 1, wanted + 1, static_cast<size_t>(length - 2)) == 0;
    };
    // The last place a match can start.
    const qsizetype final_start = size - length;
    qsizetype at = from;
#ifdef VELMOR_SSE2
    // Sixteen places at once: only those whose first and last bytes both fit are compared in
    // full.
    const __m128i firsts = _mm_set1_epi8(first);
    const __m128i lasts = _mm_set1_epi8(last);
    // The bound keeps both loads inside the text: `tails` ends at most at its last byte.
    for (; at + 15 <= final_start; at += 16) {
        const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + at));
        const __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + at + length - 1));
        auto mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(heads, firsts), _mm_cmpeq_epi8(tails, lasts))));
        while (mask != 0) {
            const qsizetype start = at + std::countr_zero(mask);
            if (rest_matches(start))
                return start;
            // Drops the lowest candidate: 1010 becomes 1000.
            mask &= mask - 1;
        }
    }
#endif
    for (; at <= final_start; ++at) {
        if (bytes[at] == first && bytes[at + length - 1] == last && rest_matches(at))
            return at;
    }
    return -1;
}
