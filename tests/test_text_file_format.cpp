/*
 * Checks that TextFileFormat decodes file bytes into UTF-8 text whose line ends are all a line
 * feed, refuses malformed bytes with an exact message, and encodes text with a chosen line ending.
 * Tables of small cases carry hand-written expectations. Generated and multi-megabyte inputs are
 * judged by a slow reference reader instead, which reads both the input and the decoder's output;
 * the two lists of code points must match once the input's line ends are unified. The random seed
 * is fixed, so a failing sample comes back with the same bytes.
 */
#include "document/file/text_file_format.h"
#include "support/code_points.h"

#include <QList>
#include <QRandomGenerator>
#include <QTest>

#include <iterator>
#include <string>
#include <string_view>
#include <tuple>

using namespace std::literals;
using namespace Qt::StringLiterals;

// Lets QTest carry a LineEnding through a QVariant, which addColumn and QFETCH need. It has to
// stand at global scope, ahead of its first use.
Q_DECLARE_METATYPE(LineEnding)

namespace {

QByteArray hex(const char *spaced_hex)
{
    // fromHex skips characters that aren't hex digits. That permits the spaces, but a mistyped
    // digit is dropped silently too.
    return QByteArray::fromHex(spaced_hex);
}

QString unexpected_at(const char *byte, qsizetype offset)
{
    // The message must match to the letter. The byte and offset named are those of the start of
    // the faulty sequence, not of the byte that broke it: 61 E2 82 62 gives 0xE2 at 1, not 0x62 at
    // 3.
    return QStringLiteral("octet %1 inattendu à la position %2.").arg(QLatin1String(byte)).arg(offset);
}

QString incomplete_at(qsizetype offset)
{
    // Expected only when the input ends inside a sequence that was well formed so far; the offset
    // is again that of its first byte.
    return QStringLiteral("séquence UTF-8 incomplète à la position %1.").arg(offset);
}

// Independent reading of the well-formed byte sequences table of the Unicode standard,
// one code point at a time.
struct SequenceForm {
    unsigned lead_first;
    unsigned lead_last;
    int length;
    // Only the second byte has a range that depends on the lead; later ones run from 0x80 to 0xBF.
    // One-byte forms never read these two fields, so they hold 0.
    unsigned second_first;
    unsigned second_last;
};

// The narrowed second bytes shut out overlong forms (after E0 and F0), surrogates (after ED) and
// values above U+10FFFF (after F4). Leads missing from the rows, such as C0, C1 and F5 to FF,
// start no sequence.
constexpr SequenceForm sequence_forms[] = {
    {0x00, 0x7F, 1, 0, 0},       {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF},
    {0xE1, 0xEC, 3, 0x80, 0xBF}, {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF},
    {0xF0, 0xF0, 4, 0x90, 0xBF}, {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
};

struct ReferenceReading {
    bool ok = true;
    // Start of the first faulty sequence, counted in bytes, or -1 while ok holds.
    qsizetype bad_offset = -1;
    bool incomplete = false;
    // After a fault this keeps what was read before it, so it stands for the whole input only when
    // ok is true.
    QList<uint> code_points;
};

// Reads up to the first fault and stops there. Each sequence is fully checked before its value is
// stored or the position moves on.
ReferenceReading reference_read(const QByteArray &bytes)
{
    ReferenceReading reading;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes.at(pos));
        const SequenceForm *form = nullptr;
        // The rows don't overlap, so at most one matches and running through the rest can't change
        // the choice.
        for (const SequenceForm &candidate : sequence_forms) {
            if (lead >= candidate.lead_first && lead <= candidate.lead_last)
                form = &candidate;
        }
        if (!form) {
            reading.ok = false;
            reading.bad_offset = pos;
            return reading;
        }
        // Indexed by sequence length: the bits of the lead that belong to the value. Entry 0 only
        // fills the place, as no form has length 0.
        const unsigned lead_bits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
        uint value = lead & lead_bits[form->length];
        for (int j = 1; j < form->length; ++j) {
            // The end is tested byte by byte, after the earlier bytes have passed. So E0 80 at the
            // end of input is a wrong byte, since 80 is below A0, and not an incomplete sequence.
            if (pos + j >= bytes.size()) {
                reading.ok = false;
                reading.bad_offset = pos;
                reading.incomplete = true;
                return reading;
            }
            const auto byte = static_cast<unsigned char>(bytes.at(pos + j));
            const unsigned first = j == 1 ? form->second_first : 0x80;
            const unsigned last = j == 1 ? form->second_last : 0xBF;
            if (byte < first || byte > last) {
                reading.ok = false;
                reading.bad_offset = pos;
                return reading;
            }
            // Each further byte adds six bits. For E2 82 AC: 2, then 2 * 64 + 2 = 130, then 130 *
            // 64 + 44 = 8364, which is U+20AC.
            value = value * 64 + (byte - 0x80u);
        }
        reading.code_points.append(value);
        pos += form->length;
    }
    return reading;
}

QList<uint> with_unified_line_ends(const QList<uint> &code_points)
{
    QList<uint> unified;
    for (qsizetype i = 0; i < code_points.size(); ++i) {
        // A carriage return takes along only a line feed directly after it. CR CR LF thus gives
        // two line ends: the first CR alone, then the pair.
        if (code_points[i] == '\r') {
            unified.append('\n');
            if (i + 1 < code_points.size() && code_points[i + 1] == '\n')
                ++i;
        } else {
            unified.append(code_points[i]);
        }
    }
    return unified;
}

void append_utf8(QByteArray &bytes, uint code_point)
{
    // The value isn't checked, so callers must pass no surrogate and nothing above U+10FFFF.
    // U+20AC takes the three-byte branch: E0 | 2, 80 | 02, 80 | 2C, giving E2 82 AC.
    if (code_point < 0x80) {
        bytes.append(static_cast<char>(code_point));
    } else if (code_point < 0x800) {
        bytes.append(static_cast<char>(0xC0 | (code_point >> 6)));
        bytes.append(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else if (code_point < 0x10000) {
        bytes.append(static_cast<char>(0xE0 | (code_point >> 12)));
        bytes.append(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
        bytes.append(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else {
        bytes.append(static_cast<char>(0xF0 | (code_point >> 18)));
        bytes.append(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
        bytes.append(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
        bytes.append(static_cast<char>(0x80 | (code_point & 0x3F)));
    }
}

uint random_scalar_value(QRandomGenerator &rng)
{
    // Drawing a class first keeps two- and three-byte characters frequent. An even draw over all
    // scalar values would give four-byte ones more than nine times in ten.
    switch (rng.bounded(4)) {
    case 0:
        return rng.bounded(0x80u, 0x800u);
    case 1: {
        // The upper bound is lowered by the 0x800 values skipped below, so the largest draw,
        // 0xF7FF, moves to 0xFFFF and 0xD800 moves to 0xE000.
        const uint value = rng.bounded(0x800u, 0x10000u - 0x800u);
        return value < 0xD800 ? value : value + 0x800; // skip the surrogate block
    }
    case 2:
        return rng.bounded(0x10000u, 0x110000u);
    default: {
        const uint notable[] = {0x00,   0x7F,   0xA0,   0x7FF,  0x800,  0xD7FF, 0xE000,  0x2028,
                                0x2029, 0xFEFF, 0xFDD0, 0xFFFC, 0xFFFE, 0xFFFF, 0x10000, 0x10FFFF};
        return notable[rng.bounded(static_cast<quint32>(std::size(notable)))];
    }
    }
}

// Valid text mixed, for half of the samples, with stray bytes and cut or
// near-miss sequences.
QByteArray random_sample(QRandomGenerator &rng)
{
    QByteArray bytes;
    const bool damaged = rng.bounded(2) == 1;
    // The upper bound is excluded, so there are 0 to 23 pieces; none at all gives an empty file.
    const int pieces = rng.bounded(0, 24);
    for (int piece = 0; piece < pieces; ++piece) {
        // With a bound of 4 the last two cases can't be drawn, so an undamaged sample is well
        // formed. A damaged one may be valid by luck, which is why the caller asks reference_read
        // and not this function.
        switch (rng.bounded(damaged ? 6 : 4)) {
        case 0:
            for (int k = rng.bounded(1, 14); k > 0; --k)
                bytes.append(static_cast<char>(rng.bounded(0x20, 0x7F)));
            break;
        case 1: {
            const char *const line_ends[] = {"\n", "\r", "\r\n"};
            // Neighbouring pieces can join: a CR followed by a piece starting with LF becomes one
            // line end.
            bytes.append(line_ends[rng.bounded(3)]);
            break;
        }
        case 2:
        case 3:
            append_utf8(bytes, random_scalar_value(rng));
            break;
        case 4:
            bytes.append(static_cast<char>(rng.bounded(256)));
            break;
        default: {
            QByteArray sequence;
            append_utf8(sequence, random_scalar_value(rng));
            if (sequence.size() > 1 && rng.bounded(2) == 0) {
                // Keeps at least the lead and drops at least one byte. Whether the result is
                // incomplete or broken by a wrong byte depends on the piece that follows, if there
                // is one.
                sequence.truncate(rng.bounded(1, static_cast<int>(sequence.size())));
            } else {
                // C0, C1 and F5 are bad in themselves. With E0 and ED the random second byte
                // decides, as ED 9F is allowed and ED A0 is not. F0 and F4 lack their fourth byte
                // unless the next piece happens to supply it.
                const char leads[] = {'\xC0', '\xC1', '\xE0', '\xED', '\xF0', '\xF4', '\xF5'};
                sequence = QByteArray(1, leads[rng.bounded(static_cast<int>(std::size(leads)))]);
                sequence.append(static_cast<char>(rng.bounded(0x80, 0xC0)));
                sequence.append(static_cast<char>(rng.bounded(0x80, 0xC0)));
            }
            bytes.append(sequence);
            break;
        }
        }
    }
    return bytes;
}

} // namespace

class TestTextFileFormat : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodes_exactly_data();
    void decodes_exactly();
    void refuses_invalid_data();
    void refuses_invalid();
    void round_trips_data();
    void round_trips();
    void encodes_text_data();
    void encodes_text();
    void agrees_with_reference_on_generated_bytes();
    void big_inputs_agree_with_reference_data();
    void big_inputs_agree_with_reference();
};

void TestTextFileFormat::decodes_exactly_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    const QByteArray run7(7, 'x');
    const QByteArray run20(20, 'y');

    QTest::newRow("empty file") << QByteArray() << QString();
    QTest::newRow("plain ascii") << "Bonjour"_ba << from_code_points(U"Bonjour");
    QTest::newRow("lf") << "a\nb\n"_ba << from_code_points(U"a\nb\n");
    QTest::newRow("crlf") << "a\r\nb\r\n"_ba << from_code_points(U"a\nb\n");
    QTest::newRow("lone cr") << "a\rb\r"_ba << from_code_points(U"a\nb\n");
    QTest::newRow("cr cr lf") << "a\r\r\nb"_ba << from_code_points(U"a\n\nb");
    QTest::newRow("lf cr") << "a\n\rb"_ba << from_code_points(U"a\n\nb");
    QTest::newRow("mixed line ends") << "1\n2\r\n3\r4\r\n\r\n\n"_ba << from_code_points(U"1\n2\n3\n4\n\n\n");
    // Seven letters put the first CR at index 7 and its LF at index 8, on either side of an
    // eight-byte boundary, yet they must still count as one line end.
    QTest::newRow("crlf across eight-byte blocks") << run7 + "\r\n" + run20 + "\r" + run7 + "\r\n"
                                                   << QString::fromLatin1(run7 + "\n" + run20 + "\n" + run7 + "\n");
    // The mark stays in the text as an ordinary U+FEFF, which is how a file that starts with one
    // can be saved with it again.
    QTest::newRow("bom kept") << hex("EF BB BF 61") << from_code_points(U"\uFEFFa");
    QTest::newRow("bom in the middle") << hex("61 EF BB BF 62") << from_code_points(U"a\uFEFFb");
    QTest::newRow("nbsp") << hex("61 C2 A0 62") << from_code_points(U"a\u00A0b");
    QTest::newRow("line separator") << hex("E2 80 A8 0A") << from_code_points(U"\u2028\n");
    QTest::newRow("paragraph separator") << hex("E2 80 A9") << from_code_points(U"\u2029");
    // The sv suffix carries the literal's length, so the zeros after a and b belong to the
    // expected text and don't end it.
    QTest::newRow("nul") << hex("61 00 62 00") << from_code_points(U"a\0b\0"sv);
    QTest::newRow("controls and del") << hex("01 09 0B 0C 1F 7F") << from_code_points(U"\x01\t\v\f\x1F\x7F");
    QTest::newRow("noncharacters") << hex("EF B7 90 EF BF BE EF BF BF") << from_code_points(U"\uFDD0\uFFFE\uFFFF");
    QTest::newRow("object replacement") << hex("EF BF BC") << from_code_points(U"\uFFFC");
    QTest::newRow("four-byte characters")
        << hex("F0 9F 98 80 0A F0 90 80 80 F4 8F BF BF") << from_code_points(U"\U0001F600\n\U00010000\U0010FFFF");
    // The code points where the length changes from two bytes to three, and those just before and
    // just after the surrogates.
    QTest::newRow("range edges") << hex("C2 80 DF BF E0 A0 80 ED 9F BF EE 80 80")
                                 << from_code_points(U"\u0080\u07FF\u0800\uD7FF\uE000");
    QTest::newRow("ascii around multibyte")
        << run20 + hex("C3 A9") + run20 + hex("E2 82 AC") + run7
        << QString::fromLatin1(run20) + u'\u00E9' + QString::fromLatin1(run20) + u'\u20AC' + QString::fromLatin1(run7);
}

void TestTextFileFormat::decodes_exactly()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);

    const DecodeResult result = TextFileFormat::decode(bytes);
    QVERIFY2(result.ok, qPrintable(result.error));
    QVERIFY(result.error.isEmpty());
    // The expectation is held as UTF-16 and the decoder's text as UTF-8, so it is converted before
    // the comparison.
    QCOMPARE(result.text, expected.toUtf8());
}

void TestTextFileFormat::refuses_invalid_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("detail");

    QTest::newRow("latin-1 e acute") << hex("63 61 66 E9 20 6F 6B") << unexpected_at("0xE9", 3);
    QTest::newRow("overlong two bytes") << hex("C0 AF") << unexpected_at("0xC0", 0);
    QTest::newRow("overlong C1") << hex("61 C1 BF") << unexpected_at("0xC1", 1);
    QTest::newRow("overlong three bytes") << hex("E0 80 AF") << unexpected_at("0xE0", 0);
    QTest::newRow("overlong four bytes") << hex("F0 80 80 AF") << unexpected_at("0xF0", 0);
    QTest::newRow("encoded high surrogate") << hex("ED A0 80") << unexpected_at("0xED", 0);
    QTest::newRow("encoded low surrogate") << hex("61 ED BF BF") << unexpected_at("0xED", 1);
    QTest::newRow("above U+10FFFF") << hex("F4 90 80 80") << unexpected_at("0xF4", 0);
    QTest::newRow("lead F5") << hex("F5 80 80 80") << unexpected_at("0xF5", 0);
    QTest::newRow("byte FE") << hex("61 FE") << unexpected_at("0xFE", 1);
    QTest::newRow("byte FF") << hex("FF 61") << unexpected_at("0xFF", 0);
    QTest::newRow("stray continuation") << hex("61 62 80 63") << unexpected_at("0x80", 2);
    QTest::newRow("cut two-byte at end") << hex("61 C3") << incomplete_at(1);
    QTest::newRow("cut three-byte at end") << hex("61 62 E2 82") << incomplete_at(2);
    QTest::newRow("cut four-byte at end") << hex("F0 9F 98") << incomplete_at(0);
    QTest::newRow("cut in the middle") << hex("61 E2 82 62") << unexpected_at("0xE2", 1);
    // The first C3 is at fault, at offset 1, although the C3 that interrupts it begins a valid
    // character.
    QTest::newRow("cut before another lead") << hex("61 C3 C3 A9") << unexpected_at("0xC3", 1);
    QTest::newRow("cut before a line end") << hex("F0 9F 0A") << unexpected_at("0xF0", 0);
    // Seventeen letters put the fault past a full block of sixteen bytes, so the offset must
    // include what was skipped in bulk.
    QTest::newRow("after a long ascii run") << QByteArray(17, 'a') + hex("E9 62") << unexpected_at("0xE9", 17);
    // Offsets refer to the file, not to the decoded text: 2 bytes for the accent, 2 for CR LF and
    // 4 for the next character put FF at 8.
    QTest::newRow("offset counts bytes") << hex("C3 A9 0D 0A F0 9F 98 80 FF") << unexpected_at("0xFF", 8);
}

void TestTextFileFormat::refuses_invalid()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, detail);

    const DecodeResult result = TextFileFormat::decode(bytes);
    QVERIFY(!result.ok);
    // A refusal hands back no text, not even the valid part before the fault.
    QVERIFY(result.text.isEmpty());
    QCOMPARE(result.error, QStringLiteral("Le fichier n'est pas un texte UTF-8 valide : ") + detail);
}

void TestTextFileFormat::round_trips_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<LineEnding>("ending");
    QTest::addColumn<QByteArray>("saved");

    QTest::newRow("crlf to lf") << "ab\r\nxy"_ba << LineEnding::Lf << "ab\nxy\n"_ba;
    QTest::newRow("lf to crlf") << "ab\nxy"_ba << LineEnding::CrLf << hex("61 62 0D 0A 78 79 0D 0A");
    QTest::newRow("empty, lf") << QByteArray() << LineEnding::Lf << "\n"_ba;
    QTest::newRow("empty, crlf") << QByteArray() << LineEnding::CrLf << "\r\n"_ba;
    QTest::newRow("cr cr lf, crlf") << "a\r\r\nb"_ba << LineEnding::CrLf << "a\r\n\r\nb\r\n"_ba;
    // The file's own last line end is kept and the closing one is added after it, hence two at the
    // end.
    QTest::newRow("lone cr, lf") << "a\rb\r"_ba << LineEnding::Lf << "a\nb\n\n"_ba;
    QTest::newRow("unusual characters, lf")
        << hex("EF BB BF 00 C2 A0 E2 80 A8 E2 80 A9 EF B7 90 EF BF BC F0 9F 98 80 0D") << LineEnding::Lf
        << hex("EF BB BF 00 C2 A0 E2 80 A8 E2 80 A9 EF B7 90 EF BF BC F0 9F 98 80 0A 0A");
    QTest::newRow("unusual characters, crlf") << hex("EF BB BF 61 0A F4 8F BF BF 0A EF BF BF") << LineEnding::CrLf
                                              << hex("EF BB BF 61 0D 0A F4 8F BF BF 0D 0A EF BF BF 0D 0A");
}

void TestTextFileFormat::round_trips()
{
    QFETCH(QByteArray, file);
    QFETCH(LineEnding, ending);
    QFETCH(QByteArray, saved);

    const DecodeResult decoded = TextFileFormat::decode(file);
    QVERIFY2(decoded.ok, qPrintable(decoded.error));
    // The added line feed plays the document's closing line end, so an empty file is saved as a
    // single line end.
    QCOMPARE(TextFileFormat::encode(decoded.text + '\n', ending), saved);
}

void TestTextFileFormat::encodes_text_data()
{
    QTest::addColumn<QByteArray>("text"); // the document's UTF-8
    QTest::addColumn<LineEnding>("ending");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("no bom added") << hex("C3 A9") << LineEnding::Lf << hex("C3 A9");
    // Encoding turns only line feeds into the chosen ending. A CR in the text goes out unchanged,
    // even with CrLf, where adding to it would alter the text.
    QTest::newRow("lone cr kept, lf") << "a\rb"_ba << LineEnding::Lf << hex("61 0D 62");
    QTest::newRow("lone cr kept, crlf") << "a\rb\n"_ba << LineEnding::CrLf << hex("61 0D 62 0D 0A");
    // A lone surrogate, kept by the document in its three-byte form, has no UTF-8 form.
    QTest::newRow("lone high surrogate") << hex("ED A0 BD 61") << LineEnding::Lf << hex("EF BF BD 61");
    // A low half before a high half forms no pair, so each is replaced by its own U+FFFD, EF BF
    // BD.
    QTest::newRow("surrogates reversed") << hex("ED B8 80 ED A0 BD") << LineEnding::CrLf << hex("EF BF BD EF BF BD");
    // ED 9F BF is U+D7FF, a valid character with the same lead as the surrogates. Only the second
    // byte tells them apart, so a test on the lead alone would destroy it.
    QTest::newRow("hangul beside a lone surrogate")
        << hex("ED 9F BF 0A ED BF BF") << LineEnding::CrLf << hex("ED 9F BF 0D 0A EF BF BD");
    // Long runs go sixteen units at a time: what stops a run must be found at every place.
    const QString run = u"abcdefghijklmnopqrstuvwxyz"_s;
    // The first and last of the 26 letters, one place inside a block, and the two places on either
    // side of the sixteen boundary.
    for (const qsizetype at : {qsizetype(0), qsizetype(7), qsizetype(15), qsizetype(16), qsizetype(25)}) {
        for (const auto &[name, unit, lf, crlf] :
             {std::tuple{"line end", u'\n', "0A", "0D 0A"}, std::tuple{"e acute", u'\u00E9', "C3 A9", "C3 A9"},
              std::tuple{"euro", u'\u20AC', "E2 82 AC", "E2 82 AC"}}) {
            QString text = run;
            text[at] = QChar(unit);
            const QByteArray before = run.first(at).toLatin1();
            const QByteArray after = run.sliced(at + 1).toLatin1();
            QTest::addRow("%s at %lld of a run, lf", name, static_cast<long long>(at))
                << text.toUtf8() << LineEnding::Lf << before + hex(lf) + after;
            QTest::addRow("%s at %lld of a run, crlf", name, static_cast<long long>(at))
                << text.toUtf8() << LineEnding::CrLf << before + hex(crlf) + after;
        }
    }
}

void TestTextFileFormat::encodes_text()
{
    QFETCH(QByteArray, text);
    QFETCH(LineEnding, ending);
    QFETCH(QByteArray, bytes);

    QCOMPARE(TextFileFormat::encode(text, ending), bytes);
}

void TestTextFileFormat::big_inputs_agree_with_reference_data()
{
    QTest::addColumn<qsizetype>("bad_at"); // where a stray 0xFF goes, or -1
    QTest::addColumn<qsizetype>("shift");  // bytes added in front, to move the middle
    QTest::newRow("valid") << qsizetype(-1) << qsizetype(0);
    QTest::newRow("valid, middle moved by one") << qsizetype(-1) << qsizetype(1);
    QTest::newRow("valid, middle moved by two") << qsizetype(-1) << qsizetype(2);
    QTest::newRow("fault in the first half") << qsizetype(1000) << qsizetype(0);
    // The input is a little over 5 MiB, so its middle lies near 2.6 million and this offset falls
    // well past it.
    QTest::newRow("fault in the second half") << qsizetype(4'000'000) << qsizetype(0);
}

// Big inputs cross the sixteen-byte fast path many times over, a fault anywhere in them.
void TestTextFileFormat::big_inputs_agree_with_reference()
{
    QFETCH(qsizetype, bad_at);
    QFETCH(qsizetype, shift);
    QByteArray bytes(shift, 'x');
    // Fifteen bytes against blocks of sixteen: each repeat starts one place earlier in its block,
    // so after sixteen repeats each character has met every alignment.
    const QByteArray unit = hex("61 C3 A9 E2 82 AC F0 9F 98 80 0A EF BB BF 20");
    while (bytes.size() < (5 << 20))
        bytes += unit;
    // Overwrites a byte and keeps the size. Both offsets fall on the unit's line feed (1000 = 66 *
    // 15 + 10), so no character is cut and the fault is reported at bad_at itself.
    if (bad_at >= 0)
        bytes[bad_at] = char(0xFF);
    const ReferenceReading reference = reference_read(bytes);
    const DecodeResult result = TextFileFormat::decode(bytes);
    QCOMPARE(result.ok, reference.ok);
    if (!reference.ok) {
        QVERIFY(result.error.endsWith(QStringLiteral("à la position %1.").arg(reference.bad_offset)));
        return;
    }
    QVERIFY(reference_read(result.text).code_points == with_unified_line_ends(reference.code_points));
}

void TestTextFileFormat::agrees_with_reference_on_generated_bytes()
{
    QRandomGenerator rng(0x5eed1234u);
    // About half the samples are undamaged and so accepted, some 2000 of the 4000, which leaves a
    // wide margin over the minimum asked at the end.
    int accepted = 0;
    int refused = 0;
    for (int sample = 0; sample < 4000; ++sample) {
        const QByteArray bytes = random_sample(rng);
        // Failure messages show the bytes in hex, since a refused sample has no valid text to
        // print.
        const QByteArray shown = "sample " + QByteArray::number(sample) + ": " + bytes.toHex(' ');
        const ReferenceReading reference = reference_read(bytes);
        const DecodeResult result = TextFileFormat::decode(bytes);

        QVERIFY2(result.ok == reference.ok, shown.constData());
        if (!reference.ok) {
            ++refused;
            QVERIFY2(result.text.isEmpty(), shown.constData());
            const QString position = QStringLiteral("à la position %1.").arg(reference.bad_offset);
            QVERIFY2(result.error.endsWith(position), qPrintable(result.error + u' ' + QString::fromLatin1(shown)));
            // Both kinds of refusal must agree with the reference: the word appears exactly when
            // the input ran out inside a sequence.
            QVERIFY2(result.error.contains(u"incomplète") == reference.incomplete, shown.constData());
            continue;
        }

        ++accepted;
        QVERIFY2(reference_read(result.text).code_points == with_unified_line_ends(reference.code_points),
                 shown.constData());

        QByteArray unified = bytes;
        // Pairs must go first. Replacing lone CRs before them would turn each CR LF into two line
        // feeds.
        unified.replace("\r\n", "\n").replace('\r', '\n');
        QVERIFY2(TextFileFormat::encode(result.text + '\n', LineEnding::Lf) == unified + '\n', shown.constData());
        // The decoded text contains no CR, so writing it with CR LF and reading it again must give
        // back the same text.
        QVERIFY2(TextFileFormat::decode(TextFileFormat::encode(result.text, LineEnding::CrLf)).text == result.text,
                 shown.constData());
    }
    // The generator must exercise both outcomes for the comparison to mean anything.
    QVERIFY(accepted > 1000);
    QVERIFY(refused > 1000);
}

// Runs without an application object, so a test added here can't rely on an event loop or on
// widgets.
QTEST_APPLESS_MAIN(TestTextFileFormat)
#include "test_text_file_format.moc"
