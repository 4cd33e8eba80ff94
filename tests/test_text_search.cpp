/*
 * Checks TextSearch::index_of in two ways. A table of worked cases gives each text and pattern
 * with the byte offset to start from and the one expected back, -1 for no match. Random byte
 * strings are then searched from many starting offsets, and each answer must equal that of
 * QByteArrayView::indexOf.
 */
#include "document/model/text_search.h"

#include <QRandomGenerator>
#include <QTest>

using namespace Qt::StringLiterals;

class TestTextSearch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void finds_like_index_of_data();
    void finds_like_index_of();
    void agrees_with_index_of_on_random_texts();
};

void TestTextSearch::finds_like_index_of_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<qsizetype>("from");
    QTest::addColumn<qsizetype>("found"); // in bytes of UTF-8

    const QString run = u"abcdefghijklmnopqrstuvwxyz0123456789"_s;
    QTest::newRow("one character") << run << u"q"_s << qsizetype{0} << qsizetype{16};
    // The match straddles two blocks: p is byte 15, q is byte 16.
    QTest::newRow("last place of a block of sixteen") << run << u"pq"_s << qsizetype{0} << qsizetype{15};
    QTest::newRow("first place of the next block") << run << u"qr"_s << qsizetype{0} << qsizetype{16};
    QTest::newRow("ends the text") << run << u"789"_s << qsizetype{0} << qsizetype{33};
    QTest::newRow("longer than a block") << run << u"defghijklmnopqrstu"_s << qsizetype{0} << qsizetype{3};
    // At 0 the a and the d both fit, but the underscore differs from c, so the match is at 5.
    QTest::newRow("first and last fit, middle not") << u"ab_d abcd"_s << u"abcd"_s << qsizetype{0} << qsizetype{5};
    QTest::newRow("from a later place") << u"le le le le le"_s << u"le"_s << qsizetype{4} << qsizetype{6};
    QTest::newRow("from the match itself") << u"le le"_s << u"le"_s << qsizetype{3} << qsizetype{3};
    QTest::newRow("from before the start") << u"ab"_s << u"a"_s << qsizetype{-3} << qsizetype{0};
    QTest::newRow("from past the end") << u"ab"_s << u"a"_s << qsizetype{5} << qsizetype{-1};
    QTest::newRow("longer than the text") << u"ab"_s << u"abc"_s << qsizetype{0} << qsizetype{-1};
    QTest::newRow("case counts") << u"Le LE le"_s << u"le"_s << qsizetype{0} << qsizetype{6};
    // The accented letter takes two bytes, 1 and 2, which puts the last word at 4 rather than 3.
    QTest::newRow("accents count") << u"l\u00e9 le"_s << u"le"_s << qsizetype{0} << qsizetype{4};
    QTest::newRow("no-break space is no space") << u"a\u00a0b a b"_s << u"a b"_s << qsizetype{0} << qsizetype{5};
    QTest::newRow("beyond U+FFFF") << u"xx\U0001F600\U0001F601"_s << u"\U0001F601"_s << qsizetype{0} << qsizetype{6};
    // Both characters share their high surrogate, and their first three UTF-8 bytes too; only the
    // last byte differs.
    QTest::newRow("half of a pair") << u"\U0001F600"_s << u"\U0001F601"_s << qsizetype{0} << qsizetype{-1};
    QTest::newRow("empty text") << QString() << u"a"_s << qsizetype{0} << qsizetype{-1};
}

void TestTextSearch::finds_like_index_of()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(qsizetype, from);
    QFETCH(qsizetype, found);

    QCOMPARE(TextSearch::index_of(text.toUtf8(), pattern.toUtf8(), from), found);
}

// A small alphabet makes near misses at every place of every block.
void TestTextSearch::agrees_with_index_of_on_random_texts()
{
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    QRandomGenerator random(7);
    for (int round = 0; round < 3000; ++round) {
        QByteArray text;
        // The length, 0 to 119, is drawn once, in the initializer; empty texts occur too.
        for (quint32 i = random.bounded(120u); i > 0; --i)
            text += static_cast<char>('a' + random.bounded(3u));
        QByteArray pattern;
        // Never empty: 1 to 4 bytes, or 1 to 20 in about one round of eight.
        for (quint32 i = 1 + random.bounded(random.bounded(8u) == 0 ? 20u : 4u); i > 0; --i)
            pattern += static_cast<char>('a' + random.bounded(3u));
        // Steps of 1 to 9 bytes vary where the search starts within a block.
        for (qsizetype from = 0; from <= text.size(); from += 1 + random.bounded(9u))
            QCOMPARE(TextSearch::index_of(text, pattern, from), QByteArrayView(text).indexOf(pattern, from));
    }
}

QTEST_APPLESS_MAIN(TestTextSearch)
#include "test_text_search.moc"
