// Any byte string either loads or is refused whole; what loads matches a strict UTF-8
// reading done here independently, and saves back to the same bytes but for line ends.
#include "document/file/text_file_format.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

struct Reading {
    bool ok = true;
    qsizetype bad_offset = -1; // start of the first ill-formed sequence
    QByteArray lf_bytes;       // the input with CR LF and lone CR as LF
};

// Unicode's table of well-formed sequences, read the long way: length from the lead byte,
// then the value, then the value's range.
Reading read_strict_utf8(const std::uint8_t *data, std::size_t size)
{
    Reading reading;
    std::size_t i = 0;
    while (i < size) {
        const std::uint8_t lead = data[i];
        std::size_t length = 0;
        char32_t value = 0;
        char32_t smallest = 0;
        if (lead < 0x80) {
            length = 1;
            value = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            value = lead & 0x1Fu;
            smallest = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            value = lead & 0x0Fu;
            smallest = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            value = lead & 0x07u;
            smallest = 0x10000;
        }
        bool well_formed = length > 0;
        for (std::size_t k = 1; well_formed && k < length; ++k) {
            well_formed = i + k < size && (data[i + k] & 0xC0) == 0x80;
            value = (value << 6) | (well_formed ? data[i + k] & 0x3Fu : 0u);
        }
        well_formed = well_formed && value >= smallest && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
        if (!well_formed) {
            Reading refused;
            refused.ok = false;
            refused.bad_offset = static_cast<qsizetype>(i);
            return refused;
        }
        if (value == U'\r') {
            reading.lf_bytes += '\n';
            if (i + 1 < size && data[i + 1] == '\n')
                ++i;
        } else {
            reading.lf_bytes.append(reinterpret_cast<const char *>(data + i), static_cast<qsizetype>(length));
        }
        i += length;
    }
    return reading;
}

[[noreturn]] void fail(const char *what, const std::uint8_t *data, std::size_t size)
{
    std::fprintf(stderr, "decode_fuzzer: %s (input of %zu bytes)\n", what, size);
    for (std::size_t i = 0; i < size && i < 64; ++i)
        std::fprintf(stderr, "%02X ", data[i]);
    std::fprintf(stderr, "\n");
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Raw data, not a copy: a read past the end lands outside the fuzzer's own buffer.
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const DecodeResult decoded = TextFileFormat::decode(bytes);
    const Reading reference = read_strict_utf8(data, size);

    if (decoded.ok != reference.ok)
        fail(decoded.ok ? "loaded what strict UTF-8 refuses" : "refused valid UTF-8", data, size);
    if (!decoded.ok) {
        if (!decoded.text.isEmpty() || decoded.error.isEmpty())
            fail("a refusal must carry no text and a reason", data, size);
        if (!decoded.error.endsWith(QStringLiteral("position %1.").arg(reference.bad_offset)))
            fail("the refusal names the wrong position", data, size);
        return 0;
    }
    if (!decoded.error.isEmpty())
        fail("a loaded file came with an error", data, size);
    if (decoded.text != reference.lf_bytes)
        fail("the loaded text differs from the strict reading", data, size);

    // Saved as the editor does, with the closing line end.
    const QByteArray saved = TextFileFormat::encode(QByteArray(decoded.text + '\n'), LineEnding::Lf);
    if (saved != reference.lf_bytes + '\n')
        fail("saving with LF does not give back the bytes", data, size);
    QByteArray crlf = reference.lf_bytes;
    crlf.replace("\n", "\r\n");
    if (TextFileFormat::encode(decoded.text, LineEnding::CrLf) != crlf)
        fail("saving with CR LF does not give back the bytes", data, size);
    return 0;
}
