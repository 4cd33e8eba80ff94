#include "document/model/line_index.h"

#include <QRandomGenerator>
#include <QTest>

class TestLineIndex : public QObject {
    Q_OBJECT

private slots:
    void finds_lines_and_their_starts_data();
    void finds_lines_and_their_starts();
    void follows_random_edits();
};

void TestLineIndex::finds_lines_and_their_starts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("offset");
    QTest::addColumn<int>("line");
    QTest::newRow("empty text") << QString() << qsizetype(0) << 0;
    QTest::newRow("before a line end") << QStringLiteral("ab\ncd") << qsizetype(2) << 0;
    QTest::newRow("just after a line end") << QStringLiteral("ab\ncd") << qsizetype(3) << 1;
    QTest::newRow("empty lines") << QStringLiteral("\n\n\n") << qsizetype(2) << 2;
    QTest::newRow("end of the text") << QStringLiteral("a\n") << qsizetype(2) << 1;
}

void TestLineIndex::finds_lines_and_their_starts()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, offset);
    QFETCH(int, line);
    LineIndex index;
    index.reset(text);
    QCOMPARE(index.count(), text.count(u'\n') + 1);
    QCOMPARE(index.line_of(offset), line);
    QVERIFY(index.start(line) <= offset);
    QVERIFY(line == 0 || text.at(index.start(line) - 1) == u'\n');
}

// Edits that add and remove line ends anywhere must leave the index exactly as a fresh one
// built from the edited text.
void TestLineIndex::follows_random_edits()
{
    QRandomGenerator random(7);
    LineIndex index;
    QString text;
    const QString alphabet = QStringLiteral("ab \n\n\u00e9");
    for (int i = 0; i < 5000; ++i) {
        const auto pos = static_cast<qsizetype>(random.bounded(static_cast<quint32>(text.size() + 1)));
        const qsizetype removed = std::min<qsizetype>(text.size() - pos, random.bounded(6u));
        QString added;
        for (quint32 k = random.bounded(7u); k > 0; --k)
            added += alphabet.at(random.bounded(static_cast<quint32>(alphabet.size())));
        index.on_edit(pos, QStringView(text).sliced(pos, removed), added);
        text.replace(pos, removed, added);
        LineIndex fresh;
        fresh.reset(text);
        QCOMPARE(index.count(), fresh.count());
        for (int line = 0; line < fresh.count(); ++line)
            QCOMPARE(index.start(line), fresh.start(line));
        for (qsizetype offset = 0; offset <= text.size(); offset += 1 + random.bounded(5u))
            QCOMPARE(index.line_of(offset), fresh.line_of(offset));
    }
}

QTEST_APPLESS_MAIN(TestLineIndex)
#include "test_line_index.moc"
