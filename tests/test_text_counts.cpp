#include "document/model/text_buffer.h"
#include "document/model/text_counts.h"
#include "document/model/utf8.h"
#include "document/model/word_count.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// A text counted the plain way: where each character starts, and its words from the first
// character on.
struct PlainCounts {
    std::vector<qsizetype> starts;
    qsizetype words = 0;

    explicit PlainCounts(const QByteArray &text)
    {
        bool after_space = true;
        for (qsizetype at = 0; at < text.size(); at += Utf8::sequence_length(text[at])) {
            starts.push_back(at);
            const bool space = WordCount::is_space(Utf8::decode_at(text, at));
            words += !space && after_space;
            after_space = space;
        }
    }
};

// A text and its counts, edited together.
struct Counted {
    explicit Counted(qsizetype chunk_bytes) : counts(buffer, chunk_bytes) {}

    void replace(qsizetype pos, qsizetype removed, const QByteArray &added)
    {
        plain.replace(pos, removed, added);
        if (buffer.size() == 0)
            buffer.assign(added);
        else
            buffer.replace(pos, removed, added);
        counts.on_edit(pos, removed, added.size());
    }

    QByteArray plain;
    TextBuffer buffer;
    TextCounts counts;
};

} // namespace

// The characters and words of a text kept per chunk, against counts made the plain way.
class TestTextCounts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void follows_a_plain_count_through_random_edits_data();
    void follows_a_plain_count_through_random_edits();
    void a_word_across_chunks_counts_once_data();
    void a_word_across_chunks_counts_once();
};

void TestTextCounts::follows_a_plain_count_through_random_edits_data()
{
    QTest::addColumn<qsizetype>("chunk_bytes");
    QTest::addColumn<quint32>("seed");
    // Chunks of a few bytes: every edit meets their ends, words and characters straddle
    // them, and there are enough of them to fill many leaves of the running sums.
    QTest::newRow("8-byte chunks") << qsizetype(8) << 8u;
    QTest::newRow("16-byte chunks") << qsizetype(16) << 16u;
    QTest::newRow("the default") << qsizetype(4096) << 4096u;
}

// Insertions, removals and replacements at random, small and big: the words, the characters,
// and the index of every character both ways must be those of the plain count.
void TestTextCounts::follows_a_plain_count_through_random_edits()
{
    QFETCH(qsizetype, chunk_bytes);
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    const QByteArray pieces[] = {
        QByteArray("mot"),
        QByteArray(" "),
        QByteArray("\n"),
        QByteArray("\xc2\xa0"),            // no-break space
        QByteArray("\xe2\x80\x83"),        // em space
        QByteArray("l'\xc3\xa9t\xc3\xa9"), // l'été
        QByteArray("\xe2\x80\x8b"),        // zero-width space, no white space
        QByteArray("\xf0\x9f\x98\x80"),    // beyond U+FFFF
        QByteArray("anticonstitutionnellement"),
        QByteArray("a b\tc"),
        QByteArray("                "),
    };
    Counted text(chunk_bytes);
    for (int step = 0; step < 2500; ++step) {
        const PlainCounts before(text.plain);
        const auto characters = static_cast<quint32>(before.starts.size());
        const auto char_at = [&](quint32 index) {
            return index < characters ? before.starts[index] : text.plain.size();
        };
        const quint32 first = random.bounded(characters + 1);
        // Now and then a big stretch goes, or many pieces come at once.
        const bool big = step % 97 == 0;
        const quint32 last = std::min(characters, first + (big ? random.bounded(characters + 1) : random.bounded(6u)));
        QByteArray added;
        for (quint32 k = random.bounded(big ? 400u : 4u); k > 0; --k)
            added += pieces[random.bounded(static_cast<quint32>(std::size(pieces)))];
        // Mostly growing, to a few thousand bytes.
        const bool removing = text.plain.size() > 6000 || random.bounded(3u) == 0;
        text.replace(char_at(first), removing ? char_at(last) - char_at(first) : 0, added);

        const PlainCounts after(text.plain);
        QCOMPARE(text.counts.words(), after.words);
        QCOMPARE(text.counts.chars(), qsizetype(after.starts.size()));
        QCOMPARE(text.counts.char_index(text.plain.size()), qsizetype(after.starts.size()));
        QCOMPARE(text.counts.offset_of_char(qsizetype(after.starts.size())), text.plain.size());
        // Every character now and then, a few at random otherwise.
        const bool all = step % 50 == 0;
        for (size_t k = 0; k < (all ? after.starts.size() : std::min<size_t>(after.starts.size(), 8)); ++k) {
            const size_t index = all ? k : random.bounded(static_cast<quint32>(after.starts.size()));
            QCOMPARE(text.counts.char_index(after.starts[index]), qsizetype(index));
            QCOMPARE(text.counts.offset_of_char(qsizetype(index)), after.starts[index]);
            QCOMPARE(text.counts.space_at(after.starts[index]),
                     WordCount::is_space(Utf8::decode_at(text.plain, after.starts[index])));
        }
    }
}

void TestTextCounts::a_word_across_chunks_counts_once_data()
{
    QTest::addColumn<QByteArray>("gap");
    QTest::addColumn<qsizetype>("words");
    // A 100-letter word over many 8-byte chunks, then something put in its middle.
    QTest::newRow("a space") << QByteArray(" ") << qsizetype(2);
    QTest::newRow("a line end") << QByteArray("\n") << qsizetype(2);
    QTest::newRow("a no-break space") << QByteArray("\xc2\xa0") << qsizetype(2);
    QTest::newRow("an ideographic space") << QByteArray("\xe3\x80\x80") << qsizetype(2);
    QTest::newRow("a zero-width space") << QByteArray("\xe2\x80\x8b") << qsizetype(1);
    QTest::newRow("a letter") << QByteArray("\xc3\xa9") << qsizetype(1);
}

// A word is one however many chunks it runs over; white space put anywhere in it, at a
// chunk's end or not, makes two, and taking it out again makes one.
void TestTextCounts::a_word_across_chunks_counts_once()
{
    QFETCH(QByteArray, gap);
    QFETCH(qsizetype, words);
    for (qsizetype at = 1; at < 100; ++at) {
        Counted text(8);
        text.replace(0, 0, QByteArray(100, 'x'));
        QCOMPARE(text.counts.words(), qsizetype(1));
        text.replace(at, 0, gap);
        QCOMPARE(text.counts.words(), words);
        text.replace(at, gap.size(), QByteArray());
        QCOMPARE(text.counts.words(), qsizetype(1));
        // White space on both ends of the word changes nothing.
        text.replace(0, 0, gap);
        text.replace(text.plain.size(), 0, gap);
        QCOMPARE(text.counts.words(), qsizetype(1));
    }
}

QTEST_APPLESS_MAIN(TestTextCounts)
#include "test_text_counts.moc"
