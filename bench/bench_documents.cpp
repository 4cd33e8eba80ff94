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
        for (qsizetype written = 0; written < bytes; written += block.size())
            file.write(block.first(std::min(block.size(), bytes - written)));
        return file.error() == QFileDevice::NoError ? bytes + 1 : -1;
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
    const int line_length = kind == Kind::Lines ? 75 : kind == Kind::Paragraphs ? 2000 : -1;
    QRandomGenerator random(static_cast<quint32>(line_length + 1000));
    QByteArray block;
    block.reserve((1 << 20) + 64);
    qsizetype written = 0;
    qsizetype lines = 1;
    int line = 0;
    while (written + block.size() < bytes) {
        const QByteArray &word = words[random.bounded(static_cast<quint32>(words.size()))];
        block += word;
        line += static_cast<int>(word.size());
        if (line_length > 0 && line >= line_length) {
            block += '\n';
            ++lines;
            line = 0;
        } else {
            const quint32 gap = random.bounded(20u);
            block += gap == 0 ? QByteArray("\t") : gap == 1 ? QByteArray("\xc2\xa0") : QByteArray(" ");
            ++line;
        }
        if (block.size() >= (1 << 20)) {
            file.write(block);
            written += block.size();
            block.clear();
        }
    }
    file.write(block);
    return file.error() == QFileDevice::NoError ? lines : -1;
}
