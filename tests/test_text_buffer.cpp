#include "document/model/text_buffer.h"

#include <QRandomGenerator>
#include <QTest>

class TestTextBuffer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void follows_a_plain_array_through_random_edits();
    void assigned_text_is_shared_but_never_changed();
    void spans_read_both_sides_of_the_gap();
};

// Edits at random places, with views and copies in between, must always read back exactly
// like the same edits made on a plain byte array.
void TestTextBuffer::follows_a_plain_array_through_random_edits()
{
    QRandomGenerator random(42);
    TextBuffer buffer;
    QByteArray plain;
    for (int i = 0; i < 20000; ++i) {
        if (i % 4999 == 1) {
            // The whole text taken over, emptied or taken away first now and then.
            if (i % 2 == 0)
                buffer.replace(0, buffer.size(), QByteArray());
            else
                QCOMPARE(buffer.take(), plain);
            plain = QByteArray(static_cast<qsizetype>(random.bounded(300u)), 'q');
            buffer.assign(plain);
            QCOMPARE(buffer.view(), QByteArrayView(plain));
        }
        const qsizetype pos = static_cast<qsizetype>(random.bounded(static_cast<quint32>(plain.size() + 1)));
        const qsizetype removed = std::min<qsizetype>(plain.size() - pos, random.bounded(4u));
        QByteArray added;
        for (quint32 k = random.bounded(random.bounded(50u) == 0 ? 6000u : 5u); k > 0; --k)
            added += static_cast<char>('a' + random.bounded(26u));
        buffer.replace(pos, removed, added);
        plain.replace(pos, removed, added);
        QCOMPARE(buffer.size(), plain.size());
        if (!plain.isEmpty()) {
            const auto at = static_cast<qsizetype>(random.bounded(static_cast<quint32>(plain.size())));
            QCOMPARE(buffer.at(at), plain.at(at));
            QCOMPARE(buffer.mid(at, 7), plain.mid(at, 7));
        }
        if (i % 997 == 0)
            QCOMPARE(buffer.view(), QByteArrayView(plain));
    }
    QCOMPARE(buffer.view(), QByteArrayView(plain));
}

// The text handed over keeps its own bytes through every later edit, and an edit anywhere
// (even with no room left around it) reads back right.
void TestTextBuffer::assigned_text_is_shared_but_never_changed()
{
    const QByteArray original = QByteArrayLiteral("abcdefgh");
    TextBuffer buffer;
    buffer.assign(original);
    QCOMPARE(buffer.view().data(), original.constData());
    buffer.replace(3, 2, "XYZ");
    buffer.replace(0, 0, "<");
    buffer.replace(buffer.size(), 0, ">");
    QCOMPARE(buffer.view(), "<abcXYZfgh>");
    QCOMPARE(original, "abcdefgh");
    buffer.replace(0, buffer.size(), QByteArray());
    QCOMPARE(buffer.size(), 0);
    buffer.replace(0, 0, "z");
    QCOMPARE(buffer.view(), "z");
}

void TestTextBuffer::spans_read_both_sides_of_the_gap()
{
    TextBuffer buffer;
    buffer.replace(0, 0, "hello world");
    buffer.replace(5, 0, ","); // the gap now stands after the comma
    const auto [before, after] = buffer.spans(2, 9);
    QCOMPARE(before.toByteArray() + after.toByteArray(), QByteArray("llo, wo"));
    QCOMPARE(before, "llo,");
    const auto [none, all] = buffer.spans(7, 12);
    QVERIFY(none.isEmpty());
    QCOMPARE(all, "world");
}

QTEST_APPLESS_MAIN(TestTextBuffer)
#include "test_text_buffer.moc"
