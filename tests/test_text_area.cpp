/*
 * Exercises a text area in a shown window through its own calls and through simulated keys, clicks
 * and focus events, then compares text, positions, tags, undo history and screen pictures with
 * what is expected. Each test function, and each row of a table-driven one, starts from a newly
 * opened area. Places are written in two ways: line and column, with lines from 1 and columns from
 * 0 in characters, or one offset in UTF-8 bytes, with offset_of and pos_of leading from one to the
 * other. Results that the area's public calls do not give are read through TextAreaProbe.
 */
#include "document/model/word_count.h"
#include "document/view/text_area.h"
#include "support/shown_text_area.h"
#include "support/text_area_places.h"
#include "support/text_area_probe.h"

#include <QApplication>
#include <QClipboard>
#include <QRandomGenerator>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

namespace {

// Includes the closing line end, so an empty area gives "\n" here, while TextAreaProbe::content
// gives an empty string for it.
QString full(const TextArea &area)
{
    return TextAreaProbe::full_text(area);
}

// Both ends are byte offsets. set_cursor takes the cursor first and the other end of the selection
// second, so the arguments swap places and the cursor ends at `to`.
void select(TextArea &area, qsizetype from, qsizetype to)
{
    area.set_cursor(to, from);
}

// "line.column", as the table writes it.
TextPos position(const QString &text)
{
    const qsizetype dot = text.indexOf(u'.');
    return TextPos{text.left(dot).toInt(), text.mid(dot + 1).toInt()};
}

// The -1 stands where the selection's other end would go and means no selection, so keys typed
// next insert at `at` and replace nothing.
void place_cursor(TextArea &area, qsizetype at)
{
    area.set_cursor(at, -1);
}

} // namespace

// Qt Test finds the private slots by name: init and cleanup run around each test function and each
// data row, and a slot ending in _data fills the table for the slot named like it without the
// ending.
class TestTextArea : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void an_empty_area_holds_the_closing_line_end_alone();
    void the_closing_line_end_cannot_be_deleted();
    void columns_count_characters_not_utf16_units();
    void every_character_survives_as_it_was_given();
    void typing_groups_into_undo_steps_data();
    void typing_groups_into_undo_steps();
    void redo_goes_away_after_a_new_change();
    void paste_over_a_selection_is_one_step();
    void copy_and_cut_give_the_real_characters();
    void typed_text_takes_the_tags_on_both_sides_data();
    void typed_text_takes_the_tags_on_both_sides();
    void undo_puts_text_back_without_its_old_tags();
    void tag_changes_are_not_edits();
    void the_change_notification_is_queued_and_once();
    void shift_enter_ends_a_line();
    void search_is_exact_and_bounded_data();
    void search_is_exact_and_bounded();
    void selection_and_line_bounds();
    void handlers_replace_each_other();
    void the_word_count_always_equals_a_count_from_scratch();
    void modifier_keys_do_not_split_typing();
    void typing_after_a_command_is_a_step_of_its_own();
    void typing_over_a_selection_takes_the_new_neighbours_tags();
    void lines_no_tag_aligns_show_flush_left();
    void a_menu_opening_is_no_focus_loss();
    void a_click_in_the_padding_places_the_cursor();
    void a_letter_typed_beside_the_same_letter_lands_where_typed();
    void lines_inserted_together_move_and_select_as_lines();
    void lines_inserted_together_are_spaced_like_typed_lines();
    void a_justified_line_among_lines_inserted_together();
    void word_and_line_keys_stop_at_line_ends_data();
    void word_and_line_keys_stop_at_line_ends();
    void a_double_click_on_an_empty_line_takes_no_word();
    void an_edit_leaves_the_screen_as_a_full_repaint_would_data();
    void an_edit_leaves_the_screen_as_a_full_repaint_would();
    void scrolling_leaves_the_screen_as_a_full_repaint_would();
    void a_big_text_goes_in_comes_out_and_back_exactly_data();
    void a_big_text_goes_in_comes_out_and_back_exactly();

private:
    ShownTextArea fixture;
    // Set by init and valid until cleanup; no test may keep it longer.
    TextArea *area = nullptr;
};

// When this check fails, Qt Test skips the test function itself, which is why the tests use the
// pointer without looking at it again.
void TestTextArea::init()
{
    area = fixture.open({400, 300});
    QVERIFY(area);
}

// Runs after a failed test too, since a failed check merely returns from the test function, so the
// next test does not meet a leftover window.
void TestTextArea::cleanup()
{
    fixture.close();
    area = nullptr;
}

void TestTextArea::an_empty_area_holds_the_closing_line_end_alone()
{
    QCOMPARE(full(*area), QStringLiteral("\n"));
    QCOMPARE(area->insert_position(), (TextPos{1, 0}));
    QCOMPARE(area->end_position(), (TextPos{2, 0}));
    area->insert(TextPos{1, 0}, QStringLiteral("abc"));
    QCOMPARE(full(*area), QStringLiteral("abc\n"));
    // Asking up to end_position takes the closing line end along; callers who want the bare
    // content must stop before it.
    QCOMPARE(area->get(TextPos{1, 0}, area->end_position()), QStringLiteral("abc\n"));
}

void TestTextArea::the_closing_line_end_cannot_be_deleted()
{
    area->insert(TextPos{1, 0}, QStringLiteral("one\ntwo"));
    // The range reaches past the closing line end, yet that character alone must stay.
    area->remove(TextPos{1, 0}, area->end_position());
    QCOMPARE(full(*area), QStringLiteral("\n"));

    QTest::keyClicks(area, QStringLiteral("xy"));
    // The first Delete removes the selected text. The second finds the cursor right before the
    // closing line end and must leave it there.
    QTest::keyClick(area, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(area, Qt::Key_Delete);
    QTest::keyClick(area, Qt::Key_Delete);
    QCOMPARE(full(*area), QStringLiteral("\n"));
}

void TestTextArea::columns_count_characters_not_utf16_units()
{
    // One character in three measures: one column, two UTF-16 units, four bytes of UTF-8. That
    // keeps a mix-up between the units from going unnoticed.
    const QString face = QString::fromUcs4(U"\U0001F600");
    area->insert(TextPos{1, 0}, QStringLiteral("a") + face + QStringLiteral("b\n") + face + QStringLiteral("c"));
    // Offsets count the bytes of UTF-8: the face takes four.
    QCOMPARE(area->pos_of(6), (TextPos{1, 3}));
    QCOMPARE(area->get(TextPos{1, 1}, TextPos{1, 2}), face);
    QCOMPARE(area->get(TextPos{2, 1}, TextPos{2, 2}), QStringLiteral("c"));
    QCOMPARE(area->offset_of(TextPos{2, 1}), qsizetype(11));
    // A column past the line's end stops at it; a line past the last one is the end.
    QCOMPARE(area->offset_of(TextPos{1, 99}), qsizetype(6));
    QCOMPARE(area->offset_of(TextPos{9, 0}), TextAreaProbe::full_text(*area).toUtf8().size());
    // Moving along the line counts characters too, back and forth.
    area->set_insert(TextPos{2, 0});
    // One key press crosses the whole face; a cursor moving by UTF-16 units would stop between its
    // two halves.
    QTest::keyClick(area, Qt::Key_Right);
    QCOMPARE(area->insert_position(), (TextPos{2, 1}));
    area->set_insert(TextPos{1, 3});
    // From column 3 the first press passes b and the second passes the face, which leaves the
    // cursor at column 1, between a and the face.
    QTest::keyClick(area, Qt::Key_Left);
    QTest::keyClick(area, Qt::Key_Left);
    QCOMPARE(area->insert_position(), (TextPos{1, 1}));
}

void TestTextArea::every_character_survives_as_it_was_given()
{
    // Characters a text engine likes to read as structure or blanks.
    const QString tricky =
        QStringLiteral("a\u00A0b\u2028c\u2029d") + QChar(0) + QStringLiteral("e\uFDD0\uFDD1\uFFFC\uFEFFf");
    area->insert(TextPos{1, 0}, tricky);
    QCOMPARE(full(*area), tricky + u'\n');
    // Still a single line: U+2028 and U+2029 are ordinary characters in this area, and "\n" alone
    // ends a line.
    QCOMPARE(area->end_position(), (TextPos{2, 0}));

    // Typing next to them leaves them alone.
    place_cursor(*area, area->offset_of(TextPos{1, 3}));
    // Column 3 lies between b and U+2028. Backspace takes the Y again, so the X alone remains
    // there.
    QTest::keyClicks(area, QStringLiteral("XY"));
    QTest::keyClick(area, Qt::Key_Backspace);
    QCOMPARE(TextAreaProbe::content(*area), QString(tricky).insert(3, u'X'));
    // Two steps to take back: first the Backspace, which returns the Y, then the typing of X and Y
    // together.
    area->edit_undo();
    area->edit_undo();
    QCOMPARE(TextAreaProbe::content(*area), tricky);
}

void TestTextArea::typing_groups_into_undo_steps_data()
{
    QTest::addColumn<QStringList>("script"); // keys: text, or <Return>, <Left>, <Backspace>, <Click>
    // The content expected after each Ctrl+Z, in order. A row needs at least one entry, because
    // the last one is used again for the undo that finds nothing.
    QTest::addColumn<QStringList>("after_each_undo");
    QTest::newRow("one line of typing is one step") << QStringList{"hello"} << QStringList{""};
    // Enter is a step of its own, apart from the typing before and after it: "ab\ncd" goes back to
    // "ab\n", then to "ab", then to nothing.
    QTest::newRow("enter ends the step") << QStringList{"ab", "<Return>", "cd"} << QStringList{"ab\n", "ab", ""};
    // The x lands between a and b. Without the cursor key, the three letters would have been one
    // step.
    QTest::newRow("moving the cursor ends the step") << QStringList{"ab", "<Left>", "x"} << QStringList{"ab", ""};
    // Backspaces in a row join into one step, so a single undo brings back both b and c.
    QTest::newRow("deleting after typing is a new step")
        << QStringList{"abc", "<Backspace>", "<Backspace>"} << QStringList{"abc", ""};
    // Removing "abc" and putting in the x is one step, and the y after it is another: "xy" goes
    // back to "x", then to "abc", then to nothing.
    QTest::newRow("typing over a selection is one step")
        << QStringList{"abc", "<SelectAll>", "x", "y"} << QStringList{"x", "abc", ""};
}

void TestTextArea::typing_groups_into_undo_steps()
{
    QFETCH(QStringList, script);
    QFETCH(QStringList, after_each_undo);
    // An entry other than the four named keys is typed letter by letter as it stands.
    for (const QString &keys : script) {
        if (keys == u"<Return>")
            QTest::keyClick(area, Qt::Key_Return);
        else if (keys == u"<Left>")
            QTest::keyClick(area, Qt::Key_Left);
        else if (keys == u"<Backspace>")
            QTest::keyClick(area, Qt::Key_Backspace);
        else if (keys == u"<SelectAll>")
            QTest::keyClick(area, Qt::Key_A, Qt::ControlModifier);
        else
            QTest::keyClicks(area, keys);
    }
    for (const QString &expected : after_each_undo) {
        QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(TextAreaProbe::content(*area), expected);
    }
    // Nothing left: Ctrl+Z does nothing more.
    QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(TextAreaProbe::content(*area), after_each_undo.last());
}

void TestTextArea::redo_goes_away_after_a_new_change()
{
    QTest::keyClicks(area, QStringLiteral("ab"));
    QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(TextAreaProbe::content(*area), QString());
    QTest::keyClick(area, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(TextAreaProbe::content(*area), QStringLiteral("ab"));
    QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
    // A new change after an undo drops what could be redone, so the Ctrl+Y below has nothing to
    // bring back and "ab" does not return.
    QTest::keyClicks(area, QStringLiteral("c"));
    QTest::keyClick(area, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(TextAreaProbe::content(*area), QStringLiteral("c"));
}

void TestTextArea::paste_over_a_selection_is_one_step()
{
    area->insert(TextPos{1, 0}, QStringLiteral("abcd"));
    // The clipboard holds a carriage return and a line feed; the document must get one "\n" for
    // the pair.
    QGuiApplication::clipboard()->setText(QStringLiteral("X\r\nY"));
    // Bytes 1 to 3 are "bc", so the paste lands between a and d.
    select(*area, 1, 3);
    QTest::keyClick(area, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(TextAreaProbe::content(*area), QStringLiteral("aX\nYd"));
    // Removing the selection and putting in the new text must be recorded together: a single undo
    // has to restore "bc" as well as take out the paste.
    QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(TextAreaProbe::content(*area), QStringLiteral("abcd"));
}

void TestTextArea::copy_and_cut_give_the_real_characters()
{
    area->insert(TextPos{1, 0}, QStringLiteral("a\u00A0b\u2029c"));
    // Columns count the no-break space and U+2029 as one character each, so 0 to 5 is the whole
    // line. Neither may turn into a plain space or a line end on its way to the clipboard.
    area->select(TextPos{1, 0}, TextPos{1, 5});
    QTest::keyClick(area, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("a\u00A0b\u2029c"));
    area->select(TextPos{1, 1}, TextPos{1, 4});
    area->edit_cut();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("\u00A0b\u2029"));
    QCOMPARE(TextAreaProbe::content(*area), QStringLiteral("ac"));
    // The cut leaves the cursor between a and c, so pasting at once restores the original text.
    area->edit_paste();
    QCOMPARE(TextAreaProbe::content(*area), QStringLiteral("a\u00A0b\u2029c"));
}

void TestTextArea::typed_text_takes_the_tags_on_both_sides_data()
{
    // A byte offset, which equals the column here because the digits take one byte each.
    QTest::addColumn<qsizetype>("at");
    QTest::addColumn<bool>("bold");
    // "0123456" with bold over "234".
    QTest::newRow("inside") << qsizetype(3) << true;
    // Offset 2 has the plain 1 on its left and the bold 2 on its right; a tag on one side is not
    // enough.
    QTest::newRow("before the first bold character") << qsizetype(2) << false;
    // The mirror case: the bold 4 is on the left and the plain 5 on the right.
    QTest::newRow("right after the last bold character") << qsizetype(5) << false;
}

void TestTextArea::typed_text_takes_the_tags_on_both_sides()
{
    QFETCH(qsizetype, at);
    QFETCH(bool, bold);
    area->insert(TextPos{1, 0}, QStringLiteral("0123456"));
    // The end of a tagged range is left out: columns 2 to 5 cover the characters 2, 3 and 4.
    area->tag_add(QStringLiteral("bold"), TextPos{1, 2}, TextPos{1, 5});
    place_cursor(*area, at);
    QTest::keyClicks(area, QStringLiteral("xy"));
    // Both letters are looked at because the y has the newly typed x as its left neighbour; it is
    // bold only if the x already took the tag.
    QCOMPARE(area->tag_names(area->pos_of(at)).contains(QStringLiteral("bold")), bold);
    QCOMPARE(area->tag_names(area->pos_of(at + 1)).contains(QStringLiteral("bold")), bold);
}

void TestTextArea::undo_puts_text_back_without_its_old_tags()
{
    area->insert(TextPos{1, 0}, QStringLiteral("plain bold plain"));
    area->tag_add(QStringLiteral("bold"), TextPos{1, 6}, TextPos{1, 10});
    // Takes the bold word and the space on each side of it, so the whole bold range goes with the
    // text.
    area->remove(TextPos{1, 5}, TextPos{1, 11});
    QVERIFY(TextAreaProbe::tag_table(*area).ranges(QStringLiteral("bold")).empty());
    area->edit_undo();
    QCOMPARE(TextAreaProbe::content(*area), QStringLiteral("plain bold plain"));
    // Undo restores characters only. Whoever wants the formatting back has to add the tags again.
    QVERIFY(TextAreaProbe::tag_table(*area).ranges(QStringLiteral("bold")).empty());
}

void TestTextArea::tag_changes_are_not_edits()
{
    int notified = 0;
    area->bind(TextArea::Event::Modified, [&] { ++notified; });
    area->insert(TextPos{1, 0}, QStringLiteral("some text"));
    // The handler is called from the event loop, so the check has to wait for it rather than look
    // at once.
    QTRY_COMPARE(notified, 1);
    // Starts the tag changes from a clean flag; otherwise the insertion above would still have it
    // set at the end.
    area->set_modified_flag(false);
    const size_t depth = TextAreaProbe::history(*area).undo_depth();

    TagOptions options;
    options.foreground = QStringLiteral("#ff0000");
    area->tag_add(QStringLiteral("color"), TextPos{1, 0}, TextPos{1, 4});
    area->tag_configure(QStringLiteral("color"), options);
    area->tag_remove(QStringLiteral("color"), TextPos{1, 1}, TextPos{1, 2});
    // Gives a wrongly queued notification the chance to arrive; without this the count below would
    // be 1 in either case.
    QCoreApplication::processEvents();

    QCOMPARE(notified, 1);
    QVERIFY(!area->modified_flag());
    QCOMPARE(TextAreaProbe::history(*area).undo_depth(), depth);
    // Undo takes back the text, not the colour.
    area->edit_undo();
    QCOMPARE(TextAreaProbe::content(*area), QString());
    QCOMPARE(TextAreaProbe::tag_table(*area).options(QStringLiteral("color")).foreground, QStringLiteral("#ff0000"));
}

void TestTextArea::the_change_notification_is_queued_and_once()
{
    int notified = 0;
    // The handler clears the flag itself, so the typing and the undo further down each start from
    // an unmodified area and each bring one more call.
    area->bind(TextArea::Event::Modified, [&] {
        ++notified;
        area->set_modified_flag(false);
    });
    area->insert(TextPos{1, 0}, QStringLiteral("a"));
    area->insert(TextPos{1, 1}, QStringLiteral("b"));
    QVERIFY(area->modified_flag());
    // Two insertions have set the flag, but no handler runs inside insert; the event loop then
    // delivers a single call for both.
    QCOMPARE(notified, 0);
    QCoreApplication::processEvents();
    QCOMPARE(notified, 1);
    QTest::keyClicks(area, QStringLiteral("c"));
    QTRY_COMPARE(notified, 2);
    area->edit_undo();
    QTRY_COMPARE(notified, 3);
}

void TestTextArea::shift_enter_ends_a_line()
{
    QTest::keyClicks(area, QStringLiteral("ab"));
    QTest::keyClick(area, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(area, QStringLiteral("cd"));
    QCOMPARE(full(*area), QStringLiteral("ab\ncd\n"));
    QCOMPARE(area->insert_position(), (TextPos{2, 2}));
}

void TestTextArea::search_is_exact_and_bounded_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("pattern");
    // Start and stop are written "line.column"; for a text of one line, 2.0 is the very end, after
    // the closing line end.
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("stop");
    QTest::addColumn<QString>("found"); // empty: none
    // The "Le" at column 0 differs in case and the "lé" at column 3 in its accent, which leaves
    // the match at column 6.
    QTest::newRow("case counts") << "Le lé le"
                                 << "le"
                                 << "1.0"
                                 << "2.0"
                                 << "1.6";
    QTest::newRow("accents count") << "le"
                                   << "lé"
                                   << "1.0"
                                   << "2.0"
                                   << "";
    // The first a and b have a no-break space between them, so only the pair at column 4 matches.
    QTest::newRow("no-break space is not a space") << "a\u00A0b a b"
                                                   << "a b"
                                                   << "1.0"
                                                   << "2.0"
                                                   << "1.4";
    // A match may begin exactly at the start position.
    QTest::newRow("from the start position") << "aaaa"
                                             << "aa"
                                             << "1.2"
                                             << "2.0"
                                             << "1.2";
    // The first "abc" begins before column 1, and the second covers columns 3 to 6, one past the
    // stop at 5.
    QTest::newRow("match must end before stop") << "abcabc"
                                                << "abc"
                                                << "1.1"
                                                << "1.5"
                                                << "";
    // The only "xy" is at column 0, before the start, and the search does not go back for it.
    QTest::newRow("never wraps around") << "xy z"
                                        << "xy"
                                        << "1.1"
                                        << "2.0"
                                        << "";
    QTest::newRow("across a line end") << "ab\ncd"
                                       << "b\nc"
                                       << "1.0"
                                       << "3.0"
                                       << "1.1";
    // The pattern's line end is matched by the closing one, although that is not part of the
    // inserted content.
    QTest::newRow("into the closing line end") << "ab\ncd"
                                               << "d\n"
                                               << "1.0"
                                               << "3.0"
                                               << "2.1";
}

void TestTextArea::search_is_exact_and_bounded()
{
    QFETCH(QString, content);
    QFETCH(QString, pattern);
    QFETCH(QString, start);
    QFETCH(QString, stop);
    QFETCH(QString, found);
    area->insert(TextPos{1, 0}, content);
    const auto at = area->search(pattern, position(start), position(stop));
    // No match is an empty optional; it turns into an empty string here so that one column can
    // hold both outcomes.
    QCOMPARE(at ? at->to_string() : QString(), found);
}

void TestTextArea::selection_and_line_bounds()
{
    area->insert(TextPos{1, 0}, QStringLiteral("line one\nline two\nline three\nline four"));
    QVERIFY(!area->selection_range());
    select(*area, area->offset_of(TextPos{2, 5}), area->offset_of(TextPos{4, 0}));
    const auto selection = area->selection_range();
    QVERIFY(selection);
    QCOMPARE(selection->first.to_string(), QStringLiteral("2.5"));
    QCOMPARE(selection->second.to_string(), QStringLiteral("4.0"));

    place_cursor(*area, area->offset_of(TextPos{3, 4}));
    // The bounds leave the line end out: "line three" has 10 characters, so they run from column 0
    // to column 10.
    const auto [start, end] = area->insert_line_bounds();
    QCOMPARE(start, (TextPos{3, 0}));
    QCOMPARE(end, (TextPos{3, 10}));
}

void TestTextArea::handlers_replace_each_other()
{
    int first = 0;
    int second = 0;
    area->bind(TextArea::Event::KeyRelease, [&] { ++first; });
    area->bind(TextArea::Event::KeyRelease, [&] { ++second; });
    // keyClick sends a press and a release, so one click calls a release handler once.
    QTest::keyClick(area, Qt::Key_Right);
    QCOMPARE(first, 0);
    QCOMPARE(second, 1);
    area->unbind(TextArea::Event::KeyRelease);
    // Removing a handler that is no longer there must do no harm.
    area->unbind(TextArea::Event::KeyRelease);
    QTest::keyClick(area, Qt::Key_Right);
    QCOMPARE(second, 1);
    QVERIFY(!area->is_bound(TextArea::Event::KeyRelease));
}

void TestTextArea::the_word_count_always_equals_a_count_from_scratch()
{
    // A fixed seed gives the same run of edits each time, so a failure can be repeated.
    QRandomGenerator random(20261215);
    // Words, blanks of several kinds and mixed pieces, so that an insertion can join two words,
    // split one or leave the count as it was.
    const QString pieces[] = {QStringLiteral("mot"),    QStringLiteral(" "),     QStringLiteral("\n"),
                              QStringLiteral("\u00A0"), QStringLiteral("l'été"), QStringLiteral("\u200B"),
                              QStringLiteral("a b"),    QStringLiteral("\t-\t")};
    for (int i = 0; i < 2000; ++i) {
        const qsizetype length = TextAreaProbe::content(*area).size();
        // bounded leaves its argument out; the + 1 lets the place be the very end, and makes an
        // empty text give 0.
        const qsizetype at = static_cast<qsizetype>(random.bounded(static_cast<quint32>(length + 1)));
        // Two of the five cases insert, against one each for removing, undoing and redoing, which
        // keeps text coming in to work on.
        switch (random.bounded(5)) {
        case 0:
        case 1:
            area->insert(area->pos_of(at), pieces[random.bounded(8)]);
            break;
        case 2: {
            // Up to five more than the start, cut at the text's length. The range may be empty,
            // which has to leave the count alone.
            const qsizetype end = std::min(length, at + static_cast<qsizetype>(random.bounded(6)));
            area->remove(area->pos_of(at), area->pos_of(end));
            break;
        }
        case 3:
            area->edit_undo();
            break;
        default:
            area->edit_redo();
            break;
        }
        // Compared after each step, so a failure points at the edit that first let the running
        // count drift.
        QCOMPARE(area->word_count(), WordCount::count(TextAreaProbe::content(*area).toUtf8()));
    }
}

void TestTextArea::modifier_keys_do_not_split_typing()
{
    QTest::keyClicks(area, QStringLiteral("a"));
    // Shift is pressed as a key of its own and Ctrl goes down and up with nothing else; neither
    // may end the typing step the way a cursor key does.
    QTest::keyPress(area, Qt::Key_Shift);
    QTest::keyClick(area, 'B', Qt::ShiftModifier);
    QTest::keyRelease(area, Qt::Key_Shift);
    QTest::keyPress(area, Qt::Key_Control);
    QTest::keyRelease(area, Qt::Key_Control);
    QTest::keyClicks(area, QStringLiteral("c"));
    QCOMPARE(TextAreaProbe::content(*area), QStringLiteral("aBc"));
    // One undo empties the area, which proves that a, B and c were a single step.
    QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(TextAreaProbe::content(*area), QString());
}

void TestTextArea::typing_after_a_command_is_a_step_of_its_own()
{
    area->insert(TextPos{1, 0}, QStringLiteral("loaded text"));
    // Text put in by a call carries the cursor to its end, so the x typed next touches it directly
    // and could be mistaken for more of the same step.
    QCOMPARE(area->insert_position(), (TextPos{1, 11}));
    QTest::keyClicks(area, QStringLiteral("x"));
    QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(TextAreaProbe::content(*area), QStringLiteral("loaded text"));
}

void TestTextArea::typing_over_a_selection_takes_the_new_neighbours_tags()
{
    area->insert(TextPos{1, 0}, QStringLiteral("dit bonjour"));
    area->tag_add(QStringLiteral("bold"), TextPos{1, 4}, TextPos{1, 11});
    select(*area, 4, 11);
    // The b replaces the whole bold word. Its neighbours are then the plain space and the closing
    // line end, so neither it nor the letters after it become bold.
    QTest::keyClicks(area, QStringLiteral("bonsoir"));
    QCOMPARE(TextAreaProbe::content(*area), QStringLiteral("dit bonsoir"));
    QVERIFY(TextAreaProbe::tag_table(*area).ranges(QStringLiteral("bold")).empty());
    // The same letter over itself is still an edit.
    select(*area, 0, 1);
    // The content does not change, so an edit recognised by comparing texts would be missed; the
    // history has to grow by one all the same.
    const size_t depth = TextAreaProbe::history(*area).undo_depth();
    QTest::keyClicks(area, QStringLiteral("d"));
    QCOMPARE(TextAreaProbe::history(*area).undo_depth(), depth + 1);
}

void TestTextArea::lines_no_tag_aligns_show_flush_left()
{
    area->insert(TextPos{1, 0}, QStringLiteral("one\ntwo\nthree"));
    // The tag is put on before it has options. Configuring it afterwards must still reach the
    // lines that carry it.
    area->tag_add(QStringLiteral("align_center"), TextPos{3, 0}, TextPos{3, 5});
    TagOptions centred;
    centred.justify = Justify::Center;
    area->tag_configure(QStringLiteral("align_center"), centred);
    QCOMPARE(TextAreaProbe::line_alignment(*area, 3), Qt::AlignHCenter);

    // Everything rewritten, as Replace does: no line keeps the old alignment.
    const QString all = TextAreaProbe::content(*area);
    area->remove(TextPos{1, 0}, area->end_position());
    area->insert(TextPos{1, 0}, all);
    QVERIFY(TextAreaProbe::tag_table(*area).ranges(QStringLiteral("align_center")).empty());
    for (int line = 1; line < area->end_position().line; ++line)
        QCOMPARE(TextAreaProbe::line_alignment(*area, line), Qt::AlignLeft);

    // Typing over the whole text does the same.
    area->tag_add(QStringLiteral("align_center"), TextPos{2, 0}, TextPos{2, 3});
    QTest::keyClick(area, Qt::Key_A, Qt::ControlModifier);
    // The x replaces everything, centred line included, and the line that Enter then starts must
    // not inherit the old alignment either.
    QTest::keyClicks(area, QStringLiteral("x"));
    QTest::keyClick(area, Qt::Key_Return);
    QTest::keyClicks(area, QStringLiteral("y"));
    for (int line = 1; line < area->end_position().line; ++line)
        QCOMPARE(TextAreaProbe::line_alignment(*area, line), Qt::AlignLeft);
}

void TestTextArea::a_menu_opening_is_no_focus_loss()
{
    int lost = 0;
    area->bind(TextArea::Event::FocusOut, [&] { ++lost; });
    // The event is sent directly, so no real menu is needed. The popup reason is what Qt gives
    // when a menu takes the focus, and it must not count as leaving the area, whereas the Tab key
    // must.
    QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
    QCoreApplication::sendEvent(area, &popup);
    QCOMPARE(lost, 0);
    QFocusEvent tab(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(area, &tab);
    QCOMPARE(lost, 1);
}

void TestTextArea::a_click_in_the_padding_places_the_cursor()
{
    area->insert(TextPos{1, 0}, QStringLiteral("first line\nsecond line"));
    // The cursor starts on the other line, so the check below cannot pass without the click having
    // worked.
    area->set_insert(TextPos{2, 3});
    // 10 pixels from the left edge: inside the 20-pixel padding, level with line 1.
    const int y = area->viewport()->geometry().top() + area->character_rect(0).center().y();
    // The click goes to the area, not to its viewport, so the point is in the area's coordinates;
    // that is why y has the viewport's top added.
    QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(10, y));
    QCOMPARE(area->insert_position(), (TextPos{1, 0}));
}

void TestTextArea::a_letter_typed_beside_the_same_letter_lands_where_typed()
{
    area->insert(TextPos{1, 0}, QStringLiteral("aa"));
    area->tag_add(QStringLiteral("bold"), TextPos{1, 1}, TextPos{1, 2});
    // Drawn once, so the line has been laid out with its formats.
    area->viewport()->repaint();
    // Between the plain a and the bold one. The text "aaa" alone cannot tell which letter is new,
    // so the tag's range has to show it.
    place_cursor(*area, 1);
    QTest::keyClicks(area, QStringLiteral("a"));
    // The bold letter moved from 1 to 2 and the new one is plain. Had the letter been taken as
    // added at the end, bold would still be at 1.
    QCOMPARE(TextAreaProbe::tag_table(*area).ranges(QStringLiteral("bold")), (std::vector<TagTable::Range>{{2, 3}}));
    QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
    // Undo must take out the middle letter, which moves the bold range back to where it was.
    QCOMPARE(TextAreaProbe::tag_table(*area).ranges(QStringLiteral("bold")), (std::vector<TagTable::Range>{{1, 2}}));
}

namespace {

// Where the caret stands for `pos`, wherever the view is.
int caret_y(TextArea &area, TextPos pos)
{
    // The cursor really moves there and any selection is dropped, so a caller that needs either
    // must set it again afterwards.
    area.set_cursor(area.offset_of(pos), -1);
    const QRect caret = TextAreaProbe::cursor_rect(area);
    // The middle of the caret, so that a click at this height falls well inside the line and not
    // on its border.
    return caret.top() + caret.height() / 2;
}

} // namespace

// Lines that came in together, as a file's do, are seen and handled as lines.
void TestTextArea::lines_inserted_together_move_and_select_as_lines()
{
    area->insert(TextPos{1, 0}, numbered_lines(40));
    // The lines are numbered from 1 and this one has 18 characters, so its end is column 18.
    const int length = static_cast<int>(QStringLiteral("line 3 of the text").size());

    // A click past the end of a line lands at its end, not at the start of the next one.
    const int y = caret_y(*area, TextPos{3, 0});
    QTest::mouseClick(area->viewport(), Qt::LeftButton, {}, QPoint(area->viewport()->width() - 4, y));
    QCOMPARE(area->insert_position(), (TextPos{3, length}));

    area->set_insert(TextPos{3, 2});
    QTest::keyClick(area, Qt::Key_End);
    QCOMPARE(area->insert_position(), (TextPos{3, length}));
    // Only the line is compared, because the column after Down depends on where the cursor lands
    // in the next line.
    QTest::keyClick(area, Qt::Key_Down);
    QCOMPARE(area->insert_position().line, 4);
    QTest::keyClick(area, Qt::Key_Home);
    QCOMPARE(area->insert_position(), (TextPos{4, 0}));

    // A triple click takes one line and its line end.
    const QPoint on_line_3(8, caret_y(*area, TextPos{3, 0}));
    // A double click followed at once by another click in the same place counts as a triple click.
    QTest::mouseDClick(area->viewport(), Qt::LeftButton, {}, on_line_3);
    QTest::mouseClick(area->viewport(), Qt::LeftButton, {}, on_line_3);
    QCOMPARE(area->selection_range(), (TextArea::Selection{TextPos{3, 0}, TextPos{4, 0}}));
}

void TestTextArea::lines_inserted_together_are_spaced_like_typed_lines()
{
    area->insert(TextPos{1, 0}, numbered_lines(40));
    QTest::keyClick(area, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(area, Qt::Key_Return);
    QTest::keyClicks(area, QStringLiteral("typed"));
    QTest::keyClick(area, Qt::Key_Return);
    QTest::keyClicks(area, QStringLiteral("typed"));
    // Every step from one line to the next is the same, wherever the line ends came from.
    const int step = caret_y(*area, TextPos{2, 0}) - caret_y(*area, TextPos{1, 0});
    // The lines are further apart than the font's height, so equal steps cannot come from the
    // spacing being lost everywhere.
    QVERIFY(step > area->fontMetrics().height());
    for (int line = 2; line <= 41; ++line)
        QCOMPARE(caret_y(*area, TextPos{line + 1, 0}) - caret_y(*area, TextPos{line, 0}), step);
}

void TestTextArea::a_justified_line_among_lines_inserted_together()
{
    const QString text = numbered_lines(8);
    area->insert(TextPos{1, 0}, text);
    // Clears what the insertion set, so that the flag and the undo depth compared below show the
    // effect of the alignment alone.
    area->set_modified_flag(false);
    const size_t depth = TextAreaProbe::history(*area).undo_depth();
    // The caret waits at the end of the line above, right before the justified line.
    area->set_insert(TextPos{4, 18});
    TagOptions justified;
    justified.justify = Justify::Full;
    area->tag_configure(QStringLiteral("align_justify"), justified);
    // Four characters are tagged, yet the whole line is justified; its neighbours must keep their
    // own alignment.
    area->tag_add(QStringLiteral("align_justify"), TextPos{5, 0}, TextPos{5, 4});
    QCOMPARE(TextAreaProbe::line_alignment(*area, 5), Qt::AlignJustify);
    QCOMPARE(TextAreaProbe::line_alignment(*area, 4), Qt::AlignLeft);
    QCOMPARE(TextAreaProbe::line_alignment(*area, 6), Qt::AlignLeft);
    // Justifying one line out of many inserted together must leave no trace beyond its look: not
    // in the text, the cursor, the flag or the history.
    QCOMPARE(TextAreaProbe::content(*area), text);
    QCOMPARE(area->insert_position(), (TextPos{4, 18}));
    QVERIFY(!area->modified_flag());
    QCOMPARE(TextAreaProbe::history(*area).undo_depth(), depth);

    // Joining the next line onto it keeps the joined line justified and the rest as it was.
    area->set_insert(TextPos{5, 1 << 20});
    QTest::keyClick(area, Qt::Key_Delete);
    QCOMPARE(TextAreaProbe::line_alignment(*area, 5), Qt::AlignJustify);
    QCOMPARE(TextAreaProbe::line_alignment(*area, 6), Qt::AlignLeft);
    QCOMPARE(area->get(TextPos{5, 0}, TextPos{6, 0}), QStringLiteral("line 5 of the textline 6 of the text\n"));
}

void TestTextArea::word_and_line_keys_stop_at_line_ends_data()
{
    QTest::addColumn<int>("key"); // a QKeySequence::StandardKey
    QTest::addColumn<TextPos>("from");
    QTest::addColumn<TextPos>("to");
    // The text from the start up to 3.0. Where a deletion joins two lines, 3.0 is the end of the
    // document, so "last line" and the closing line end are part of it.
    QTest::addColumn<QString>("line_1_and_2");
    const QString untouched = QStringLiteral("one two\n  three four\n");
    // From inside "two" the key stops at column 7, the line's end, and does not run on to "three".
    QTest::newRow("next word, inside the last word")
        << int(QKeySequence::MoveToNextWord) << TextPos{1, 5} << TextPos{1, 7} << untouched;
    QTest::newRow("next word, at the line end")
        << int(QKeySequence::MoveToNextWord) << TextPos{1, 7} << TextPos{2, 0} << untouched;
    QTest::newRow("previous word, at the line start")
        << int(QKeySequence::MoveToPreviousWord) << TextPos{2, 0} << TextPos{1, 7} << untouched;
    QTest::newRow("previous word, in the indentation")
        << int(QKeySequence::MoveToPreviousWord) << TextPos{2, 1} << TextPos{2, 0} << untouched;
    // At a line's start the line end is all that goes; "two" stays, and so does the indentation of
    // the line that moves up.
    QTest::newRow("delete word back, at the line start")
        << int(QKeySequence::DeleteStartOfWord) << TextPos{2, 0} << TextPos{1, 7}
        << QStringLiteral("one two  three four\nlast line\n");
    QTest::newRow("delete word on, at the line end")
        << int(QKeySequence::DeleteEndOfWord) << TextPos{1, 7} << TextPos{1, 7}
        << QStringLiteral("one two  three four\nlast line\n");
    QTest::newRow("delete to line end") << int(QKeySequence::DeleteEndOfLine) << TextPos{1, 3} << TextPos{1, 3}
                                        << QStringLiteral("one\n  three four\n");
}

// Word keys stop at line ends, as if each line were a text of its own.
void TestTextArea::word_and_line_keys_stop_at_line_ends()
{
    QFETCH(int, key);
    QFETCH(TextPos, from);
    QFETCH(TextPos, to);
    QFETCH(QString, line_1_and_2);
    // The keys for an action differ between platforms, so Qt is asked for them; a platform that
    // has none skips the row and does not fail it.
    const QList<QKeySequence> bindings = QKeySequence::keyBindings(static_cast<QKeySequence::StandardKey>(key));
    if (bindings.isEmpty())
        QSKIP("no key for this action on this platform");
    area->insert(TextPos{1, 0}, QStringLiteral("one two\n  three four\nlast line"));
    area->set_insert(from);
    // The first key of the first shortcut is sent alone, so this works for actions whose shortcut
    // is a single combination.
    const QKeyCombination combination = bindings.first()[0];
    QTest::keyClick(area, combination.key(), combination.keyboardModifiers());
    QCOMPARE(area->insert_position(), to);
    QCOMPARE(area->get(TextPos{1, 0}, TextPos{3, 0}), line_1_and_2);
}

void TestTextArea::a_double_click_on_an_empty_line_takes_no_word()
{
    area->insert(TextPos{1, 0}, QStringLiteral("first words\n\nthird"));
    const QPoint on_line_2(30, caret_y(*area, TextPos{2, 0}));
    QTest::mouseDClick(area->viewport(), Qt::LeftButton, {}, on_line_2);
    // With no word on the line, the double click must not reach for "words" above or "third"
    // below; it only places the cursor.
    QCOMPARE(area->selection_range(), std::nullopt);
    QCOMPARE(area->insert_position(), (TextPos{2, 0}));
}

void TestTextArea::an_edit_leaves_the_screen_as_a_full_repaint_would_data()
{
    QTest::addColumn<TextPos>("at");
    QTest::addColumn<QString>("keys"); // "\b" is Backspace, "\n" is Enter
    QTest::newRow("a letter") << TextPos{3, 4} << QStringLiteral("W");
    // The longer line takes more rows, so the lines below it move down and have to be drawn again
    // as well.
    QTest::newRow("letters that wrap the line")
        << TextPos{3, 4} << QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
    QTest::newRow("joining two lines") << TextPos{4, 0} << QStringLiteral("\b");
    QTest::newRow("splitting a line") << TextPos{3, 4} << QStringLiteral("\n");
}

// Edits repaint only what they change; what is on screen afterwards must be exactly what a
// full repaint draws.
void TestTextArea::an_edit_leaves_the_screen_as_a_full_repaint_would()
{
    QFETCH(TextPos, at);
    QFETCH(QString, keys);
    area->insert(TextPos{1, 0}, numbered_lines(12));
    area->set_insert(at);
    // The picture has to be complete before the first edit; otherwise a later full paint could
    // hide an area the edit forgot.
    area->viewport()->repaint();
    QCoreApplication::processEvents();
    for (const QChar key : keys) {
        if (key == u'\b')
            QTest::keyClick(area, Qt::Key_Backspace);
        else if (key == u'\n')
            QTest::keyClick(area, Qt::Key_Return);
        else
            QTest::keyClick(area, key.toLatin1());
        QCoreApplication::processEvents();
        // The second round picks up work that was queued while the first one ran.
        QCoreApplication::processEvents();
    }
    QScreen *screen = area->screen();
    // Must be taken before the repaint below, which replaces whatever the edits left on screen.
    const QImage shown = screen->grabWindow(area->window()->winId()).toImage();
    area->viewport()->repaint();
    const QImage redrawn = screen->grabWindow(area->window()->winId()).toImage();
    // Two empty images compare equal, so a failed grab would otherwise pass as a match.
    QVERIFY(!shown.isNull());
    QVERIFY(shown == redrawn);
}

// Lines laid out for the first time as they scroll into view may not be as tall as guessed;
// what is on screen after each step must still be what a full repaint draws.
void TestTextArea::scrolling_leaves_the_screen_as_a_full_repaint_would()
{
    // From 0 to 36 repeated words per line, so the lines wrap into different numbers of rows and a
    // single guessed height cannot fit them all.
    QString lines;
    for (int i = 0; i < 400; ++i)
        lines += QStringLiteral("line %1 ").arg(i) + QStringLiteral("word ").repeated(i % 37) + u'\n';
    area->insert(TextPos{1, 0}, lines);
    // Starting at the bottom makes the steps go upwards, where a line that turns out taller or
    // shorter than guessed shifts what is already in view.
    QTest::keyClick(area, Qt::Key_End, Qt::ControlModifier);
    // A new width sends every line back to its guessed height.
    area->resize(360, 300);
    QCoreApplication::processEvents();
    QScrollBar *bar = area->verticalScrollBar();
    QScreen *screen = area->screen();
    for (int step = 0; step < 12; ++step) {
        // A third of a page at a time: most of the view stays and is moved while a strip comes in
        // new, and twelve steps cover about four pages.
        bar->setValue(bar->value() - bar->pageStep() / 3);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        const QImage shown = screen->grabWindow(area->window()->winId()).toImage();
        area->viewport()->repaint();
        const QImage redrawn = screen->grabWindow(area->window()->winId()).toImage();
        QVERIFY(!shown.isNull());
        QVERIFY2(shown == redrawn, qPrintable(QStringLiteral("after step %1").arg(step)));
    }
}

void TestTextArea::a_big_text_goes_in_comes_out_and_back_exactly_data()
{
    QTest::addColumn<QString>("chars");
    // One line is 20 UTF-16 units, the face taking two of them, so 60000 repeats make 1.2 million
    // units with 60000 line ends.
    const QString line = QStringLiteral("a\u00A0b\u2028c\u2029d e\uFDD0\uFFFC\uFEFF f\tg \U0001F600\n");
    // Long enough for the counts on other threads.
    QTest::newRow("lines") << line.repeated(60000);
    // Half of a surrogate pair with no partner is not a valid character, yet it too is expected
    // back unchanged.
    QTest::newRow("with a lone surrogate") << line.repeated(60000) + QChar(0xDC00);
}

// Big insertions and removals take their own fast paths; what goes in must come back out,
// through undo and redo too.
void TestTextArea::a_big_text_goes_in_comes_out_and_back_exactly()
{
    QFETCH(QString, chars);
    area->insert(TextPos{1, 0}, QStringLiteral("before"));
    // Goes in after "bef", so the big text has old text on both sides and "ore" ends up on its
    // last line.
    area->insert(TextPos{1, 3}, chars);
    const QString whole = QString(QStringLiteral("before")).insert(3, chars);
    QCOMPARE(TextAreaProbe::content(*area), whole);
    // The 60000 line ends make 60001 lines, and the end position is on the line after them, 60002:
    // the count plus 2.
    QCOMPARE(area->end_position().line, static_cast<int>(whole.count(u'\n')) + 2);
    QCOMPARE(area->word_count(), WordCount::count(whole.toUtf8()));

    area->remove(TextPos{1, 0}, area->end_position());
    QCOMPARE(TextAreaProbe::content(*area), QString());
    QCOMPARE(area->word_count(), qsizetype(0));
    area->edit_undo();
    QCOMPARE(TextAreaProbe::content(*area), whole);
    QCOMPARE(area->word_count(), WordCount::count(whole.toUtf8()));
    // The first undo took back the removal and this one takes back the big insertion, leaving the
    // small text that was put in before it.
    area->edit_undo();
    QCOMPARE(TextAreaProbe::content(*area), QStringLiteral("before"));
    // The two redos replay the insertion and then the removal, so the area is empty again before
    // the last undo.
    area->edit_redo();
    area->edit_redo();
    QCOMPARE(TextAreaProbe::content(*area), QString());
    area->edit_undo();
    QCOMPARE(TextAreaProbe::content(*area), whole);

    // The lines are all there to type on.
    area->set_insert(TextPos{2, 0});
    QTest::keyClicks(area, QStringLiteral("Z"));
    QCOMPARE(area->get(TextPos{2, 0}, TextPos{2, 2}), QStringLiteral("Za"));
}

// Supplies a main that creates the QApplication and runs the slots. The moc file is included below
// because a Q_OBJECT class defined in a .cpp file needs its generated code compiled along with it.
QTEST_MAIN(TestTextArea)
#include "test_text_area.moc"
