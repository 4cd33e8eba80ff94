/*
 * Checks how a shown text area turns input into edits and selections. Input reaches the widget the
 * way Qt delivers it, as key clicks, mouse events and input method events, and the results are
 * read back through the area and TextAreaProbe. Each test starts by putting its own text into an
 * area opened just before it runs. Clipboard tests first swap in a recording clipboard, so that
 * what the area writes can be compared and what it reads can be set by hand.
 */
#include "document/view/text_area.h"
#include "support/shown_text_area.h"
#include "support/text_area_probe.h"

#include <QInputMethodEvent>
#include <QTest>
#include <QTextCharFormat>

namespace {

// The clipboards of a desktop with an X selection, kept here.
class RecordingClipboard : public TextClipboard {
public:
    // Two separate strings, so that a test can tell which of the two was written and that the
    // other stayed empty.
    QString clipboard;
    QString selection;

    QString text(QClipboard::Mode mode) const override { return mode == QClipboard::Selection ? selection : clipboard; }
    void set_text(const QString &chars, QClipboard::Mode mode) override
    {
        (mode == QClipboard::Selection ? selection : clipboard) = chars;
    }
    bool supports_selection() const override { return true; }
};

// Starts or updates a composition. The event carries preedit text but no commit string, so it asks
// for no change to the document itself.
void compose(TextArea &area, const QString &preedit)
{
    QTextCharFormat underlined;
    underlined.setFontUnderline(true);
    // Positions here count inside the preedit. For "ka" the cursor sits at 2, after both letters,
    // its length 1 keeps it visible, and the underline covers units 0 to 2.
    const QList<QInputMethodEvent::Attribute> attributes{
        {QInputMethodEvent::Cursor, static_cast<int>(preedit.size()), 1, QVariant()},
        {QInputMethodEvent::TextFormat, 0, static_cast<int>(preedit.size()), underlined}};
    QInputMethodEvent event(preedit, attributes);
    QCoreApplication::sendEvent(&area, &event);
}

// Ends a composition with `chars`. `replace_from` counts from the cursor, negative meaning before
// it, and `replace_length` units from there are replaced; the defaults replace nothing.
void commit(TextArea &area, const QString &chars, int replace_from = 0, int replace_length = 0)
{
    // A default event has an empty preedit, so the same event that commits also clears what was
    // being composed.
    QInputMethodEvent event;
    event.setCommitString(chars, replace_from, replace_length);
    QCoreApplication::sendEvent(&area, &event);
}

} // namespace

// Input: keys, the mouse, input methods, drops and the clipboards turn into edits and moves.
class TestTextInput : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    // Qt Test pairs a slot ending in _data with the test of the same name and runs that test once
    // for each row.
    void input_methods_count_utf16_units_data();
    void input_methods_count_utf16_units();
    void the_preedit_stays_where_its_commit_goes_data();
    void the_preedit_stays_where_its_commit_goes();
    void a_keyboard_selection_becomes_the_x_selection_data();
    void a_keyboard_selection_becomes_the_x_selection();
    void a_mouse_selection_becomes_the_x_selection_when_the_button_is_up();
    void the_clipboards_take_and_give_plain_text();

private:
    ShownTextArea fixture;
    // Set by init() from the fixture and valid only until cleanup() closes it.
    TextArea *area = nullptr;
};

// Runs before every test function and again before each data row, so no text or selection carries
// over.
void TestTextInput::init()
{
    area = fixture.open({420, 320});
    QVERIFY(area);
}

void TestTextInput::cleanup()
{
    fixture.close();
    area = nullptr;
}

void TestTextInput::input_methods_count_utf16_units_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("column"); // where the cursor is, in characters
    QTest::addColumn<int>("replace_from");
    QTest::addColumn<int>("replace_length");
    QTest::addColumn<QString>("result");
    const QString face = QStringLiteral("\U0001F600");
    // The cursor at column 3 is 4 units in, 1 + 2 + 1. Going back 3 units reaches unit 1, so the
    // face and "b" both go; counting characters would have taken "a" too.
    QTest::newRow("a face and a letter before the cursor")
        << QStringLiteral("a") + face + QStringLiteral("b") << 3 << -3 << 3 << QStringLiteral("aX");
    QTest::newRow("the letter after a face") << QStringLiteral("a") + face + QStringLiteral("b") << 3 << -1 << 1
                                             << QStringLiteral("a") + face + QStringLiteral("X");
    // One character after the cursor, yet a length of 2: a length of 1 would cover only half of
    // the surrogate pair.
    QTest::newRow("a face after the cursor")
        << QStringLiteral("a") + face + QStringLiteral("b") << 1 << 0 << 2 << QStringLiteral("aXb");
    QTest::newRow("plain letters") << QStringLiteral("abcd") << 2 << -1 << 2 << QStringLiteral("aXd");
}

// An input method names the text it replaces by UTF-16 units around the cursor, and reads the
// cursor's place the same way: a character beyond U+FFFF is two of them.
void TestTextInput::input_methods_count_utf16_units()
{
    QFETCH(QString, text);
    QFETCH(int, column);
    QFETCH(int, replace_from);
    QFETCH(int, replace_length);
    QFETCH(QString, result);
    area->insert(TextPos{1, 0}, text);
    area->set_insert(TextPos{1, column});
    // inputMethodQuery is public and virtual in QWidget, so calling through the base reaches the
    // area's own answer whatever access its override has.
    QWidget *widget = area;
    qsizetype units = 0;
    // Turns the column into units by stepping over whole characters, two units for each surrogate
    // pair.
    for (int k = 0; k < column; ++k)
        units += text.at(units).isHighSurrogate() ? 2 : 1;
    const QString before = text.left(units);
    const QString after = text.mid(units);
    const QString surrounding = widget->inputMethodQuery(Qt::ImSurroundingText).toString();
    const int cursor = widget->inputMethodQuery(Qt::ImCursorPosition).toInt();
    // Only the text touching the cursor is compared, which leaves the area free to report more
    // surrounding text than this line.
    QVERIFY(surrounding.left(cursor).endsWith(before));
    QVERIFY(surrounding.mid(cursor).startsWith(after));
    commit(*area, QStringLiteral("X"), replace_from, replace_length);
    QCOMPARE(TextAreaProbe::content(*area), result);
}

void TestTextInput::the_preedit_stays_where_its_commit_goes_data()
{
    QTest::addColumn<TextPos>("from");
    QTest::addColumn<TextPos>("to");
    QTest::addColumn<QString>("chars");
    QTest::addColumn<QString>("result");
    // "abcd" composing at 1.2.
    QTest::newRow("text put in before it")
        << TextPos{1, 0} << TextPos{1, 0} << QStringLiteral("XY") << QStringLiteral("XYab\u304bcd");
    // An insertion right at the cursor leaves the cursor after the new text, so the commit follows
    // "XY".
    QTest::newRow("text put in right where it is")
        << TextPos{1, 2} << TextPos{1, 2} << QStringLiteral("XY") << QStringLiteral("abXY\u304bcd");
    QTest::newRow("text put in after it")
        << TextPos{1, 3} << TextPos{1, 3} << QStringLiteral("XY") << QStringLiteral("ab\u304bcXYd");
    QTest::newRow("text around it taken away")
        << TextPos{1, 1} << TextPos{1, 3} << QString() << QStringLiteral("a\u304bd");
    QTest::newRow("text around it replaced")
        << TextPos{1, 1} << TextPos{1, 3} << QStringLiteral("XY") << QStringLiteral("aXY\u304bd");
}

// While an input method composes, commands change the text around it: what it composes shows
// at the cursor, and its commit goes in there.
void TestTextInput::the_preedit_stays_where_its_commit_goes()
{
    QFETCH(TextPos, from);
    QFETCH(TextPos, to);
    QFETCH(QString, chars);
    QFETCH(QString, result);
    area->insert(TextPos{1, 0}, QStringLiteral("abcd"));
    area->set_insert(TextPos{1, 2});
    compose(*area, QStringLiteral("ka"));
    // In the rows that only insert, `from` equals `to` and this range is empty. For 1.1 to 1.3,
    // "bc" goes and the cursor falls back to 1.1, between "a" and "d".
    area->remove(from, to);
    if (!chars.isEmpty())
        area->insert(from, chars);
    QCOMPARE(TextAreaProbe::preedit_offset(*area), area->offset_of(area->insert_position()));
    commit(*area, QStringLiteral("\u304b"));
    QCOMPARE(TextAreaProbe::content(*area), result);
    // An offset of -1 means that nothing is being composed any more.
    QCOMPARE(TextAreaProbe::preedit_offset(*area), qsizetype(-1));
}

void TestTextInput::a_keyboard_selection_becomes_the_x_selection_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("selected");
    // "un deux\ntrois", the cursor at 1.3.
    QTest::newRow("shift right") << int(Qt::Key_Right) << int(Qt::ShiftModifier) << QStringLiteral("d");
    QTest::newRow("shift end") << int(Qt::Key_End) << int(Qt::ShiftModifier) << QStringLiteral("deux");
    QTest::newRow("shift home") << int(Qt::Key_Home) << int(Qt::ShiftModifier) << QStringLiteral("un ");
    QTest::newRow("shift down") << int(Qt::Key_Down) << int(Qt::ShiftModifier) << QStringLiteral("deux\ntr");
    QTest::newRow("ctrl shift right") << int(Qt::Key_Right) << int(Qt::ShiftModifier | Qt::ControlModifier)
                                      << QStringLiteral("deux");
    QTest::newRow("ctrl a") << int(Qt::Key_A) << int(Qt::ControlModifier) << QStringLiteral("un deux\ntrois");
}

// What is selected with the keyboard is offered to other programs' middle button, as what is
// selected with the mouse is, as in every X program.
void TestTextInput::a_keyboard_selection_becomes_the_x_selection()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, selected);
    RecordingClipboard board;
    TextAreaProbe::use_clipboard(*area, board);
    area->insert(TextPos{1, 0}, QStringLiteral("un deux\ntrois"));
    area->set_insert(TextPos{1, 3});
    QTest::keyClick(area, static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
    const std::optional<TextArea::Selection> range = area->selection_range();
    QVERIFY(range);
    // The range comes from the area itself, so this holds the X selection to exactly what is
    // selected, while the next check ties it to the expected words.
    QCOMPARE(board.selection, area->get(range->first, range->second));
    QVERIFY2(board.selection.startsWith(selected), qPrintable(board.selection));
    // Selecting must leave the ordinary clipboard alone; only the X selection changes.
    QCOMPARE(board.clipboard, QString());
}

void TestTextInput::a_mouse_selection_becomes_the_x_selection_when_the_button_is_up()
{
    RecordingClipboard board;
    TextAreaProbe::use_clipboard(*area, board);
    area->insert(TextPos{1, 0}, QStringLiteral("un deux trois"));
    // Offset 0 is the "u" and offset 7 the space after "deux". Both points fall before their
    // character, so the drag covers offsets 0 to 7, "un deux".
    const QPoint from = area->character_rect(0).center();
    const QPoint to = area->character_rect(7).center();
    QTest::mousePress(area->viewport(), Qt::LeftButton, {}, from);
    // No button changes during a move, hence NoButton, but the left one is listed as held, which
    // is what makes this a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), area->viewport()->mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(area->viewport(), &move);
    // Checked between the move and the release: nothing is offered while the button is still down.
    QCOMPARE(board.selection, QString());
    QTest::mouseRelease(area->viewport(), Qt::LeftButton, {}, to);
    QCOMPARE(board.selection, QStringLiteral("un deux"));
    // The middle button puts the X selection in where it is pressed.
    board.selection = QStringLiteral("\u00e9t\u00e9 ");
    // Offset 8 is the "t" of "trois", so the text goes in between the space and that word.
    QTest::mouseClick(area->viewport(), Qt::MiddleButton, {}, area->character_rect(8).center());
    QCOMPARE(TextAreaProbe::content(*area), QStringLiteral("un deux \u00e9t\u00e9 trois"));
}

void TestTextInput::the_clipboards_take_and_give_plain_text()
{
    RecordingClipboard board;
    TextAreaProbe::use_clipboard(*area, board);
    area->insert(TextPos{1, 0}, QStringLiteral("un deux"));
    area->select(TextPos{1, 0}, TextPos{1, 3});
    QTest::keyClick(area, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(board.clipboard, QStringLiteral("un "));
    QCOMPARE(TextAreaProbe::content(*area), QStringLiteral("deux"));
    board.clipboard = QStringLiteral("a\r\nb");
    // The cut left the cursor at the start of "deux", so the paste lands before it, and the "\r\n"
    // pair must arrive as a single line break.
    QTest::keyClick(area, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(TextAreaProbe::content(*area), QStringLiteral("a\nbdeux"));
}

// Supplies a main() with the QApplication that widgets need, then runs the private slots in the
// order they are declared.
QTEST_MAIN(TestTextInput)
#include "test_text_input.moc"
