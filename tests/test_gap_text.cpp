#include "document/gap_text.h"

#include <QRandomGenerator>
#include <QTest>

class TestGapText : public QObject {
    Q_OBJECT

private slots:
    void follows_a_plain_string_through_random_edits();
    void assigned_text_is_shared_but_never_changed();
};

// Edits at random places, with views and copies in between, must always read back exactly
// like the same edits made on a plain string.
void TestGapText::follows_a_plain_string_through_random_edits()
{
    QRandomGenerator random(42);
    GapText gap;
    QString plain;
    for (int i = 0; i < 20000; ++i) {
        if (i % 4999 == 1) {
            // The whole text taken over, emptied first now and then.
            if (i % 2 == 0)
                gap.replace(0, gap.size(), QString());
            plain = QString(static_cast<qsizetype>(random.bounded(300u)), u'q');
            gap.assign(plain);
            QCOMPARE(gap.view(), QStringView(plain));
        }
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

// The text handed over keeps its own characters through every later edit, and an edit anywhere
// (even with no room left around it) reads back right.
void TestGapText::assigned_text_is_shared_but_never_changed()
{
    const QString original = QStringLiteral("abcdefgh");
    GapText gap;
    gap.assign(original);
    QCOMPARE(gap.view().data(), original.constData());
    gap.replace(3, 2, u"XYZ");
    gap.replace(0, 0, u"<");
    gap.replace(gap.size(), 0, u">");
    QCOMPARE(gap.view(), u"<abcXYZfgh>");
    QCOMPARE(original, u"abcdefgh");
    gap.replace(0, gap.size(), QString());
    QCOMPARE(gap.size(), 0);
    gap.replace(0, 0, u"z");
    QCOMPARE(gap.view(), u"z");
}

QTEST_APPLESS_MAIN(TestGapText)
#include "test_gap_text.moc"
