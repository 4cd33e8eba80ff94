#include "document/text_file_format.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <future>
#include <optional>
#include <utility>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define VELMOR_SSE2 1
#endif

namespace {

constexpr std::uint64_t byte_ones = 0x0101010101010101ULL;
constexpr std::uint64_t byte_high_bits = 0x8080808080808080ULL;

// True when any of the eight bytes of `word` equals `value`.
bool word_has_byte(std::uint64_t word, unsigned char value)
{
    const std::uint64_t x = word ^ (byte_ones * value);
    return ((x - byte_ones) & ~x & byte_high_bits) != 0;
}

DecodeResult refusal(const QString &detail)
{
    DecodeResult result;
    result.error = QStringLiteral("Le fichier n'est pas un texte UTF-8 valide : %1.").arg(detail);
    return result;
}

DecodeResult unexpected_byte(unsigned char byte, qsizetype offset)
{
    const QString hex = QString::number(byte, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    return refusal(QStringLiteral("octet 0x%1 inattendu à la position %2").arg(hex).arg(offset));
}

DecodeResult incomplete_sequence(qsizetype offset)
{
    return refusal(QStringLiteral("séquence UTF-8 incomplète à la position %1").arg(offset));
}

// Decodes UTF-8 into `out`, which has room for one unit per byte (no UTF-8 sequence is shorter
// than its UTF-16 form); the units written, or -1 at the first byte that is not valid UTF-8.
// Runs of ASCII go sixteen bytes at a time. A leading U+FEFF is a character like any other.
qsizetype decode_utf8(const unsigned char *in, qsizetype size, char16_t *out)
{
    qsizetype i = 0;
    qsizetype n = 0;
    while (i < size) {
#ifdef VELMOR_SSE2
        // Sixteen bytes are widened at once, ASCII or not: the units past the first non-ASCII
        // byte are written over next, and they fit, since `n` never passes `i`.
        const __m128i zero = _mm_setzero_si128();
        while (size - i >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
            const auto high = static_cast<unsigned>(_mm_movemask_epi8(bytes));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + n), _mm_unpacklo_epi8(bytes, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + n + 8), _mm_unpackhi_epi8(bytes, zero));
            const qsizetype ascii = high == 0 ? 16 : std::countr_zero(high);
            i += ascii;
            n += ascii;
            if (ascii < 16)
                break;
        }
#else
        while (size - i >= 8) {
            std::uint64_t word;
            std::memcpy(&word, in + i, sizeof word);
            if ((word & byte_high_bits) != 0)
                break;
            for (qsizetype k = 0; k < 8; ++k)
                out[n + k] = in[i + k];
            i += 8;
            n += 8;
        }
#endif
        if (i >= size)
            break;
        const unsigned char lead = in[i];
        if (lead < 0x80) {
            out[n++] = lead;
            ++i;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            if (size - i < 2 || (in[i + 1] & 0xC0) != 0x80)
                return -1;
            out[n++] = static_cast<char16_t>(((lead & 0x1Fu) << 6) | (in[i + 1] & 0x3Fu));
            i += 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            // No overlong forms, no surrogates.
            const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
            const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
            if (size - i < 3 || in[i + 1] < low || in[i + 1] > high || (in[i + 2] & 0xC0) != 0x80)
                return -1;
            out[n++] = static_cast<char16_t>(((lead & 0x0Fu) << 12) | ((in[i + 1] & 0x3Fu) << 6) | (in[i + 2] & 0x3Fu));
            i += 3;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            // No overlong forms, nothing above U+10FFFF.
            const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
            const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
            if (size - i < 4 || in[i + 1] < low || in[i + 1] > high || (in[i + 2] & 0xC0) != 0x80
                || (in[i + 3] & 0xC0) != 0x80)
                return -1;
            const char32_t code_point = ((lead & 0x07u) << 18) | ((in[i + 1] & 0x3Fu) << 12)
                                        | ((in[i + 2] & 0x3Fu) << 6) | (in[i + 3] & 0x3Fu);
            out[n++] = QChar::highSurrogate(code_point);
            out[n++] = QChar::lowSurrogate(code_point);
            i += 4;
        } else {
            return -1;
        }
    }
    return n;
}

// Decodes valid UTF-8, a big text in two halves on two threads; nothing when the bytes are
// not valid UTF-8.
std::optional<QString> decode_valid(const QByteArray &bytes)
{
    const auto decode_into = [](char16_t *out, QByteArrayView in) {
        return decode_utf8(reinterpret_cast<const unsigned char *>(in.data()), in.size(), out);
    };
    // Each half fits in a stretch as long as its bytes.
    QString text(bytes.size(), Qt::Uninitialized);
    auto *out = reinterpret_cast<char16_t *>(text.data());
    const QByteArrayView all(bytes);
    qsizetype split = all.size();
    if (all.size() >= (1 << 22)) {
        // The second half starts at the start of a character.
        split = all.size() / 2;
        while (split > 0 && (static_cast<unsigned char>(all[split]) & 0xC0) == 0x80)
            --split;
    }
    qsizetype second_length = 0;
    std::future<void> second;
    if (split < all.size())
        second = std::async(std::launch::async, [&] { second_length = decode_into(out + split, all.sliced(split)); });
    const qsizetype first_length = decode_into(out, all.first(split));
    if (second.valid())
        second.get();
    if (first_length < 0 || second_length < 0)
        return std::nullopt;
    if (first_length < split && second_length > 0)
        std::memmove(out + first_length, out + split, static_cast<size_t>(second_length) * sizeof(char16_t));
    text.resize(first_length + second_length);
    return text;
}

} // namespace

DecodeResult TextFileFormat::decode(const QByteArray &bytes)
{
    // Valid UTF-8 without CR (nearly every file) takes the fast way, which is as strict;
    // anything else is decoded below, which also names the fault.
    if (!bytes.contains('\r')) {
        if (std::optional<QString> text = decode_valid(bytes)) {
            DecodeResult result;
            result.ok = true;
            result.text = std::move(*text);
            return result;
        }
    }
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype size = bytes.size();
    // Every UTF-8 sequence is at least as long as its UTF-16 form, so this never grows.
    QString text(size, Qt::Uninitialized);
    QChar *out = text.data();
    qsizetype i = 0;
    qsizetype n = 0;

    while (i < size) {
        // Plain ASCII without CR is copied eight bytes at a time.
        while (size - i >= 8) {
            std::uint64_t word;
            std::memcpy(&word, in + i, sizeof word);
            if ((word & byte_high_bits) != 0 || word_has_byte(word, '\r'))
                break;
            for (qsizetype k = 0; k < 8; ++k)
                out[n + k] = QChar(static_cast<char16_t>(in[i + k]));
            i += 8;
            n += 8;
        }
        if (i >= size)
            break;

        const unsigned char lead = in[i];
        if (lead < 0x80) {
            if (lead == '\r') {
                out[n++] = QChar(u'\n');
                i += (i + 1 < size && in[i + 1] == '\n') ? 2 : 1;
            } else {
                out[n++] = QChar(static_cast<char16_t>(lead));
                ++i;
            }
            continue;
        }

        // Allowed range of the second byte excludes overlong forms, surrogates and
        // anything above U+10FFFF; later bytes are plain continuation bytes.
        qsizetype trail_count = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        char32_t code_point = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            trail_count = 1;
            code_point = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            trail_count = 2;
            code_point = lead & 0x0Fu;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            trail_count = 3;
            code_point = lead & 0x07u;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return unexpected_byte(lead, i);
        }

        for (qsizetype k = 1; k <= trail_count; ++k) {
            if (i + k >= size)
                return incomplete_sequence(i);
            const unsigned char trail = in[i + k];
            // Point at the start of the broken sequence: that is where the user
            // will find the stray character (often a Latin-1 letter).
            if (trail < low || trail > high)
                return unexpected_byte(lead, i);
            low = 0x80;
            high = 0xBF;
            code_point = (code_point << 6) | (trail & 0x3Fu);
        }
        i += trail_count + 1;

        if (QChar::requiresSurrogates(code_point)) {
            out[n++] = QChar(QChar::highSurrogate(code_point));
            out[n++] = QChar(QChar::lowSurrogate(code_point));
        } else {
            out[n++] = QChar(static_cast<char16_t>(code_point));
        }
    }

    text.resize(n);
    // Mostly non-ASCII text leaves much of the buffer unused; give it back.
    if (n < size - size / 4)
        text.squeeze();

    DecodeResult result;
    result.ok = true;
    result.text = std::move(text);
    return result;
}

QByteArray TextFileFormat::encode(QStringView text, LineEnding ending)
{
    const bool crlf = ending == LineEnding::CrLf;
    const char16_t *in = text.utf16();
    const qsizetype size = text.size();
    const auto is_pair_at = [in, size](qsizetype i) {
        return QChar::isHighSurrogate(in[i]) && i + 1 < size && QChar::isLowSurrogate(in[i + 1]);
    };

    // Room for the longest form (three bytes a unit at most: a line end widened to CR LF takes
    // two, a surrogate pair four for its two units) and for one block of sixteen over.
    QByteArray bytes(3 * size + 16, Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(bytes.data());
    qsizetype n = 0;
    qsizetype i = 0;
    while (i < size) {
#ifdef VELMOR_SSE2
        // Sixteen units at once while they are ASCII (and not a line end to widen): packed
        // to bytes whatever they are, the bytes past the first other unit are written over.
        const __m128i zero = _mm_setzero_si128();
        const __m128i non_ascii_bits = _mm_set1_epi16(static_cast<short>(0xFF80));
        const __m128i line_end = _mm_set1_epi16(u'\n');
        while (size - i >= 16) {
            const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
            const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i + 8));
            __m128i plain_low = _mm_cmpeq_epi16(_mm_and_si128(low, non_ascii_bits), zero);
            __m128i plain_high = _mm_cmpeq_epi16(_mm_and_si128(high, non_ascii_bits), zero);
            if (crlf) {
                plain_low = _mm_andnot_si128(_mm_cmpeq_epi16(low, line_end), plain_low);
                plain_high = _mm_andnot_si128(_mm_cmpeq_epi16(high, line_end), plain_high);
            }
            const auto plain = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(plain_low, plain_high)));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + n), _mm_packus_epi16(low, high));
            const qsizetype run = std::countr_zero(~plain);
            i += run;
            n += run;
            if (run < 16)
                break;
        }
#endif
        if (i >= size)
            break;
        const char16_t c = in[i];
        if (c < 0x80) {
            if (crlf && c == u'\n')
                out[n++] = '\r';
            out[n++] = static_cast<unsigned char>(c);
        } else if (c < 0x800) {
            out[n++] = static_cast<unsigned char>(0xC0u | (c >> 6));
            out[n++] = static_cast<unsigned char>(0x80u | (c & 0x3Fu));
        } else if (is_pair_at(i)) {
            const char32_t code_point = QChar::surrogateToUcs4(c, in[i + 1]);
            ++i;
            out[n++] = static_cast<unsigned char>(0xF0u | (code_point >> 18));
            out[n++] = static_cast<unsigned char>(0x80u | ((code_point >> 12) & 0x3Fu));
            out[n++] = static_cast<unsigned char>(0x80u | ((code_point >> 6) & 0x3Fu));
            out[n++] = static_cast<unsigned char>(0x80u | (code_point & 0x3Fu));
        } else {
            // A lone surrogate has no UTF-8 form; U+FFFD keeps the saved file readable.
            const char16_t unit = QChar::isSurrogate(c) ? u'\uFFFD' : c;
            out[n++] = static_cast<unsigned char>(0xE0u | (unit >> 12));
            out[n++] = static_cast<unsigned char>(0x80u | ((unit >> 6) & 0x3Fu));
            out[n++] = static_cast<unsigned char>(0x80u | (unit & 0x3Fu));
        }
        ++i;
    }
    bytes.truncate(n);
    return bytes;
}

LineEnding TextFileFormat::native_line_ending()
{
#ifdef Q_OS_WIN
    return LineEnding::CrLf;
#else
    return LineEnding::Lf;
#endif
}
