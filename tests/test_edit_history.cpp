#include "document/model/edit_history.h"

#include <QTest>

using Kind = TextEdit::Kind;
using Grouping = EditHistory::Grouping;

class TestEditHistory : public QObject {
    Q_OBJECT

private slots:
    void typing_on_runs_into_one_step();
    void switching_between_inserting_and_deleting_starts_a_step_data();
    void switching_between_inserting_and_deleting_starts_a_step();
    void backspace_and_delete_runs_merge();
    void a_closed_step_is_never_extended();
    void same_step_edits_undo_together();
    void a_new_edit_after_undo_drops_the_redo_steps();
    void undo_and_redo_with_nothing_do_nothing();
    void big_texts_come_back_exactly_data();
    void big_texts_come_back_exactly();
    void typing_never_joins_a_big_edit();
};

void TestEditHistory::typing_on_runs_into_one_step()
{
    EditHistory history;
    history.record({Kind::Insert, 0, QStringLiteral("a")}, Grouping::Continue);
    history.record({Kind::Insert, 1, QStringLiteral("b")}, Grouping::Continue);
    history.record({Kind::Insert, 2, QStringLiteral("c")}, Grouping::Continue);
    QCOMPARE(history.undo_depth(), size_t(1));
    const auto *step = history.undo();
    QVERIFY(step);
    QCOMPARE(*step, (EditHistory::Step{{Kind::Insert, 0, QStringLiteral("abc")}}));
}

void TestEditHistory::switching_between_inserting_and_deleting_starts_a_step_data()
{
    QTest::addColumn<int>("second_kind");
    QTest::addColumn<qsizetype>("second_pos");
    QTest::addColumn<int>("steps");
    QTest::newRow("backspace after typing") << int(Kind::Delete) << qsizetype(1) << 2;
    QTest::newRow("typing elsewhere") << int(Kind::Insert) << qsizetype(7) << 2;
    QTest::newRow("typing on") << int(Kind::Insert) << qsizetype(2) << 1;
}

void TestEditHistory::switching_between_inserting_and_deleting_starts_a_step()
{
    QFETCH(int, second_kind);
    QFETCH(qsizetype, second_pos);
    QFETCH(int, steps);
    EditHistory history;
    history.record({Kind::Insert, 0, QStringLiteral("ab")}, Grouping::Continue);
    history.record({static_cast<Kind>(second_kind), second_pos, QStringLiteral("x")}, Grouping::Continue);
    QCOMPARE(history.undo_depth(), size_t(steps));
}

void TestEditHistory::backspace_and_delete_runs_merge()
{
    EditHistory history;
    // Backspace three times from offset 5 over "cde", then Delete twice at 2 over "fg".
    history.record({Kind::Delete, 4, QStringLiteral("e")}, Grouping::Continue);
    history.record({Kind::Delete, 3, QStringLiteral("d")}, Grouping::Continue);
    history.record({Kind::Delete, 2, QStringLiteral("c")}, Grouping::Continue);
    history.record({Kind::Delete, 2, QStringLiteral("f")}, Grouping::Continue);
    history.record({Kind::Delete, 2, QStringLiteral("g")}, Grouping::Continue);
    QCOMPARE(history.undo_depth(), size_t(1));
    QCOMPARE(*history.undo(), (EditHistory::Step{{Kind::Delete, 2, QStringLiteral("cdefg")}}));
}

void TestEditHistory::a_closed_step_is_never_extended()
{
    EditHistory history;
    history.record({Kind::Insert, 0, QStringLiteral("a")}, Grouping::Continue);
    history.close_step();
    history.record({Kind::Insert, 1, QStringLiteral("b")}, Grouping::Continue);
    history.record({Kind::Insert, 2, QStringLiteral("c")}, Grouping::NewStep);
    QCOMPARE(history.undo_depth(), size_t(3));
}

void TestEditHistory::same_step_edits_undo_together()
{
    EditHistory history;
    history.record({Kind::Delete, 0, QStringLiteral("old")}, Grouping::NewStep);
    history.record({Kind::Insert, 0, QStringLiteral("new")}, Grouping::SameStep);
    history.record({Kind::Insert, 3, QStringLiteral("x")}, Grouping::Continue);
    QCOMPARE(history.undo_depth(), size_t(2));
    history.undo();
    const auto *step = history.undo();
    QCOMPARE(step->size(), size_t(2));
    QCOMPARE(step->front().kind, Kind::Delete);
}

void TestEditHistory::a_new_edit_after_undo_drops_the_redo_steps()
{
    EditHistory history;
    history.record({Kind::Insert, 0, QStringLiteral("a")}, Grouping::NewStep);
    history.record({Kind::Insert, 1, QStringLiteral("b")}, Grouping::NewStep);
    history.undo();
    QVERIFY(history.can_redo());
    history.record({Kind::Insert, 1, QStringLiteral("c")}, Grouping::Continue);
    QVERIFY(!history.can_redo());
    QVERIFY(!history.redo());
    QCOMPARE(history.undo_depth(), size_t(2));
    // The undone step is not reopened by typing after the undo.
    QCOMPARE(*history.undo(), (EditHistory::Step{{Kind::Insert, 1, QStringLiteral("c")}}));
}

void TestEditHistory::undo_and_redo_with_nothing_do_nothing()
{
    EditHistory history;
    QVERIFY(!history.undo());
    QVERIFY(!history.redo());
    history.record({Kind::Insert, 0, QStringLiteral("a")}, Grouping::NewStep);
    QVERIFY(history.undo());
    QVERIFY(!history.undo());
    QVERIFY(history.redo());
    QVERIFY(!history.redo());
}

void TestEditHistory::big_texts_come_back_exactly_data()
{
    QTest::addColumn<QString>("chars");
    QTest::addColumn<bool>("packed");
    const QString line = QStringLiteral("l\u00e9t\u00e9\u00a0\tna\u00efve \U0001F600 \uFFFE\n");
    QTest::newRow("small") << line << false;
    QTest::newRow("big") << line.repeated(10000) << true;
    QTest::newRow("big, byte order mark first") << QChar(0xFEFF) + line.repeated(10000) << true;
    // UTF-8 cannot carry a lone surrogate: such a text stays as it is.
    QTest::newRow("big, lone surrogate") << line.repeated(10000) + QChar(0xD800) << false;
    QTest::newRow("big, lone low surrogate first") << QChar(0xDC00) + line.repeated(10000) << false;
}

void TestEditHistory::big_texts_come_back_exactly()
{
    QFETCH(QString, chars);
    QFETCH(bool, packed);
    EditHistory history;
    history.record(TextEdit::of(Kind::Insert, 3, chars), Grouping::NewStep);
    const EditHistory::Step *step = history.undo();
    QVERIFY(step);
    QCOMPARE(step->size(), size_t(1));
    const TextEdit &edit = step->front();
    QCOMPARE(edit.packed.isEmpty(), !packed);
    QCOMPARE(edit.size(), chars.size());
    QCOMPARE(edit.pos, qsizetype(3));
    QCOMPARE(edit.chars(), chars);
}

void TestEditHistory::typing_never_joins_a_big_edit()
{
    EditHistory history;
    const QString big(100000, u'x');
    history.record(TextEdit::of(Kind::Insert, 0, big), Grouping::Continue);
    history.record({Kind::Insert, big.size(), QStringLiteral("y")}, Grouping::Continue);
    const EditHistory::Step *step = history.undo();
    QVERIFY(step);
    QCOMPARE(step->size(), size_t(1));
    QCOMPARE(step->front().chars(), QStringLiteral("y"));
    step = history.undo();
    QVERIFY(step);
    QCOMPARE(step->front().chars(), big);
}

QTEST_APPLESS_MAIN(TestEditHistory)
#include "test_edit_history.moc"
