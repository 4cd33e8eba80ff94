#include "bench_documents.h"

#include <QRandomGenerator>
#include <array>

namespace {

QString generate(qsizetype bytes, int line_length, quint32 seed)
{
    static const std::array<QString, 16> words{
        QStringLiteral("le"), QStringLiteral("chat"), QStringLiteral("été"), QStringLiteral("à"),
        QStringLiteral("maison"), QStringLiteral("très"), QStringLiteral("bien"), QStringLiteral("avec"),
        QStringLiteral("mot"), QStringLiteral("fenêtre"), QStringLiteral("où"), QStringLiteral("Noël"),
        QStringLiteral("garçon"), QStringLiteral("leçon"), QStringLiteral("déjà"), QStringLiteral("la")};
    QRandomGenerator random(seed);
    QString text;
    text.reserve(bytes);
    qsizetype utf8 = 0;
    int line = 0;
    while (utf8 < bytes) {
        const QString &word = words[random.bounded(static_cast<quint32>(words.size()))];
        text += word;
        utf8 += word.toUtf8().size();
        line += static_cast<int>(word.size());
        if (line >= line_length) {
            text += u'\n';
            utf8 += 1;
            line = 0;
            continue;
        }
        const quint32 gap = random.bounded(20u);
        const QChar separator = gap == 0 ? QChar(u'\t') : gap == 1 ? QChar(0x00A0) : QChar(u' ');
        text += separator;
        utf8 += separator == QChar(0x00A0) ? 2 : 1;
        ++line;
    }
    return text;
}

} // namespace

QString BenchDocuments::lines(qsizetype bytes)
{
    return generate(bytes, 75, 75);
}

QString BenchDocuments::paragraphs(qsizetype bytes)
{
    return generate(bytes, 2000, 2000);
}
