/*
 * Checks cursor moves, selection, typing, erasing, undo, input method edits, drops and refusals by
 * calling an EditController directly and comparing the document's text and cursor afterwards.
 * Editing builds the three parts together: a TextDocument with its starting text, a row model over
 * it, and the controller over both. The controller's offsets count UTF-8 bytes while the tables
 * count characters or UTF-16 units, so put() and column() convert on the way in and out. Plain
 * numbers are passed as offsets only at 0 or in ASCII text, where the counts agree.
 */
#include "document/view/edit_controller.h"
#include "document/view/row_map.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Display rows as a plain model: every line cut into rows of `width` bytes, each byte ten
// pixels wide. The controller asks no more of a real layout.
class PlainRows : public RowMap {
public:
    // Only a reference to the text is kept, so the document must outlive the rows, and each call
    // reads its lines as they are at that moment. The width must be above zero, since row_of()
    // divides by it.
    PlainRows(const TextDocument &text, qsizetype row_width) : document(text), width(row_width) {}

    qsizetype row_home(qsizetype offset) override { return row_of(offset).first; }
    // The place where a wrapped row is cut belongs to the next row, so the row's own end is one
    // byte earlier. With 20 letters in rows of 10, row_end(3) is 9, while row_end(13) is 20, the
    // line's end.
    qsizetype row_end(qsizetype offset) override
    {
        const auto [start, end] = row_of(offset);
        return end == document.line_end(document.line_of(offset)) ? end : end - 1;
    }
    qreal x_of(qsizetype offset) override { return 10.0 * static_cast<qreal>(offset - row_of(offset).first); }
    // Rows are ten pixels high: dy gives the number of rows to go, one at the least, and its sign
    // the direction. x is then rounded to the nearest place in the row reached.
    qsizetype beside(qsizetype offset, qreal dy, qreal x) override
    {
        std::pair<qsizetype, qsizetype> row = row_of(offset);
        for (int rows = std::max(1, static_cast<int>(std::abs(dy) / 10)); rows > 0; --rows) {
            if (dy > 0) {
                if (row.second >= document.size())
                    return document.size();
                // A row that ends its line is followed by the line end, one byte to step over; a
                // wrapped row ends right where the next one starts.
                row =
                    row_of(row.second == document.line_end(document.line_of(row.first)) ? row.second + 1 : row.second);
            } else {
                if (row.first == 0)
                    return 0;
                // The byte before a row is either the last letter of the row above in the same
                // line or the line end of the line before, and row_of() puts both in the row
                // wanted.
                row = row_of(row.first - 1);
            }
        }
        // A wrapped row's last place is before its last letter, as on screen.
        const qsizetype last =
            row.second == document.line_end(document.line_of(row.first)) ? row.second : row.second - 1;
        // A row shorter than x gives its last place: x = 70 in "xy" asks for the seventh place and
        // gets the second, after the y.
        return std::min(last, row.first + static_cast<qsizetype>(x / 10 + 0.5));
    }

private:
    // Gives the start and end of the row holding the offset. A line's end counts with its last
    // letter: in a line of 20 bytes cut at 10, offset 20 is taken as 19 and gives {10, 20}, not an
    // empty third row. In an empty line both ends are the line's start.
    std::pair<qsizetype, qsizetype> row_of(qsizetype offset) const
    {
        const int line = document.line_of(offset);
        const qsizetype line_start = document.line_start(line);
        const qsizetype line_end = document.line_end(line);
        const qsizetype start = line_start
            + std::min(offset - line_start, std::max<qsizetype>(line_end - line_start - 1, 0)) / width * width;
        return {start, std::min(start + width, line_end)};
    }

    const TextDocument &document;
    qsizetype width;
};

// A document, a plain row model and the controller over both.
struct Editing {
    explicit Editing(const QString &text, qsizetype width = 1000) : rows(document, width), edits(document, rows)
    {
        // The starting text goes in through the document, and its undo step is closed so that what
        // a test types next cannot join it.
        document.replace(0, 0, text.toUtf8(), EditHistory::Grouping::NewStep);
        document.history().close_step();
    }
    QString text() const { return document.chars(0, document.size()); }
    // The cursor as a count of characters.
    qsizetype column() const { return document.char_index(edits.cursor()); }
    // Places the cursor by characters. Without an anchor, -1 is passed on as it is and nothing is
    // selected; it must not go through offset_of_char().
    void put(qsizetype characters, qsizetype anchor_characters = -1)
    {
        edits.set_cursor(document.offset_of_char(characters),
                         anchor_characters < 0 ? -1 : document.offset_of_char(anchor_characters));
    }

    // The order of these members matters: they are built from top to bottom, the rows from the
    // document and the controller from both.
    TextDocument document;
    PlainRows rows;
    EditController edits;
};

using Move = EditController::Move;
using Erase = EditController::Erase;

} // namespace

// Lets a Move be stored in a test table and fetched from it. It has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(EditController::Move)

// The edit controller, with no window: the cursor, the selection, moves and edits, over a
// document and a plain model of display rows.
class TestEditController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void moves_go_from_cluster_to_cluster_data();
    void moves_go_from_cluster_to_cluster();
    void word_moves_data();
    void word_moves();
    void rows_are_asked_of_the_layout();
    void a_double_click_word_is_read_around_the_place_data();
    void a_double_click_word_is_read_around_the_place();
    void dragging_selects_whole_words_and_lines();
    void typing_groups_into_undo_steps();
    void erasing_data();
    void erasing();
    void undo_and_redo_say_where_the_cursor_went();
    void inserted_text_takes_the_documents_line_ends_data();
    void inserted_text_takes_the_documents_line_ends();
    void input_methods_replace_by_utf16_units_data();
    void input_methods_replace_by_utf16_units();
    void the_surrounding_text_counts_utf16_units();
    void moving_dropped_text_is_one_step();
    void the_cursor_follows_edits_made_by_commands();
    void a_refused_edit_changes_nothing_data();
    void a_refused_edit_changes_nothing();
};

void TestEditController::moves_go_from_cluster_to_cluster_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("stops"); // in UTF-16 units, going right from the start
    QTest::newRow("letters and a line end") << QStringLiteral("ab\ncd") << QList<int>{0, 1, 2, 3, 4, 5};
    QTest::newRow("combining marks") << QStringLiteral("e\u0301a\u0300\u0323") << QList<int>{0, 2, 5};
    // The woman takes two units, the joiner one and the girl two, so a single move goes from 1 to
    // 6.
    QTest::newRow("an emoji family") << QStringLiteral("a\U0001F469\u200D\U0001F467b") << QList<int>{0, 1, 6, 7};
    // Four regional indicators of two units each make two flags, not one run: the stops are four
    // units apart.
    QTest::newRow("a flag") << QStringLiteral("\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA") << QList<int>{0, 4, 8};
}

void TestEditController::moves_go_from_cluster_to_cluster()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, stops);
    Editing editing(text);
    editing.edits.set_cursor(0);
    // The cursor is a byte offset, so the text before it is read as a QString, whose size is the
    // count of UTF-16 units.
    const auto units = [&] { return editing.document.chars(0, editing.edits.cursor()).size(); };
    for (qsizetype k = 1; k < stops.size(); ++k) {
        editing.edits.move(Move::NextCluster, false);
        QCOMPARE(units(), stops[k]);
    }
    // The cursor already stands at the last stop, so the way back starts from the one before it.
    for (qsizetype k = stops.size() - 2; k >= 0; --k) {
        editing.edits.move(Move::PreviousCluster, false);
        QCOMPARE(units(), stops[k]);
    }
}

void TestEditController::word_moves_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("from"); // characters
    QTest::addColumn<EditController::Move>("move");
    QTest::addColumn<int>("to");
    // The first line end is at 7, the indentation at 8 and 9, and "three" starts at 10. A line end
    // is a stop on both sides: word moves halt before it and cross it alone.
    const QString lines = QStringLiteral("one two\n  three four\nlast");
    QTest::newRow("next, inside a word") << lines << 5 << Move::NextWord << 7;
    QTest::newRow("next, at a line end") << lines << 7 << Move::NextWord << 8;
    QTest::newRow("next, over the spaces after a word") << lines << 0 << Move::NextWord << 4;
    QTest::newRow("previous, at a line start") << lines << 8 << Move::PreviousWord << 7;
    QTest::newRow("previous, in the indentation") << lines << 9 << Move::PreviousWord << 8;
    QTest::newRow("previous, from inside a word") << lines << 13 << Move::PreviousWord << 10;
    QTest::newRow("punctuation is a run of its own") << QStringLiteral("mot, suite") << 0 << Move::NextWord << 3;
    // The word fills 0 to 20001 and the space after it is one more character, so the move must
    // read on through the whole word to reach 20002.
    QTest::newRow("a word longer than any piece")
        << QStringLiteral("a") + QStringLiteral("b").repeated(20000) + QStringLiteral(" c") << 5 << Move::NextWord
        << 20002;
    QTest::newRow("back over a long word")
        << QStringLiteral("a ") + QStringLiteral("b").repeated(20000) << 20002 << Move::PreviousWord << 2;
    // Counted in characters; in bytes, where each é takes two, the same move goes from 2 to 8.
    QTest::newRow("accented words") << QStringLiteral("l'été dernier") << 2 << Move::NextWord << 6;
}

void TestEditController::word_moves()
{
    QFETCH(QString, text);
    QFETCH(int, from);
    QFETCH(EditController::Move, move);
    QFETCH(int, to);
    Editing editing(text);
    editing.put(from);
    editing.edits.move(move, false);
    QCOMPARE(editing.column(), qsizetype(to));
}

// Up and Down go to the row above or below, aiming where the first of a run of them started;
// Home and End go to the row's ends.
void TestEditController::rows_are_asked_of_the_layout()
{
    // Cut at 10, this makes four rows, starting at 0, 10, 21 and 24. The cursor at 7 aims at x =
    // 70 in each row below.
    Editing editing(QStringLiteral("0123456789abcdefghij\nxy\n0123456789"), 10);
    editing.put(7);
    editing.edits.move(Move::RowBelow, false);
    QCOMPARE(editing.column(), qsizetype(17));
    editing.edits.move(Move::RowBelow, false);
    QCOMPARE(editing.column(), qsizetype(23)); // "xy" is shorter: its end
    editing.edits.move(Move::RowBelow, false);
    QCOMPARE(editing.column(), qsizetype(31)); // back to the column aimed at
    editing.edits.move(Move::RowAbove, true);
    // Extending the selection is still part of the same run of row moves and keeps its aim.
    QCOMPARE(editing.column(), qsizetype(23));
    QVERIFY(editing.edits.has_selection());
    editing.put(13);
    editing.edits.move(Move::RowHome, false);
    QCOMPARE(editing.column(), qsizetype(10));
    editing.edits.move(Move::RowEnd, false);
    QCOMPARE(editing.column(), qsizetype(20));
    // Ten pixels up is one row. The cursor at 20 has x = 100, past the row above, whose last place
    // is 9 because it wraps.
    editing.edits.move_by(-10, false);
    QCOMPARE(editing.column(), qsizetype(9));
    editing.edits.move(Move::DocumentEnd, false);
    QCOMPARE(editing.edits.cursor(), editing.document.size());
}

void TestEditController::a_double_click_word_is_read_around_the_place_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::newRow("a word") << QStringLiteral("un mot ici") << 4 << 3 << 6;
    // The word starts 19'994 characters before the place asked about and ends 10'006 after it, so
    // the reading has to go on in both directions.
    QTest::newRow("a word longer than what is read at once")
        << QStringLiteral("avant ") + QStringLiteral("abcdefghij").repeated(3000) + QStringLiteral(" après") << 20000
        << 6 << 30006;
    QTest::newRow("at a line end, the last word") << QStringLiteral("un mot\nici") << 6 << 3 << 6;
    // Place 3 is the empty second line: the span is empty too and takes in neither line end beside
    // it.
    QTest::newRow("an empty line") << QStringLiteral("un\n\nmot") << 3 << 3 << 3;
}

void TestEditController::a_double_click_word_is_read_around_the_place()
{
    QFETCH(QString, text);
    QFETCH(int, at);
    QFETCH(int, start);
    QFETCH(int, end);
    Editing editing(text);
    const auto [from, to] = editing.edits.word_at(editing.document.offset_of_char(at));
    QCOMPARE(editing.document.char_index(from), qsizetype(start));
    QCOMPARE(editing.document.char_index(to), qsizetype(end));
}

void TestEditController::dragging_selects_whole_words_and_lines()
{
    Editing editing(QStringLiteral("un deux trois\nquatre"));
    const auto word = editing.edits.word_at(4);
    // The word pressed on is 3 to 7 and the one dragged to is 8 to 13; the selection covers both
    // and the space between.
    editing.edits.select_span(word, editing.edits.word_at(10));
    QCOMPARE(editing.edits.selected_text(), QStringLiteral("deux trois"));
    editing.edits.select_span(word, editing.edits.word_at(0));
    QCOMPARE(editing.edits.selected_text(), QStringLiteral("un deux"));
    // Dragged backwards, the cursor goes to the start of the selection while the word first
    // pressed on stays selected whole.
    QCOMPARE(editing.edits.cursor(), qsizetype(0));
    editing.edits.select_span(editing.edits.line_at(2), editing.edits.line_at(16));
    QCOMPARE(editing.edits.selected_text(), QStringLiteral("un deux trois\nquatre"));
}

void TestEditController::typing_groups_into_undo_steps()
{
    // Braces, because with parentheses this line would declare a function instead of an object.
    Editing editing{QString()};
    editing.edits.type(QStringLiteral("ab"));
    editing.edits.type(QStringLiteral("c"));
    // Moving the cursor ends the typing step: "ab" and "c" are taken back together, but "x" apart
    // from them.
    editing.edits.move(Move::PreviousCluster, false);
    editing.edits.type(QStringLiteral("x"));
    editing.edits.new_line();
    editing.edits.type(QStringLiteral("y"));
    editing.edits.select_all();
    // Typing over a selection removes it and puts in the letter as one step, so the first undo
    // brings back all of "abx\nyc".
    editing.edits.type(QStringLiteral("z"));
    QCOMPARE(editing.text(), QStringLiteral("z"));
    for (const QString &expected : {QStringLiteral("abx\nyc"), QStringLiteral("abx\nc"), QStringLiteral("abxc"),
                                    QStringLiteral("abc"), QString()}) {
        editing.edits.undo();
        QCOMPARE(editing.text(), expected);
    }
}

void TestEditController::erasing_data()
{
    // Erase is not declared as a metatype, so the table carries it as an int and the test casts it
    // back.
    QTest::addColumn<int>("erase");
    QTest::addColumn<int>("at");
    QTest::addColumn<QString>("result");
    // "un e\u0301te\u0301 chaud\nfin"
    QTest::newRow("backspace takes one character back") << int(Erase::PreviousChar) << 5 << "un ete\u0301 chaud\nfin";
    // Places count characters, each mark being one of its own: the first e is at 3, its mark at 4
    // and the t at 5. Backspace from 5 takes only the mark, Delete from 3 the letter and the mark.
    QTest::newRow("delete takes a letter with its mark") << int(Erase::NextCluster) << 3 << "un te\u0301 chaud\nfin";
    QTest::newRow("a word back") << int(Erase::WordBefore) << 8 << "un  chaud\nfin";
    QTest::newRow("a word on") << int(Erase::WordAfter) << 0 << "e\u0301te\u0301 chaud\nfin";
    QTest::newRow("to the line end, not its line end") << int(Erase::LineEnd) << 3 << "un \nfin";
    QTest::newRow("the line end at a line end") << int(Erase::NextCluster) << 14 << "un e\u0301te\u0301 chaudfin";
}

void TestEditController::erasing()
{
    QFETCH(int, erase);
    QFETCH(int, at);
    QFETCH(QString, result);
    Editing editing(QStringLiteral("un e\u0301te\u0301 chaud\nfin"));
    editing.put(at);
    editing.edits.erase(static_cast<Erase>(erase));
    QCOMPARE(editing.text(), result);
    // A single undo must bring everything back, however many characters the erase took.
    editing.edits.undo();
    QCOMPARE(editing.text(), QStringLiteral("un e\u0301te\u0301 chaud\nfin"));
}

// The text carries the cursor along as it is taken back, and the controller still says where
// the cursor went: screen readers hear the caret move after Undo and Redo as after typing.
void TestEditController::undo_and_redo_say_where_the_cursor_went()
{
    Editing editing{QString()};
    editing.edits.type(QStringLiteral("abc"));
    QSignalSpy moved(&editing.edits, &EditController::cursor_moved);
    QSignalSpy shown(&editing.edits, &EditController::cursor_shown);
    editing.edits.undo();
    QCOMPARE(editing.text(), QString());
    QCOMPARE(moved.count(), 1);
    // The signal carries the place the cursor left, not the one it reached: 3 here, with the
    // cursor now at 0. Taking the entry out lets the count after the redo start again from
    // nothing.
    QCOMPARE(moved.takeFirst().at(0).value<qsizetype>(), qsizetype(3));
    QCOMPARE(editing.edits.cursor(), qsizetype(0));
    editing.edits.redo();
    QCOMPARE(moved.count(), 1);
    QCOMPARE(editing.edits.cursor(), qsizetype(3));
    // This spy is not emptied in between, so it holds one signal for the undo and one for the
    // redo.
    QCOMPARE(shown.count(), 2);
    // Nothing to take back: nothing moves, nothing is said.
    moved.clear();
    editing.edits.redo();
    QCOMPARE(moved.count(), 0);
}

void TestEditController::inserted_text_takes_the_documents_line_ends_data()
{
    QTest::addColumn<QString>("chars");
    QTest::newRow("carriage return") << QStringLiteral("a\rb\rc");
    QTest::newRow("carriage return and line feed") << QStringLiteral("a\r\nb\r\nc");
    // A carriage return with its line feed is one line end, not two, even beside a lone carriage
    // return.
    QTest::newRow("mixed") << QStringLiteral("a\r\nb\rc");
}

void TestEditController::inserted_text_takes_the_documents_line_ends()
{
    QFETCH(QString, chars);
    Editing editing(QStringLiteral("<>"));
    editing.put(1);
    editing.edits.insert_text(chars);
    QCOMPARE(editing.text(), QStringLiteral("<a\nb\nc>"));
    editing.edits.replace(0, 1, chars);
    QCOMPARE(editing.text(), QStringLiteral("a\nb\nca\nb\nc>"));
    // The cursor stands right after the five characters that replaced "<", not after the text
    // inserted earlier.
    QCOMPARE(editing.column(), qsizetype(5));
}

void TestEditController::input_methods_replace_by_utf16_units_data()
{
    // The start is relative to the cursor, negative for text before it, and a face counts for two
    // units. From -3, three units are the face and b; from 1, two units are the last face, with c
    // left alone.
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("result");
    // "a😀b|c😀": the cursor after b.
    QTest::newRow("the letter and the face before") << -3 << 3 << QStringLiteral("aXc\U0001F600");
    QTest::newRow("the letter before") << -1 << 1 << QStringLiteral("a\U0001F600Xc\U0001F600");
    QTest::newRow("everything after") << 0 << 3 << QStringLiteral("a\U0001F600bX");
    QTest::newRow("the face after the letter after") << 1 << 2 << QStringLiteral("a\U0001F600bcX");
}

void TestEditController::input_methods_replace_by_utf16_units()
{
    QFETCH(int, from);
    QFETCH(int, length);
    QFETCH(QString, result);
    Editing editing(QStringLiteral("a\U0001F600bc\U0001F600"));
    // In characters, the face counting for one: after a, the face and b.
    editing.put(3);
    editing.edits.replace_around_cursor(from, length, QStringLiteral("X"));
    QCOMPARE(editing.text(), result);
}

void TestEditController::the_surrounding_text_counts_utf16_units()
{
    Editing editing(QStringLiteral("avant\n\U0001F600a\U0001F600b\nfin"));
    // The cursor is before b and the anchor before a. Only the cursor's line is given, and both
    // places count from its start: two units for the first face make the anchor 2, then a and the
    // second face make the cursor 5.
    editing.put(9, 7);
    const EditController::Surrounding around = editing.edits.surrounding();
    QCOMPARE(around.text, QStringLiteral("\U0001F600a\U0001F600b"));
    QCOMPARE(around.cursor, 5);
    QCOMPARE(around.anchor, 2);
}

void TestEditController::moving_dropped_text_is_one_step()
{
    Editing editing(QStringLiteral("un deux trois"));
    editing.put(7, 3);
    // The drop place is an offset in the text as it is before the move, 13 here. Once "deux" is
    // taken out, the text is only 9 long, so the place has to shift with it.
    editing.edits.drop(editing.document.size(), QStringLiteral("deux"), true);
    QCOMPARE(editing.text(), QStringLiteral("un  troisdeux"));
    QCOMPARE(editing.edits.selected_text(), QStringLiteral("deux"));
    editing.edits.undo();
    QCOMPARE(editing.text(), QStringLiteral("un deux trois"));
    // Dropped inside itself, it stays where it is.
    editing.put(7, 3);
    editing.edits.drop(5, QStringLiteral("deux"), true);
    QCOMPARE(editing.text(), QStringLiteral("un deux trois"));
}

void TestEditController::the_cursor_follows_edits_made_by_commands()
{
    Editing editing(QStringLiteral("abcdef"));
    editing.put(4, 2);
    // Two bytes put in before the selection push both its ends along, the anchor from 2 to 4 and
    // the cursor from 4 to 6, so it still covers "cd".
    editing.edits.command_insert(0, "XY");
    QCOMPARE(editing.edits.selected_text(), QStringLiteral("cd"));
    // Text put in right at the cursor ends before it.
    editing.edits.command_insert(editing.edits.cursor(), "Z");
    QCOMPARE(editing.column(), qsizetype(7));
    // With all the text gone, both ends of the selection fall back to the only place left.
    editing.edits.command_remove(0, editing.document.size());
    QCOMPARE(editing.edits.cursor(), qsizetype(0));
    QCOMPARE(editing.edits.anchor(), qsizetype(0));
}

void TestEditController::a_refused_edit_changes_nothing_data()
{
    QTest::addColumn<QString>("action");
    for (const char *action : {"paste", "drop", "move by dropping", "copy", "cut"})
        QTest::newRow(action) << QString::fromLatin1(action);
}

// With no memory to spare, what needs much of it is refused and the document, the cursor, the
// selection and the clipboard's text stay as they were; the document says why, once.
void TestEditController::a_refused_edit_changes_nothing()
{
    QFETCH(QString, action);
    // About two million characters, so that each action has much to copy; the selection leaves out
    // only ten at either end.
    const QString big = QStringLiteral("mot ").repeated(1 << 19);
    Editing editing(big);
    editing.put(10, big.size() - 10);
    // Set once the text is in and the selection made, or the document could not be filled. The
    // spies come after too, so that they hear only the action tested.
    editing.document.set_available_memory([] { return qint64(0); });
    QSignalSpy refused(&editing.document, &TextDocument::refused);
    QSignalSpy moved(&editing.edits, &EditController::cursor_moved);
    const qsizetype cursor = editing.edits.cursor();
    const qsizetype anchor = editing.edits.anchor();
    const size_t steps = editing.document.history().undo_depth();

    if (action == u"paste") {
        editing.edits.insert_text(big);
    } else if (action == u"drop") {
        QVERIFY(!editing.edits.drop(0, big, false));
    } else if (action == u"move by dropping") {
        QVERIFY(!editing.edits.drop(editing.document.size(), editing.edits.selected_text(), true));
    } else if (action == u"copy") {
        QVERIFY(!editing.edits.copy());
    } else {
        QVERIFY(!editing.edits.cut());
    }
    QCOMPARE(refused.size(), 1);
    QVERIFY(refused.first().first().toString().contains(u"mémoire"));
    QCOMPARE(editing.text(), big);
    QCOMPARE(editing.edits.cursor(), cursor);
    QCOMPARE(editing.edits.anchor(), anchor);
    QCOMPARE(moved.size(), 0);
    // A refusal must not leave an empty step behind, which an undo would then spend without any
    // effect.
    QCOMPARE(editing.document.history().undo_depth(), steps);
}

// Only a QCoreApplication is made, so tests here can run without a display but cannot use widgets,
// fonts or the clipboard.
QTEST_GUILESS_MAIN(TestEditController)
#include "test_edit_controller.moc"
