/*
 * Fills a file with pseudo-random text whose seed depends on the kind alone, so repeated runs
 * measure the same bytes. write takes one of four paths: line ends in whole blocks, or base64,
 * JSON and words built up piece by piece. The last three share one block, which flush empties into
 * the file, so the size so far is `written` plus what the block holds. The result is the line
 * count, or -1 when the file reports an error.
 */
#include "bench_documents.h"

#include <QFile>
#include <QRandomGenerator>
#include <array>

qsizetype BenchDocuments::write(const QString &path, Kind kind, qsizetype bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    if (kind == Kind::LineEnds) {
        const QByteArray block(1 << 20, '\n');
        // The last block is cut to fit: 20,000,000 bytes are 19 whole blocks and 77,056 bytes
        // more.
        for (qsizetype written = 0; written < bytes; written += block.size())
            file.write(block.first(std::min(block.size(), bytes - written)));
        // Each line end closes a line and an empty one follows the last, hence one more line than
        // bytes.
        return file.error() == QFileDevice::NoError ? bytes + 1 : -1;
    }
    QRandomGenerator random(static_cast<quint32>(kind) + 1000);
    QByteArray block;
    // flush looks at the size only after a piece is added, so the block can pass a mebibyte by
    // that piece.
    block.reserve((1 << 20) + 256);
    qsizetype written = 0;
    qsizetype lines = 1;
    // Writes the block out once it holds a mebibyte.
    const auto flush = [&file, &block, &written](bool always) {
        if (!always && block.size() < (1 << 20))
            return;
        file.write(block);
        // Counted before the clear, which makes the size 0.
        written += block.size();
        block.clear();
    };
    if (kind == Kind::Base64) {
        static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        while (written + block.size() < bytes) {
            block += alphabet[random.bounded(64u)];
            flush(false);
        }
        flush(true);
        return file.error() == QFileDevice::NoError ? lines : -1;
    }
    static const std::array<QByteArray, 16> words{QByteArray("le"),
                                                  QByteArray("chat"),
                                                  QByteArray("\xc3\xa9t\xc3\xa9"),
                                                  QByteArray("\xc3\xa0"),
                                                  QByteArray("maison"),
                                                  QByteArray("tr\xc3\xa8s"),
                                                  QByteArray("bien"),
                                                  QByteArray("avec"),
                                                  QByteArray("mot"),
                                                  QByteArray("fen\xc3\xaatre"),
                                                  QByteArray("o\xc3\xb9"),
                                                  QByteArray("No\xc3\xabl"),
                                                  QByteArray("gar\xc3\xa7on"),
                                                  QByteArray("le\xc3\xa7on"),
                                                  QByteArray("d\xc3\xa9j\xc3\xa0"),
                                                  QByteArray("la")};
    const auto word = [&random]() -> const QByteArray & {
        // The words are static, so the reference stays good after the call.
        return words[random.bounded(static_cast<quint32>(words.size()))];
    };
    if (kind == Kind::Json) {
        // Records of an array, a line end every 5 MB or so.
        constexpr qsizetype line_bytes = 5'000'000;
        qsizetype line_start = 0;
        block += '[';
        for (int id = 0; written + block.size() < bytes; ++id) {
            // Offsets are those of the whole file, since flush may empty the block in the middle
            // of a line. At 20 MB the breaks fall just past 5, 10 and 15 MB, which makes 4 lines.
            if (id > 0 && written + block.size() - line_start >= line_bytes) {
                block += "],\n[";
                line_start = written + block.size();
                ++lines;
            } else if (id > 0) {
                block += ',';
            }
            block += "{\"id\":" + QByteArray::number(id) + ",\"nom\":\"" + word() + ' ' + word() + "\",\"mots\":[\""
                + word() + "\",\"" + word()
                + "\"],\"prix\":" + QByteArray::number(random.bounded(10000u) / 100.0, 'f', 2)
                + ",\"actif\":" + (random.bounded(2u) ? "true" : "false") + '}';
            flush(false);
        }
        block += ']';
        flush(true);
        return file.error() == QFileDevice::NoError ? lines : -1;
    }
    const int line_length = kind == Kind::Lines ? 75 : kind == Kind::Paragraphs ? 2000 : -1;
    // Reseeded from the line length: 1075 for Lines, 3000 for Paragraphs, 999 for OneLine.
    random.seed(static_cast<quint32>(line_length + 1000));
    int line = 0;
    while (written + block.size() < bytes) {
        const QByteArray &next = word();
        block += next;
        // Bytes are counted, so an accented letter adds 2, and the line ends after the word that
        // reaches the length.
        line += static_cast<int>(next.size());
        if (line_length > 0 && line >= line_length) {
            block += '\n';
            ++lines;
            line = 0;
        } else {
            const quint32 gap = random.bounded(20u);
            block += gap == 0 ? QByteArray("\t") : gap == 1 ? QByteArray("\xc2\xa0") : QByteArray(" ");
            ++line;
        }
        flush(false);
    }
    flush(true);
    return file.error() == QFileDevice::NoError ? lines : -1;
}
