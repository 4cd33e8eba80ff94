/*
 * Converts text between UTF-16 and UTF-8 and measures or counts it without converting. Encoding
 * first works out the exact size and then fills a buffer of that size, so the two passes must
 * treat every unit alike. Decoding and counting take eight bytes at a time where they can, and
 * decoding relies on the lead byte alone for a sequence's length. Nothing is kept between calls.
 */
#include "document/model/utf8.h"

#include "document/model/bits.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr std::uint64_t high_bits = 0x8080808080808080ULL;

// Bytes of `word` that start a character: anything but 10xxxxxx.
int starts_in(std::uint64_t word)
{
    // The shift brings each byte's bit 6 under its bit 7, so a top bit survives only for 10xxxxxx.
    // The bit carried in from the neighbouring byte lands in bit 0 and is masked off.
    const std::uint64_t continuation = word & ~(word << 1) & high_bits;
    return 8 - Bits::ones(continuation);
}

// The sum of `count` over the eight-byte words of `bytes`; the last word is padded with
// zero bytes, which the caller takes into account.
template <typename Count>
qsizetype sum_over_words(QByteArrayView bytes, Count count)
{
    const char *data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype total = 0;
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        // Copied rather than read through a cast pointer, since the data may start at any
        // alignment.
        std::memcpy(&word, data + i, sizeof word);
        total += count(word);
    }
    if (i < size) {
        std::uint64_t word = 0;
        std::memcpy(&word, data + i, static_cast<size_t>(size - i));
        total += count(word);
    }
    return total;
}

} // namespace

int Utf8::sequence_length(char lead)
{
    const auto b = static_cast<unsigned char>(lead);
    // Continuation bytes give 1 as well as ASCII, so a walk that meets a stray one still moves on.
    if (b < 0xC0)
        return 1;
    if (b < 0xE0)
        return 2;
    return b < 0xF0 ? 3 : 4;
}

qsizetype Utf8::size_of(QStringView text)
{
    const char16_t *in = text.utf16();
    const qsizetype size = text.size();
    // Starts from one byte per unit; the loop adds only what a unit takes beyond that.
    qsizetype bytes = size;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = in[i];
        if (c < 0x80)
            continue;
        if (c < 0x800) {
            bytes += 1;
        } else {
            // Three bytes for one unit; four for a surrogate pair's two.
            bytes += 2;
            if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(in[i + 1]))
                ++i;
        }
    }
    return bytes;
}

// Writes without checking for room, so its branches must agree with `size_of`. U+20AC goes through
// the last branch and gives E2 82 AC.
QByteArray Utf8::from_utf16(QStringView text)
{
    const char16_t *in = text.utf16();
    const qsizetype size = text.size();
    // Exactly as big as it needs: a pasted text can be most of the memory there is.
    QByteArray bytes(size_of(text), Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(bytes.data());
    qsizetype n = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = in[i];
        if (c < 0x80) {
            out[n++] = static_cast<unsigned char>(c);
        } else if (c < 0x800) {
            out[n++] = static_cast<unsigned char>(0xC0u | (c >> 6));
            out[n++] = static_cast<unsigned char>(0x80u | (c & 0x3Fu));
        } else if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(in[i + 1])) {
            // The increment uses up the low surrogate too: D83D DE00 is U+1F600 and gives F0 9F 98
            // 80.
            const char32_t code_point = QChar::surrogateToUcs4(c, in[++i]);
            out[n++] = static_cast<unsigned char>(0xF0u | (code_point >> 18));
            out[n++] = static_cast<unsigned char>(0x80u | ((code_point >> 12) & 0x3Fu));
            out[n++] = static_cast<unsigned char>(0x80u | ((code_point >> 6) & 0x3Fu));
            out[n++] = static_cast<unsigned char>(0x80u | (code_point & 0x3Fu));
        } else {
            // A lone surrogate takes the three-byte form of its unit.
            out[n++] = static_cast<unsigned char>(0xE0u | (c >> 12));
            out[n++] = static_cast<unsigned char>(0x80u | ((c >> 6) & 0x3Fu));
            out[n++] = static_cast<unsigned char>(0x80u | (c & 0x3Fu));
        }
    }
    Q_ASSERT(n == bytes.size());
    return bytes;
}

// Adds whole character lengths, where `size_of` adds extras to the unit count; both give the same
// total. A surrogate at the end of the view, cut from its partner, counts three.
qsizetype Utf8::length_of(QStringView text)
{
    qsizetype length = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            length += 1;
        } else if (c < 0x800) {
            length += 2;
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            length += 4;
            ++i;
        } else {
            length += 3;
        }
    }
    return length;
}

QString Utf8::to_utf16(QByteArrayView bytes)
{
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype size = bytes.size();
    // One unit per byte is always enough, as even four bytes give only two units; the excess is
    // cut off at the end.
    QString text(size, Qt::Uninitialized);
    auto *out = reinterpret_cast<char16_t *>(text.data());
    qsizetype n = 0;
    qsizetype i = 0;
    while (i < size) {
        // Runs of ASCII go eight bytes at a time.
        while (size - i >= 8) {
            std::uint64_t word;
            std::memcpy(&word, in + i, sizeof word);
            // One byte beyond ASCII anywhere in the word ends the run. The code below then takes a
            // single character before the run is tried again.
            if ((word & high_bits) != 0)
                break;
            for (int k = 0; k < 8; ++k)
                out[n + k] = in[i + k];
            i += 8;
            n += 8;
        }
        if (i >= size)
            break;
        const unsigned char lead = in[i];
        const int length = sequence_length(static_cast<char>(lead));
        // A stray continuation byte, or a lead whose sequence would pass the end, becomes U+FFFD
        // and advances one byte. A text ending in E2 82 therefore ends in two of them.
        if (length == 1 || i + length > size) {
            out[n++] = lead < 0x80 ? lead : u'\uFFFD';
            ++i;
            continue;
        }
        if (length == 2) {
            out[n++] = static_cast<char16_t>(((lead & 0x1Fu) << 6) | (in[i + 1] & 0x3Fu));
        } else if (length == 3) {
            // A lone surrogate's form comes back as the same unit: ED A0 80 gives D800.
            out[n++] = static_cast<char16_t>(((lead & 0x0Fu) << 12) | ((in[i + 1] & 0x3Fu) << 6) | (in[i + 2] & 0x3Fu));
        } else {
            const char32_t code_point =
                ((lead & 0x07u) << 18) | ((in[i + 1] & 0x3Fu) << 12) | ((in[i + 2] & 0x3Fu) << 6) | (in[i + 3] & 0x3Fu);
            out[n++] = QChar::highSurrogate(code_point);
            out[n++] = QChar::lowSurrogate(code_point);
        }
        i += length;
    }
    text.truncate(n);
    return text;
}

// Counts the bytes that start a character. For 61 C3 A9 the padded word has seven starts, less
// five of padding: two characters. Empty input has no padding and gives 0.
qsizetype Utf8::count_chars(QByteArrayView bytes)
{
    // Each zero byte padding the last word would count as a character.
    const qsizetype padding = (8 - bytes.size() % 8) % 8;
    return sum_over_words(bytes, starts_in) - padding;
}

// `at` must lie inside `bytes`. A sequence cut short by the end gives its lead byte's value, not
// U+FFFD as in `to_utf16`.
char32_t Utf8::decode_at(QByteArrayView bytes, qsizetype at)
{
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.data());
    const unsigned char lead = in[at];
    const int length = sequence_length(static_cast<char>(lead));
    if (length == 1 || at + length > bytes.size())
        return lead;
    // The shift leaves just the lead's payload bits: 1F for two bytes, 0F for three, 07 for four.
    char32_t code_point = lead & (0x7Fu >> length);
    for (int k = 1; k < length; ++k)
        code_point = (code_point << 6) | (in[at + k] & 0x3Fu);
    return code_point;
}
