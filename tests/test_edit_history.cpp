/*
 * Checks how an undo history groups recorded edits into steps, walks them back and forth, and
 * drops steps once the bytes it holds pass a budget. Every test records hand-made edits with a
 * grouping, then reads the step that undo() or redo() returns, or null when there is none. No
 * document takes part, so the positions only have to fit one another. The last test plays the
 * document's role itself: it puts bytes into an undone step and reports that through settle().
 */
#include "document/model/edit_history.h"

#include <QTest>

using Kind = TextEdit::Kind;
using Grouping = EditHistory::Grouping;

namespace {

// An insertion holds no bytes while it stands; a deletion holds what it took away.
TextEdit typed(qsizetype pos, qsizetype length)
{
    return TextEdit{Kind::Insert, pos, length, {}};
}

TextEdit erased(qsizetype pos, const QByteArray &bytes)
{
    return TextEdit{Kind::Delete, pos, bytes.size(), bytes};
}

} // namespace

class TestEditHistory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void typing_on_runs_into_one_step();
    void switching_between_inserting_and_deleting_starts_a_step_data();
    void switching_between_inserting_and_deleting_starts_a_step();
    void backspace_and_delete_runs_merge();
    void a_closed_step_is_never_extended();
    void same_step_edits_undo_together();
    void a_new_edit_after_undo_drops_the_redo_steps();
    void undo_and_redo_with_nothing_do_nothing();
    void past_its_budget_the_oldest_steps_go_first();
    void the_latest_step_stays_whatever_it_holds();
    void bytes_taken_over_by_an_undo_count_too();
};

void TestEditHistory::typing_on_runs_into_one_step()
{
    EditHistory history;
    history.record(typed(0, 1), Grouping::Continue);
    history.record(typed(1, 1), Grouping::Continue);
    // Each insertion starts where the one before ended: 0+1 is 1, 1+1 is 2. The lengths 1, 1 and 2
    // therefore add up to one insertion of 4 at position 0.
    history.record(typed(2, 2), Grouping::Continue);
    QCOMPARE(history.undo_depth(), size_t(1));
    const auto *step = history.undo();
    QVERIFY(step);
    QCOMPARE(*step, (EditHistory::Step{typed(0, 4)}));
    QCOMPARE(history.bytes(), qsizetype(0));
}

void TestEditHistory::switching_between_inserting_and_deleting_starts_a_step_data()
{
    QTest::addColumn<bool>("deleting");
    QTest::addColumn<qsizetype>("second_pos");
    QTest::addColumn<int>("steps");
    // The first insertion covers 0 to 2. A deletion at 1 touches it, so only the change of kind
    // splits the step; 7 lies away from its end, while 2 is exactly its end.
    QTest::newRow("backspace after typing") << true << qsizetype(1) << 2;
    QTest::newRow("typing elsewhere") << false << qsizetype(7) << 2;
    QTest::newRow("typing on") << false << qsizetype(2) << 1;
}

void TestEditHistory::switching_between_inserting_and_deleting_starts_a_step()
{
    QFETCH(bool, deleting);
    QFETCH(qsizetype, second_pos);
    QFETCH(int, steps);
    EditHistory history;
    history.record(typed(0, 2), Grouping::Continue);
    history.record(deleting ? erased(second_pos, "x") : typed(second_pos, 1), Grouping::Continue);
    QCOMPARE(history.undo_depth(), size_t(steps));
}

void TestEditHistory::backspace_and_delete_runs_merge()
{
    EditHistory history;
    // Backspace three times from offset 5 over "cde", then Delete twice at 2 over "fg".
    history.record(erased(4, "e"), Grouping::Continue);
    // Each Backspace ends where the last deletion began, so its byte goes in front: "e", "de",
    // "cde".
    history.record(erased(3, "d"), Grouping::Continue);
    history.record(erased(2, "c"), Grouping::Continue);
    // Delete leaves the position at 2, so its bytes go behind: "cdef", then "cdefg".
    history.record(erased(2, "f"), Grouping::Continue);
    history.record(erased(2, "g"), Grouping::Continue);
    QCOMPARE(history.undo_depth(), size_t(1));
    QCOMPARE(history.bytes(), qsizetype(5));
    QCOMPARE(*history.undo(), (EditHistory::Step{erased(2, "cdefg")}));
}

void TestEditHistory::a_closed_step_is_never_extended()
{
    EditHistory history;
    history.record(typed(0, 1), Grouping::Continue);
    history.close_step();
    // Both later insertions adjoin the text before them and would otherwise merge: here only
    // close_step() keeps them apart, on the next line only NewStep.
    history.record(typed(1, 1), Grouping::Continue);
    history.record(typed(2, 1), Grouping::NewStep);
    QCOMPARE(history.undo_depth(), size_t(3));
}

void TestEditHistory::same_step_edits_undo_together()
{
    EditHistory history;
    history.record(erased(0, "old"), Grouping::NewStep);
    history.record(typed(0, 3), Grouping::SameStep);
    // Position 3 is right behind the replacement, yet Continue does not extend a step made of two
    // edits.
    history.record(typed(3, 1), Grouping::Continue);
    QCOMPARE(history.undo_depth(), size_t(2));
    history.undo();
    // The first undo took the lone insertion. This one returns the pair in the order of recording,
    // deletion first.
    const auto *step = history.undo();
    QCOMPARE(step->size(), size_t(2));
    QCOMPARE(step->front().kind, Kind::Delete);
}

void TestEditHistory::a_new_edit_after_undo_drops_the_redo_steps()
{
    EditHistory history;
    history.record(typed(0, 1), Grouping::NewStep);
    history.record(erased(1, "gone"), Grouping::NewStep);
    history.undo();
    history.record(typed(1, 1), Grouping::Continue);
    QVERIFY(!history.redo());
    QCOMPARE(history.undo_depth(), size_t(2));
    // The dropped step's bytes are no longer held.
    QCOMPARE(history.bytes(), qsizetype(0));
    // The undone step is not reopened by typing after the undo.
    QCOMPARE(*history.undo(), (EditHistory::Step{typed(1, 1)}));
}

void TestEditHistory::undo_and_redo_with_nothing_do_nothing()
{
    EditHistory history;
    QVERIFY(!history.undo());
    QVERIFY(!history.redo());
    history.record(typed(0, 1), Grouping::NewStep);
    QVERIFY(history.undo());
    QVERIFY(!history.undo());
    QVERIFY(history.redo());
    QVERIFY(!history.redo());
}

void TestEditHistory::past_its_budget_the_oldest_steps_go_first()
{
    EditHistory history(10);
    history.record(erased(0, "aaaa"), Grouping::NewStep);
    history.record(erased(0, "bbbb"), Grouping::NewStep);
    QCOMPARE(history.undo_depth(), size_t(2));
    history.record(erased(0, "cccc"), Grouping::NewStep);
    // Twelve bytes were too many: the oldest step went.
    QCOMPARE(history.undo_depth(), size_t(2));
    QCOMPARE(history.bytes(), qsizetype(8));
    QCOMPARE(history.undo()->front().text, QByteArray("cccc"));
    QCOMPARE(history.undo()->front().text, QByteArray("bbbb"));
    QVERIFY(!history.undo());
}

void TestEditHistory::the_latest_step_stays_whatever_it_holds()
{
    EditHistory history(10);
    history.record(typed(0, 3), Grouping::NewStep);
    // The 50 bytes exceed the budget by themselves. The older step goes although it holds none,
    // but the newest one can still be undone.
    history.record(erased(0, QByteArray(50, 'z')), Grouping::NewStep);
    QCOMPARE(history.undo_depth(), size_t(1));
    QCOMPARE(history.undo()->front().text, QByteArray(50, 'z'));
}

void TestEditHistory::bytes_taken_over_by_an_undo_count_too()
{
    EditHistory history(10);
    history.record(typed(0, 4), Grouping::NewStep);
    history.record(typed(4, 4), Grouping::NewStep);
    history.record(typed(8, 4), Grouping::NewStep);
    QCOMPARE(history.bytes(), qsizetype(0));
    // Undoing an insertion hands its bytes to the step, as the document does.
    for (int i = 0; i < 3; ++i) {
        EditHistory::Step *step = history.undo();
        QVERIFY(step);
        // The size has to be read before the bytes go in, as settle() is given the old size to
        // account for the growth. Each step grows from 0 to 4, and the third brings the total to
        // 12, over the budget of 10.
        const qsizetype before = EditHistory::bytes_of(*step);
        step->front().text = QByteArray(4, 'x');
        history.settle(*step, before);
    }
    // The redo steps held twelve bytes: the one to be redone last went, the next one stayed.
    QCOMPARE(history.bytes(), qsizetype(8));
    QVERIFY(history.redo());
    QVERIFY(history.redo());
    QVERIFY(!history.redo());
}

QTEST_APPLESS_MAIN(TestEditHistory)
#include "test_edit_history.moc"
