#include "document/view/text_area.h"
#include "support/shown_text_area.h"
#include "support/text_area_places.h"
#include "support/text_area_probe.h"

#include <QInputMethodEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextCharFormat>
#include <QWheelEvent>

namespace {

// Lines of text long enough to wrap at the test's width, every tenth one very long.
QString wrapping_lines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i) {
        QString line = QStringLiteral("ligne %1 ").arg(i);
        line += QStringLiteral("du texte qui passe à la ligne ").repeated(i % 10 == 0 ? 12 : 1 + i % 3);
        lines << line;
    }
    return lines.join(u'\n');
}

bool inside_view(const TextArea &area, const QRect &rect)
{
    return !rect.isNull() && rect.top() >= 0 && rect.bottom() < area.viewport()->height();
}

void send_input_method(TextArea &area, const QString &preedit, const QString &commit)
{
    QList<QInputMethodEvent::Attribute> attributes;
    if (!preedit.isEmpty()) {
        attributes.append({QInputMethodEvent::Cursor, static_cast<int>(preedit.size()), 1, QVariant()});
        QTextCharFormat underlined;
        underlined.setFontUnderline(true);
        attributes.append({QInputMethodEvent::TextFormat, 0, static_cast<int>(preedit.size()), underlined});
    }
    QInputMethodEvent event(preedit, attributes);
    event.setCommitString(commit);
    QCoreApplication::sendEvent(&area, &event);
}

} // namespace

// The text view: where it stands as the text and the window change, long lines, input
// methods, drops, and characters that cannot be drawn as they are.
class TestTextView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void ctrl_end_and_ctrl_home_show_the_cursor_data();
    void ctrl_end_and_ctrl_home_show_the_cursor();
    void a_resize_keeps_the_text_at_the_top();
    void the_scrollbar_reaches_both_ends_of_the_text();
    void page_keys_and_the_wheel_move_through_wrapped_lines();
    void a_long_line_is_laid_out_in_pieces_that_read_as_one();
    void word_keys_stop_where_a_long_lines_pieces_meet();
    void typing_in_a_long_line_keeps_the_view_still();
    void a_view_placed_from_below_keeps_its_rows_data();
    void a_view_placed_from_below_keeps_its_rows();
    void input_methods_compose_then_type_data();
    void input_methods_compose_then_type();
    void marks_stand_for_what_cannot_be_drawn();
    void dropped_files_are_announced_not_typed();

private:
    ShownTextArea fixture;
    TextArea *area = nullptr;
};

void TestTextView::init()
{
    area = fixture.open({420, 320});
    QVERIFY(area);
}

void TestTextView::cleanup()
{
    fixture.close();
    area = nullptr;
}

void TestTextView::ctrl_end_and_ctrl_home_show_the_cursor_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("wrapped lines") << wrapping_lines(5000);
    QTest::newRow("one long line") << QStringLiteral("mot de passe ").repeated(40000);
    QTest::newRow("line ends only") << QString(20000, u'\n');
}

// Straight after the text comes in, without anything having been drawn below the first page:
// Ctrl+End puts the last line in full at the bottom of the view, Ctrl+Home the first at the top.
void TestTextView::ctrl_end_and_ctrl_home_show_the_cursor()
{
    QFETCH(QString, text);
    area->replace_all(text.toUtf8());
    QCoreApplication::processEvents();
    QTest::keyClick(area, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(area->insert_position(), area->pos_of(area->document().size()));
    const QRect caret = TextAreaProbe::cursor_rect(*area);
    QVERIFY2(inside_view(*area, caret), qPrintable(QStringLiteral("caret at %1").arg(caret.top())));
    // Nothing of the text lies below the last line.
    QVERIFY(area->viewport()->height() - caret.bottom() < 3 * caret.height());
    QCOMPARE(area->verticalScrollBar()->value(), area->verticalScrollBar()->maximum());

    QTest::keyClick(area, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(area->insert_position(), (TextPos{1, 0}));
    QVERIFY(inside_view(*area, TextAreaProbe::cursor_rect(*area)));
    QCOMPARE(area->verticalScrollBar()->value(), 0);
}

// Resizing reflows the lines but keeps the line of text at the top where it was, there and
// back, rather than jumping to some other place of the document.
void TestTextView::a_resize_keeps_the_text_at_the_top()
{
    area->replace_all(wrapping_lines(5000).toUtf8());
    area->set_insert(TextPos{3082, 0});
    area->set_insert(TextPos{3000, 0});
    const int line = top_line(*area);
    QVERIFY(line > 2900 && line < 3100);
    area->resize(300, 320);
    QCoreApplication::processEvents();
    QCOMPARE(top_line(*area), line);
    area->resize(700, 500);
    QCoreApplication::processEvents();
    QCOMPARE(top_line(*area), line);
    area->resize(420, 320);
    QCoreApplication::processEvents();
    QCOMPARE(top_line(*area), line);
    // At the end of the text a wider window shows more of it, never anything past its end.
    QTest::keyClick(area, Qt::Key_End, Qt::ControlModifier);
    area->resize(700, 500);
    QCoreApplication::processEvents();
    QVERIFY(inside_view(*area, TextAreaProbe::cursor_rect(*area)));
    QCOMPARE(area->verticalScrollBar()->value(), area->verticalScrollBar()->maximum());
}

void TestTextView::the_scrollbar_reaches_both_ends_of_the_text()
{
    area->replace_all(wrapping_lines(3000).toUtf8());
    QScrollBar *bar = area->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    // The last line shows at the bottom.
    area->set_cursor(area->document().size(), -1);
    QVERIFY(inside_view(*area, TextAreaProbe::cursor_rect(*area)));
    bar->setValue(bar->maximum() / 2);
    QCoreApplication::processEvents();
    const int middle = top_line(*area);
    QVERIFY2(middle > 1000 && middle < 2000, qPrintable(QString::number(middle)));
    bar->setValue(0);
    QCOMPARE(top_line(*area), 1);
}

void TestTextView::page_keys_and_the_wheel_move_through_wrapped_lines()
{
    area->replace_all(wrapping_lines(400).toUtf8());
    area->set_insert(TextPos{1, 0});
    // Page Down moves the cursor and the view alike; Page Up brings both back.
    QTest::keyClick(area, Qt::Key_PageDown);
    const TextPos paged = area->insert_position();
    QVERIFY(paged.line > 1);
    QVERIFY(inside_view(*area, TextAreaProbe::cursor_rect(*area)));
    QVERIFY(top_line(*area) > 1);
    QTest::keyClick(area, Qt::Key_PageUp);
    QCOMPARE(area->insert_position().line, 1);
    QCOMPARE(top_line(*area), 1);

    // The wheel scrolls the view, not the cursor; back up, the view is where it started.
    const QPoint middle = area->viewport()->rect().center();
    QWheelEvent down(middle, area->viewport()->mapToGlobal(middle), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(area->viewport(), &down);
    QVERIFY(top_line(*area) > 1);
    QWheelEvent up(middle, area->viewport()->mapToGlobal(middle), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(area->viewport(), &up);
    QCOMPARE(top_line(*area), 1);
    QCOMPARE(area->insert_position().line, 1);
}

// A long line is laid out a piece at a time; a person sees one line: the caret and the mouse
// agree at every place, across the pieces' seams too.
void TestTextView::a_long_line_is_laid_out_in_pieces_that_read_as_one()
{
    const QString line = QStringLiteral("un\u00a0mot, deux mots, trois ").repeated(2000);
    area->replace_all(line.toUtf8());
    QVERIFY(TextAreaProbe::piece_count(*area, 0) > 10);
    QCOMPARE(TextAreaProbe::content(*area), line);
    for (qsizetype column = 0; column < line.size(); column += 1777) {
        area->set_insert(TextPos{1, static_cast<int>(column)});
        const QRect caret = TextAreaProbe::cursor_rect(*area);
        QVERIFY(inside_view(*area, caret));
        QCOMPARE(area->offset_at(QPointF(caret.left() + 0.5, caret.center().y())),
                 area->offset_of(TextPos{1, static_cast<int>(column)}));
        // Right and Left go a character at a time, over the seams as well.
        QTest::keyClick(area, Qt::Key_Right);
        QCOMPARE(area->insert_position(), (TextPos{1, static_cast<int>(column) + 1}));
        QTest::keyClick(area, Qt::Key_Left);
        QCOMPARE(area->insert_position(), (TextPos{1, static_cast<int>(column)}));
    }
    // Down walks display line by display line to the end of the line.
    area->set_insert(TextPos{1, 0});
    int previous_top = TextAreaProbe::cursor_rect(*area).top();
    for (int i = 0; i < 300; ++i) {
        QTest::keyClick(area, Qt::Key_Down);
        QVERIFY(area->insert_position().column > 0);
        QVERIFY(inside_view(*area, TextAreaProbe::cursor_rect(*area)));
        if (TextAreaProbe::cursor_rect(*area).top() == previous_top)
            break;
        previous_top = TextAreaProbe::cursor_rect(*area).top();
    }
    QVERIFY(area->insert_position().column > 1000);
}

// A long line's pieces are cut after a space, so a word starts where one piece meets the next:
// word keys stop there as anywhere else, and deleting a word back takes that word alone.
void TestTextView::word_keys_stop_where_a_long_lines_pieces_meet()
{
    const QString line = QStringLiteral("mots ").repeated(3000);
    area->replace_all(line.toUtf8());
    QVERIFY(TextAreaProbe::piece_count(*area, 0) > 1);
    const auto seam = static_cast<int>(TextAreaProbe::pieces(*area, 0).front().second);
    QCOMPARE(line.at(seam - 1), u' ');

    area->set_insert(TextPos{1, seam - 4});
    QTest::keyClick(area, Qt::Key_Right, Qt::ControlModifier);
    QCOMPARE(area->insert_position(), (TextPos{1, seam}));
    QTest::keyClick(area, Qt::Key_Right, Qt::ControlModifier);
    QCOMPARE(area->insert_position(), (TextPos{1, seam + 5}));

    area->set_insert(TextPos{1, seam + 2});
    QTest::keyClick(area, Qt::Key_Left, Qt::ControlModifier);
    QCOMPARE(area->insert_position(), (TextPos{1, seam}));
    QTest::keyClick(area, Qt::Key_Left, Qt::ControlModifier);
    QCOMPARE(area->insert_position(), (TextPos{1, seam - 5}));

    area->set_insert(TextPos{1, seam + 2});
    QTest::keyClick(area, Qt::Key_Backspace, Qt::ControlModifier);
    QCOMPARE(TextAreaProbe::content(*area), QString(line).remove(seam, 2));
}

void TestTextView::typing_in_a_long_line_keeps_the_view_still()
{
    area->replace_all(QStringLiteral("abc def ghi ").repeated(100000).toUtf8());
    // Placed from below, the cursor's display line comes to the top of the view.
    area->set_insert(TextPos{1, 606000});
    area->set_insert(TextPos{1, 600000});
    const qsizetype top = area->offset_at(QPointF(1, 1));
    const QRect before = TextAreaProbe::cursor_rect(*area);
    QCOMPARE(before.top(), area->character_rect(top).top());
    QTest::keyClicks(area, QStringLiteral("xyz"));
    QCOMPARE(area->insert_position(), (TextPos{1, 600003}));
    QCOMPARE(area->offset_at(QPointF(1, 1)), top);
    const QRect after = TextAreaProbe::cursor_rect(*area);
    QVERIFY(inside_view(*area, after));
    QVERIFY(after.top() >= before.top());
    QTest::keyClick(area, Qt::Key_Return);
    QCOMPARE(area->insert_position(), (TextPos{2, 0}));
    QVERIFY(inside_view(*area, TextAreaProbe::cursor_rect(*area)));
    // The row holding `top` is still the first. Once the line ends after "xyz", a font narrow
    // enough (DejaVu Sans) fits it at the end of the row before, which then holds `top`.
    const qsizetype first = area->offset_at(QPointF(1, 1));
    QVERIFY(first <= top);
    QCOMPARE(area->character_rect(top).top(), area->character_rect(first).top());
    QCOMPARE(area->document().line_count(), 2);
}

void TestTextView::a_view_placed_from_below_keeps_its_rows_data()
{
    QTest::addColumn<int>("at");
    // A view placed far into a long line lays it out from a start of its own, on a grid
    // (598016 and 606208 here); walking up from there, the pieces laid out from further up run
    // across those starts. These places put the view's top row right at such a meeting.
    for (const int border : {598016, 606208}) {
        for (int at = border - 56; at <= border - 8; at += 12)
            QTest::addRow("%d", at) << at;
    }
}

// The cursor is set further on, then brought back up: the view comes up with it, and the row at
// its top is the one drawn there, the one the caret is on, and it stays so once the user types.
void TestTextView::a_view_placed_from_below_keeps_its_rows()
{
    QFETCH(int, at);
    area->replace_all(QStringLiteral("abc def ghi ").repeated(100000).toUtf8());
    area->set_insert(TextPos{1, at + 6000});
    area->set_insert(TextPos{1, at});
    // The cursor's row comes to the top.
    const qsizetype top = area->offset_at(QPointF(1, 1));
    QVERIFY2(top <= at && at - top < 100, qPrintable(QStringLiteral("top row at %1").arg(top)));
    QCOMPARE(TextAreaProbe::cursor_rect(*area).top(), area->character_rect(top).top());
    QTest::keyClicks(area, QStringLiteral("xyz"));
    QCOMPARE(area->insert_position(), (TextPos{1, at + 3}));
    QCOMPARE(area->offset_at(QPointF(1, 1)), top);
    QVERIFY(inside_view(*area, TextAreaProbe::cursor_rect(*area)));
}

void TestTextView::input_methods_compose_then_type_data()
{
    QTest::addColumn<QString>("preedit");
    QTest::addColumn<QString>("commit");
    QTest::newRow("dead circumflex") << QStringLiteral("^") << QStringLiteral("\u00ea");
    QTest::newRow("compose o e") << QStringLiteral("o") << QStringLiteral("\u0153");
    QTest::newRow("quotes") << QStringLiteral("<") << QStringLiteral("\u00ab");
    QTest::newRow("syllables") << QStringLiteral("\u304b\u3093") << QStringLiteral("\u6f22");
}

// What an input method is composing shows at the cursor without being text yet; its commit is
// typing, with the typing around it, as one undo step.
void TestTextView::input_methods_compose_then_type()
{
    QFETCH(QString, preedit);
    QFETCH(QString, commit);
    QTest::keyClicks(area, QStringLiteral("ab"));
    const QRect plain = TextAreaProbe::cursor_rect(*area);
    send_input_method(*area, preedit, QString());
    QCOMPARE(TextAreaProbe::content(*area), QStringLiteral("ab"));
    QVERIFY(TextAreaProbe::cursor_rect(*area).left() > plain.left());
    QWidget *widget = area;
    QCOMPARE(widget->inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("ab"));
    QCOMPARE(widget->inputMethodQuery(Qt::ImCursorPosition).toInt(), 2);

    send_input_method(*area, QString(), commit);
    QTest::keyClicks(area, QStringLiteral("c"));
    QCOMPARE(TextAreaProbe::content(*area), QStringLiteral("ab") + commit + u'c');
    QCOMPARE(area->insert_position(), (TextPos{1, 4}));
    QCOMPARE(TextAreaProbe::cursor_rect(*area).top(), plain.top());
    QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(TextAreaProbe::content(*area), QString());
}

// Controls and what a layout would take for structure show as a visible mark; the text, a
// copy of it and what is saved keep the real characters.
void TestTextView::marks_stand_for_what_cannot_be_drawn()
{
    const QString text = QStringLiteral("a") + QChar(0) + QStringLiteral("b\u0007c\u2028d\u2029e\uFFFCf\u0085g\th");
    area->insert(TextPos{1, 0}, text);
    QCOMPARE(TextAreaProbe::content(*area), text);
    const QString shown = TextAreaProbe::layout(*area, 0).text();
    QCOMPARE(shown.size(), text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool letter = text.at(i).isLetter() || text.at(i) == u'\t';
        QCOMPARE(shown.at(i), letter ? text.at(i) : QChar(QChar::ReplacementCharacter));
    }
    // Each mark takes room on screen, as a character does.
    QVERIFY(area->character_rect(1).width() > 2);
}

void TestTextView::dropped_files_are_announced_not_typed()
{
    area->insert(TextPos{1, 0}, QStringLiteral("texte"));
    QSignalSpy dropped(area, &TextArea::files_dropped);
    auto *mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/lettre.txt"))});
    mime->setText(QStringLiteral("file:///tmp/lettre.txt"));
    const QPoint at = area->viewport()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(area->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(area->viewport(), &drop);
    QCOMPARE(dropped.count(), 1);
    QCOMPARE(dropped.first().first().value<QList<QUrl>>(),
             QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/lettre.txt"))});
    QCOMPARE(TextAreaProbe::content(*area), QStringLiteral("texte"));
    QCOMPARE(TextAreaProbe::history(*area).undo_depth(), size_t(1));
    delete mime;
}

QTEST_MAIN(TestTextView)
#include "test_text_view.moc"
