#include "document/file/text_file_format.h"

#include "document/model/simd.h"
#include "document/model/utf8.h"
#include "system/system_file.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <future>
#include <optional>

namespace {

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

// A well-formed sequence beyond ASCII: how many bytes follow its lead byte, and the range of
// the first of them, which leaves out overlong forms, surrogates and anything above U+10FFFF;
// the later ones are plain continuation bytes.
struct SequenceForm {
    qsizetype trail_count;
    unsigned char low;
    unsigned char high;
};

std::optional<SequenceForm> form_of(unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return SequenceForm{1, 0x80, 0xBF};
    if (lead >= 0xE0 && lead <= 0xEF)
        return SequenceForm{2, static_cast<unsigned char>(lead == 0xE0 ? 0xA0 : 0x80),
                            static_cast<unsigned char>(lead == 0xED ? 0x9F : 0xBF)};
    if (lead >= 0xF0 && lead <= 0xF4)
        return SequenceForm{3, static_cast<unsigned char>(lead == 0xF0 ? 0x90 : 0x80),
                            static_cast<unsigned char>(lead == 0xF4 ? 0x8F : 0xBF)};
    return std::nullopt;
}

// How many of the bytes from `at` on are plain ASCII other than CR, sixteen at a time.
qsizetype plain_run(const unsigned char *in, qsizetype at, qsizetype size)
{
    const qsizetype from = at;
#ifdef VELMOR_SSE2
    const __m128i cr = _mm_set1_epi8('\r');
    while (size - at >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + at));
        const auto stop = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(bytes, _mm_cmpeq_epi8(bytes, cr))));
        if (stop != 0)
            return at + std::countr_zero(stop) - from;
        at += 16;
    }
#endif
    while (at < size && in[at] < 0x80 && in[at] != '\r')
        ++at;
    return at - from;
}

// Whether the bytes are valid UTF-8 from start to end without a CR.
bool valid_utf8(const unsigned char *in, qsizetype size)
{
    qsizetype i = 0;
    while (i < size) {
        i += plain_run(in, i, size);
        if (i >= size)
            break;
        const std::optional<SequenceForm> form = form_of(in[i]);
        if (!form)
            return false;
        const qsizetype trail_count = form->trail_count;
        const unsigned char low = form->low;
        const unsigned char high = form->high;
        if (size - i <= trail_count || in[i + 1] < low || in[i + 1] > high)
            return false;
        for (qsizetype k = 2; k <= trail_count; ++k) {
            if ((in[i + k] & 0xC0) != 0x80)
                return false;
        }
        i += trail_count + 1;
    }
    return true;
}

// A big file without CR (nearly every file) is checked in two halves at once; nothing in it
// changes. Anything else, a fault included, is read by `decode` below, which names the fault.
bool valid_without_cr(const QByteArray &bytes)
{
    const qsizetype size = bytes.size();
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.constData());
    if (size < (qsizetype(1) << 22))
        return false;
    qsizetype split = size / 2;
    for (int k = 0; k < 3 && Utf8::is_continuation(static_cast<char>(in[split])); ++k)
        --split;
    std::future<bool> second =
        std::async(std::launch::async, [in, split, size] { return valid_utf8(in + split, size - split); });
    const bool first = valid_utf8(in, split);
    return second.get() && first;
}

} // namespace

DecodeResult TextFileFormat::decode(QByteArray bytes)
{
    if (valid_without_cr(bytes)) {
        DecodeResult result;
        result.ok = true;
        result.text = std::move(bytes);
        return result;
    }
    const qsizetype size = bytes.size();
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.constData());
    // Line ends are rewritten only once a CR is met: until then nothing moves, and a file
    // without CR is never written to at all.
    unsigned char *out = nullptr;
    qsizetype n = 0;
    qsizetype i = 0;
    const auto keep = [&](qsizetype from, qsizetype count) {
        if (out && count > 0)
            std::memmove(out + n, in + from, static_cast<size_t>(count));
        n += count;
    };
    while (i < size) {
        const qsizetype run = plain_run(in, i, size);
        keep(i, run);
        i += run;
        if (i >= size)
            break;
        const unsigned char lead = in[i];
        if (lead == '\r') {
            if (!out) {
                out = reinterpret_cast<unsigned char *>(bytes.data());
                in = out;
            }
            out[n++] = '\n';
            i += (i + 1 < size && in[i + 1] == '\n') ? 2 : 1;
            continue;
        }
        const std::optional<SequenceForm> form = form_of(lead);
        if (!form)
            return unexpected_byte(lead, i);
        const qsizetype trail_count = form->trail_count;
        unsigned char low = form->low;
        unsigned char high = form->high;
        for (qsizetype k = 1; k <= trail_count; ++k) {
            if (i + k >= size)
                return incomplete_sequence(i);
            const unsigned char trail = in[i + k];
            // Point at the start of the broken sequence: that is where the user will find
            // the stray character (often a Latin-1 letter).
            if (trail < low || trail > high)
                return unexpected_byte(lead, i);
            low = 0x80;
            high = 0xBF;
        }
        keep(i, trail_count + 1);
        i += trail_count + 1;
    }
    bytes.truncate(n);
    DecodeResult result;
    result.ok = true;
    result.text = std::move(bytes);
    return result;
}

QByteArray TextFileFormat::encode(QByteArrayView text, LineEnding ending)
{
    if (text.isEmpty())
        return {};
    const bool crlf = ending == LineEnding::CrLf;
    const char *in = text.data();
    const char *const end = in + text.size();
    const auto next = [end](const char *from, char byte) {
        const void *found = std::memchr(from, byte, static_cast<size_t>(end - from));
        return found ? static_cast<const char *>(found) : end;
    };
    QByteArray bytes;
    bytes.reserve(crlf ? text.size() + text.count('\n') : text.size());
    // Runs between the bytes that change are copied whole.
    const char *line_end = crlf ? next(in, '\n') : end;
    const char *surrogate = next(in, '\xED');
    while (in < end) {
        const char *stop = std::min(line_end, surrogate);
        bytes.append(in, stop - in);
        in = stop;
        if (in == end)
            break;
        if (in == line_end) {
            bytes.append("\r\n", 2);
            ++in;
            line_end = next(in, '\n');
        } else {
            // A lone surrogate's three bytes (ED A0..BF xx) become U+FFFD's three.
            const bool lone = end - in >= 3 && static_cast<unsigned char>(in[1]) >= 0xA0;
            bytes.append(lone ? "\xEF\xBF\xBD" : in, lone ? 3 : 1);
            in += lone ? 3 : 1;
            surrogate = next(in, '\xED');
        }
    }
    return bytes;
}

bool TextFileFormat::encode_in_pieces(QByteArrayView text, LineEnding ending,
                                      const std::function<bool(QByteArrayView)> &put)
{
    constexpr qsizetype piece = 1 << 20;
    for (qsizetype at = 0; at < text.size();) {
        qsizetype end = std::min(text.size(), at + piece);
        while (end < text.size() && end > at + 1 && Utf8::is_continuation(text[end]))
            --end;
        if (!put(encode(text.sliced(at, end - at), ending)))
            return false;
        at = end;
    }
    return put(encode("\n", ending));
}

qint64 TextFileFormat::encoded_size(QByteArrayView text, LineEnding ending)
{
    // A lone surrogate's three bytes become three bytes too.
    return text.size() + (ending == LineEnding::CrLf ? text.count('\n') : 0);
}

LineEnding TextFileFormat::native_line_ending()
{
    return SystemFile::lines_end_with_crlf() ? LineEnding::CrLf : LineEnding::Lf;
}
