/*
 * Checks that LineIndex gives the right line count, line starts and line for an offset, using line
 * starts found by a plain scan as the reference. A table covers chosen texts, and a long random
 * run makes the same edits to an index and to a QByteArray, comparing them after each one. The
 * index is told only the position, the number of bytes removed and the bytes added, so both sides
 * must receive the same edits in the same order.
 */
#include "document/model/line_index.h"

#include <QRandomGenerator>
#include <QTest>
#include <vector>

namespace {

// Line starts found the plain way.
std::vector<qsizetype> starts_of(const QByteArray &text)
{
    std::vector<qsizetype> starts{0};
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\n')
            starts.push_back(i + 1);
    }
    return starts;
}

LineIndex index_of(const QByteArray &text)
{
    LineIndex index;
    index.on_edit(0, 0, text);
    return index;
}

} // namespace

class TestLineIndex : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void finds_lines_and_their_starts_data();
    void finds_lines_and_their_starts();
    void follows_random_edits();
};

void TestLineIndex::finds_lines_and_their_starts_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qsizetype>("offset");
    QTest::addColumn<int>("line");
    QTest::newRow("empty text") << QByteArray() << qsizetype(0) << 0;
    QTest::newRow("before a line end") << QByteArray("ab\ncd") << qsizetype(2) << 0;
    QTest::newRow("just after a line end") << QByteArray("ab\ncd") << qsizetype(3) << 1;
    QTest::newRow("empty lines") << QByteArray("\n\n\n") << qsizetype(2) << 2;
    QTest::newRow("end of the text") << QByteArray("a\n") << qsizetype(2) << 1;
    QTest::newRow("far into many short lines") << QByteArray("x\n").repeated(50000) << qsizetype(77777) << 38888;
    QTest::newRow("after one long line") << QByteArray(100000, 'w') + "\nz" << qsizetype(100001) << 1;
}

void TestLineIndex::finds_lines_and_their_starts()
{
    QFETCH(QByteArray, text);
    QFETCH(qsizetype, offset);
    QFETCH(int, line);
    const LineIndex index = index_of(text);
    QCOMPARE(index.count(), text.count('\n') + 1);
    QCOMPARE(index.line_of(offset), line);
    QVERIFY(index.start(line) <= offset);
    QVERIFY(line == 0 || text.at(index.start(line) - 1) == '\n');
}

// Edits that add and remove line ends anywhere, a few or thousands at a time (across the
// index's chunks), must leave the index exactly as the text's own line starts.
void TestLineIndex::follows_random_edits()
{
    // The fixed seed repeats the same edits on each run, so a failure can be reproduced.
    QRandomGenerator random(7);
    LineIndex index;
    QByteArray text;
    const QByteArray alphabet = "ab \n\n\xC3\xA9";
    for (int i = 0; i < 3000; ++i) {
        const auto pos = static_cast<qsizetype>(random.bounded(static_cast<quint32>(text.size() + 1)));
        const bool big = random.bounded(40u) == 0;
        // bounded excludes its upper limit, so at most 29999 or 5 bytes go, and never more than
        // follow pos.
        const qsizetype removed =
            std::min<qsizetype>(text.size() - pos, big ? random.bounded(30000u) : random.bounded(6u));
        QByteArray added;
        // From 300000 bytes on, a big edit may still remove much but adds at most 6 bytes, which
        // checks the text's growth.
        if (big && text.size() < 300000) {
            added = QByteArray(static_cast<qsizetype>(random.bounded(5000u, 20000u)), '\n');
            // Steps of 1 to 3 bytes turn about half of the line ends into ordinary characters,
            // giving lines of uneven length.
            for (qsizetype k = 0; k < added.size(); k += 1 + random.bounded(3u))
                added[k] = 'c';
        } else {
            for (quint32 k = random.bounded(7u); k > 0; --k)
                added += alphabet.at(random.bounded(static_cast<quint32>(alphabet.size())));
        }
        index.on_edit(pos, removed, added);
        text.replace(pos, removed, added);
        const std::vector<qsizetype> starts = starts_of(text);
        QCOMPARE(index.count(), static_cast<int>(starts.size()));
        for (int line = 0; line < index.count(); line += 1 + static_cast<int>(random.bounded(40u)))
            QCOMPARE(index.start(line), starts[static_cast<size_t>(line)]);
        // The loop's random steps can jump over the last line, so it is checked by itself.
        QCOMPARE(index.start(index.count() - 1), starts.back());
        for (int k = 0; k < 60; ++k) {
            const auto offset = static_cast<qsizetype>(random.bounded(static_cast<quint32>(text.size() + 1)));
            // The line is the one before the first start beyond the offset. With starts {0, 3},
            // offset 2 gives 1 - 1 = 0 and offset 3 gives 2 - 1 = 1.
            const auto line = std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin() - 1;
            QCOMPARE(index.line_of(offset), static_cast<int>(line));
        }
    }
}

QTEST_APPLESS_MAIN(TestLineIndex)
#include "test_line_index.moc"
