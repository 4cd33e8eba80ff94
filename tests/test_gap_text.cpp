#include "document/gap_text.h"

#include <QRandomGenerator>
#include <QTest>

class TestGapText : public QObject {
    Q_OBJECT

private slots:
    void follows_a_plain_string_through_random_edits();
};

// Edits at random places, with views and copies in between, must always read back exactly
// like the same edits made on a plain string.
void TestGapText::follows_a_plain_string_through_random_edits()
{
    QRandomGenerator random(42);
    GapText gap;
    QString plain;
    for (int i = 0; i < 20000; ++i) {
        const qsizetype pos = static_cast<qsizetype>(random.bounded(static_cast<quint32>(plain.size() + 1)));
        const qsizetype removed = std::min<qsizetype>(plain.size() - pos, random.bounded(4u));
        QString added;
        for (quint32 k = random.bounded(random.bounded(50u) == 0 ? 6000u : 5u); k > 0; --k)
            added += QChar(u'a' + random.bounded(26u));
        gap.replace(pos, removed, added);
        plain.replace(pos, removed, added);
        QCOMPARE(gap.size(), plain.size());
        if (!plain.isEmpty()) {
            const auto at = static_cast<qsizetype>(random.bounded(static_cast<quint32>(plain.size())));
            QCOMPARE(gap.at(at), plain.at(at));
            QCOMPARE(gap.mid(at, 7), plain.mid(at, 7));
        }
        if (i % 997 == 0)
            QCOMPARE(gap.view(), QStringView(plain));
    }
    QCOMPARE(gap.view(), QStringView(plain));
}

QTEST_APPLESS_MAIN(TestGapText)
#include "test_gap_text.moc"
