/*
 * Drives the find and replace window against a live editor, either through its fields and buttons
 * or by calling do_find() and do_replace() directly. init() builds an editor and a window before
 * each data row and cleanup() deletes them, so rows share nothing but the clipboard. Most tests
 * load a text with start_with(), fill the two entries, run the action, then read text, tag ranges
 * and undo depth through TextAreaProbe. Matches show up as ranges of the "found" tag, which live
 * in the editor's text and not in the window. Changes to the editor's modified state arrive late,
 * hence the waits and processEvents() calls around those checks.
 */
#include "app/text_editor.h"
#include "search/find_replace_dialog.h"
#include "support/scripted_dialogs.h"
#include "support/text_area_probe.h"
#include "ui/entry_field.h"

#include <QApplication>
#include <QClipboard>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>

using namespace Qt::StringLiterals;

namespace {

// A tag's ranges as "[start,end)" pieces, so that a failure shows them.
QString spans(const TextArea &text, const QString &tag)
{
    QStringList pieces;
    for (const TagTable::Range &r : TextAreaProbe::tag_table(text).ranges(tag))
        pieces.append(u"[%1,%2)"_s.arg(r.start).arg(r.end));
    // No range gives an empty string, which equals the QString() of the "no match" rows: QString's
    // comparison treats null and empty alike.
    return pieces.join(u' ');
}

// Searches all descendants and wants the whole label, letter for letter; the first match wins. It
// gives null when nothing matches, and callers use the result directly, so their labels have to
// follow those of the window.
QPushButton *button(const QWidget *window, const QString &label)
{
    const auto buttons = window->findChildren<QPushButton *>();
    for (QPushButton *b : buttons) {
        if (b->text() == label)
            return b;
    }
    return nullptr;
}

} // namespace

// Positions in failure messages as "line.column".
char *toString(const TextPos &pos)
{
    // QCOMPARE frees the returned array with delete[], so it has to be a copy made by
    // QTest::toString() and not a pointer into the temporary string. The function stays out of the
    // unnamed namespace because QCOMPARE finds it through the type of its argument.
    return QTest::toString(pos.to_string());
}

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows of the slot it is named after. A new test has to be declared here to run at
// all.
class TestFindReplace : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void opens_as_modal_window_without_focused_field();
    void find_button_marks_what_was_typed();
    void find_marks_every_occurrence_data();
    void find_marks_every_occurrence();
    void find_again_clears_earlier_marks_data();
    void find_again_clears_earlier_marks();
    void find_leaves_cursor_selection_and_state();
    void replace_gives_text_data();
    void replace_gives_text();
    void replace_rewrites_whole_text_data();
    void replace_rewrites_whole_text();
    void replace_with_empty_search_changes_nothing();
    void fields_take_pasted_texts_of_any_length_data();
    void fields_take_pasted_texts_of_any_length();
    void a_long_text_in_a_field_is_held_as_the_document_holds_its_own();
    void replace_button_keeps_window_open();
    void ctrl_f_opens_a_new_window_and_types_nothing();
    void marks_outlive_the_window_and_follow_the_theme();

private:
    // The text, with the modified state settled and cleared, as after a save.
    void start_with(const QString &content);

    // Owned by the test: made in init(), deleted in cleanup().
    TextEditor *editor = nullptr;
    // Belongs to the editor, which deletes it as its child. A test that closes the window must not
    // use this pointer afterwards.
    FindReplaceDialog *dialog = nullptr;
};

void TestFindReplace::init()
{
    editor = new TextEditor(std::make_unique<ScriptedDialogs>());
    dialog = new FindReplaceDialog(*editor->text, editor);
}

void TestFindReplace::cleanup()
{
    // Takes the window along, so deleting `dialog` here as well would free it twice.
    delete editor;
    editor = nullptr;
    dialog = nullptr;
}

void TestFindReplace::start_with(const QString &content)
{
    // Lines count from 1 and columns from 0, so this is the very start of the text.
    editor->text->insert(TextPos{1, 0}, content);
    // The flag is set some time after the insertion. Clearing it without waiting would let the
    // late notice set it again in the middle of a test.
    QTRY_VERIFY(editor->is_modified);
    editor->is_modified = false;
    editor->text->set_modified_flag(false);
}

void TestFindReplace::opens_as_modal_window_without_focused_field()
{
    // The window made by init() goes first, so that findChild() below can only meet the one that
    // find_replace() opens.
    delete dialog;
    // Returns while the window is still open; a call that blocked until it closed would never
    // reach the checks.
    editor->find_replace();
    dialog = editor->findChild<FindReplaceDialog *>();
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    QCOMPARE(dialog->windowTitle(), u"Trouver / Remplacer"_s);
    QVERIFY(dialog->isWindow());
    QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(!dialog->find_entry->hasFocus());
    QVERIFY(!dialog->replace_entry->hasFocus());
    QVERIFY(dialog->find_entry->text().isEmpty());
    QVERIFY(dialog->replace_entry->text().isEmpty());
    // The entries keep the same width whatever the window's size.
    QCOMPARE(dialog->find_entry->minimumWidth(), dialog->find_entry->maximumWidth());
    // Room for more than 30 average characters.
    QVERIFY(dialog->find_entry->width() > dialog->fontMetrics().averageCharWidth() * 30);
    QCOMPARE(dialog->replace_entry->width(), dialog->find_entry->width());
}

void TestFindReplace::find_button_marks_what_was_typed()
{
    start_with(u"un chat, deux chats"_s);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // A click is needed before typing, as neither field has the focus when the window opens.
    QTest::mouseClick(dialog->find_entry, Qt::LeftButton);
    QTest::keyClicks(dialog->find_entry, u"chat"_s);
    QTest::mouseClick(button(dialog, u"Trouver"_s), Qt::LeftButton);
    // The second match lies inside "chats": a search is not limited to whole words.
    QCOMPARE(spans(*editor->text, u"found"_s), u"[3,7) [14,18)"_s);
    QVERIFY(dialog->isVisible());
}

void TestFindReplace::find_marks_every_occurrence_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("marked");

    // Offsets count the bytes of UTF-8.
    QTest::newRow("case and accents count") << u"Le l\u00e9 le"_s << u"le"_s << u"[7,9)"_s;
    // Two matches, [0,2) and [2,4), touch and are held as one range.
    QTest::newRow("back to back") << u"aaaa"_s << u"aa"_s << u"[0,4)"_s;
    // The search resumes after a match, at offset 2, where a single "a" is left.
    QTest::newRow("no overlap") << u"aaa"_s << u"aa"_s << u"[0,2)"_s;
    QTest::newRow("apart") << u"aa aa"_s << u"aa"_s << u"[0,2) [3,5)"_s;
    QTest::newRow("blanks as typed") << u"a b  c"_s << u"  "_s << u"[3,5)"_s;
    QTest::newRow("across a line end") << u"ab\ncd"_s << u"b\nc"_s << u"[1,4)"_s;
    // The emoji takes 4 bytes and "x" one, so the first match ends at 5 and the second starts at
    // 6, after the dash.
    QTest::newRow("beyond U+FFFF") << u"\U0001F600x-\U0001F600x"_s << u"\U0001F600x"_s << u"[0,5) [6,11)"_s;
    // The text area ends its text with a line end of its own, here at offset 5, and a match may
    // include it.
    QTest::newRow("into the closing line end") << u"ab\nab"_s << u"b\n"_s << u"[1,3) [4,6)"_s;
    QTest::newRow("no match") << u"abc"_s << u"x"_s << QString();
}

void TestFindReplace::find_marks_every_occurrence()
{
    QFETCH(QString, content);
    QFETCH(QString, pattern);
    QFETCH(QString, marked);

    start_with(content);
    dialog->find_entry->set_text(pattern);
    dialog->do_find();
    QCOMPARE(spans(*editor->text, u"found"_s), marked);
    // Marking leaves the text as it was; full_text() includes the closing line end, which
    // content() leaves out.
    QCOMPARE(TextAreaProbe::full_text(*editor->text), content + u'\n');
}

void TestFindReplace::find_again_clears_earlier_marks_data()
{
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("marked");

    QTest::newRow("other word") << u"b"_s << u"[2,3) [6,7)"_s;
    // Searching for nothing still removes the earlier marks.
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("no match") << u"zz"_s << QString();
}

void TestFindReplace::find_again_clears_earlier_marks()
{
    QFETCH(QString, second);
    QFETCH(QString, marked);

    start_with(u"a b a\nb a"_s);
    dialog->find_entry->set_text(u"a"_s);
    dialog->do_find();
    QCOMPARE(spans(*editor->text, u"found"_s), u"[0,1) [4,5) [8,9)"_s);
    dialog->find_entry->set_text(second);
    dialog->do_find();
    QCOMPARE(spans(*editor->text, u"found"_s), marked);
}

void TestFindReplace::find_leaves_cursor_selection_and_state()
{
    start_with(u"abc abc\nabc"_s);
    // Selects offsets 2 to 5 with the insertion point at the start. Both ends differ from the
    // bounds of the first match, [1,3), so a search that selected or jumped to a match would be
    // noticed.
    editor->text->set_cursor(2, 5);
    const size_t depth = TextAreaProbe::history(*editor->text).undo_depth();

    dialog->find_entry->set_text(u"bc"_s);
    dialog->do_find();
    // Gives a late modified notice the chance to arrive before the flags are checked.
    QCoreApplication::processEvents();

    QCOMPARE(spans(*editor->text, u"found"_s), u"[1,3) [5,7) [9,11)"_s);
    QCOMPARE(editor->text->insert_position(), (TextPos{1, 2}));
    QCOMPARE(editor->text->selection_range(), std::make_optional(TextArea::Selection{{1, 2}, {1, 5}}));
    QVERIFY(!editor->is_modified);
    QVERIFY(!editor->text->modified_flag());
    QCOMPARE(TextAreaProbe::history(*editor->text).undo_depth(), depth);
}

void TestFindReplace::replace_gives_text_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("result");

    // The replacement contains the search text and must not be searched again.
    QTest::newRow("longer") << u"a a"_s << u"a"_s << u"aa"_s << u"aa aa"_s;
    QTest::newRow("empty replacement deletes") << u"xaxa a"_s << u"a"_s << QString() << u"xx "_s;
    QTest::newRow("left to right, no overlap") << u"aaa"_s << u"aa"_s << u"b"_s << u"ba"_s;
    QTest::newRow("three lines stay three") << u"x\ny\nz"_s << u"y"_s << u"w"_s << u"x\nw\nz"_s;
    // Only the line ends within the content are replaced. The closing one stays, although a search
    // can mark it.
    QTest::newRow("line end replaced") << u"x\ny\nz"_s << u"\n"_s << u" "_s << u"x y z"_s;
    QTest::newRow("blanks as typed") << u"a  b c"_s << u"  "_s << u"-"_s << u"a-b c"_s;
    QTest::newRow("case sensitive") << u"Le le"_s << u"le"_s << u"la"_s << u"Le la"_s;
}

void TestFindReplace::replace_gives_text()
{
    QFETCH(QString, content);
    QFETCH(QString, find);
    QFETCH(QString, replacement);
    QFETCH(QString, result);

    start_with(content);
    // Puts the cursor at the start, so that finding it at the end below shows that the replacement
    // moved it.
    editor->text->set_insert(TextPos{1, 0});
    dialog->find_entry->set_text(find);
    dialog->replace_entry->set_text(replacement);
    dialog->do_replace();

    QCOMPARE(TextAreaProbe::full_text(*editor->text), result + u'\n');
    // The end lies after the closing line end, one past the last place where the cursor can stand,
    // checked next.
    QCOMPARE(editor->text->end_position(), editor->text->pos_of(result.size() + 1));
    QCOMPARE(editor->text->insert_position(), editor->text->pos_of(result.size()));
}

// Past Qt's usual limit of 32,767 characters: a search text cut there would match text that
// the pasted one does not.
void TestFindReplace::fields_take_pasted_texts_of_any_length_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("result");

    // Exactly 32,767 letters and then a "b": a search text cut at the limit would match here,
    // whereas the full 40,000 letters match only the second run.
    const QString short_run = QString(32767, u'a') + u'b';
    const QString long_run(40000, u'a');
    QTest::newRow("long search text") << short_run + u' ' + long_run + u'c' << long_run << u"R"_s
                                      << short_run + u" Rc"_s;
    QTest::newRow("long replacement") << u"<b>"_s << u"b"_s << long_run << u"<"_s + long_run + u'>';
}

void TestFindReplace::fields_take_pasted_texts_of_any_length()
{
    QFETCH(QString, content);
    QFETCH(QString, find);
    QFETCH(QString, replacement);
    QFETCH(QString, result);

    start_with(content);
    for (const auto &[entry, text] :
         {std::pair{dialog->find_entry, find}, std::pair{dialog->replace_entry, replacement}}) {
        QApplication::clipboard()->setText(text);
        entry->setFocus();
        QTest::keyClick(entry, Qt::Key_V, Qt::ControlModifier);
        // Comparing sizes catches a cut text and keeps tens of thousands of characters out of the
        // failure message.
        QCOMPARE(entry->text().size(), text.size());
    }
    button(dialog, u"Remplacer"_s)->click();
    QCOMPARE(TextAreaProbe::content(*editor->text), result);
}

// Pasted from a whole document, a search text is held once and laid out only where it shows,
// as the document's own text is: a line edit lays the whole of it out at every key and every
// blink of its caret. It still behaves as an entry: Tab goes to the next field, Return types
// nothing.
void TestFindReplace::a_long_text_in_a_field_is_held_as_the_document_holds_its_own()
{
    start_with(u"court"_s);
    QString pasted;
    // One single line of numbered words, without a line end, so the field cannot rely on line
    // breaks to divide it.
    for (int i = 0; pasted.size() < 4'000'000; ++i)
        pasted += u"mot%1 "_s.arg(i);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    QApplication::clipboard()->setText(pasted);
    dialog->find_entry->setFocus();
    QTest::keyClick(dialog->find_entry, Qt::Key_V, Qt::ControlModifier);
    auto *field = qobject_cast<TextArea *>(dialog->find_entry);
    QVERIFY2(field, "the Find field is not laid out as the document is");
    QCOMPARE(field->document().size(), pasted.size());
    // Moves to the end so that the "z" lands after the pasted text; the comparison below then also
    // shows that Return added nothing.
    QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Z);
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(dialog->find_entry->text(), pasted + u'z');
    // The one long line is split into pieces, each with its own layout. The last piece is looked
    // at because the typing at the end has just needed it, and it must hold a small part of the
    // four million characters.
    const auto pieces = TextAreaProbe::pieces(*field, 0);
    QVERIFY2(pieces.size() > 100, qPrintable(u"%1 pieces"_s.arg(pieces.size())));
    QVERIFY(TextAreaProbe::layout(*field, 0, pieces.back().first).text().size() < 10'000);

    // In a document Tab could type a tab; here it has to move on, and Shift+Tab has to come back.
    QTest::keyClick(field, Qt::Key_Tab);
    QVERIFY(dialog->replace_entry->hasFocus());
    QTest::keyClick(dialog->replace_entry, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(dialog->find_entry->hasFocus());
}

void TestFindReplace::replace_rewrites_whole_text_data()
{
    QTest::addColumn<QString>("find");
    QTest::addColumn<int>("copies");

    QTest::newRow("match") << u"o"_s << 1;
    QTest::newRow("no match") << u"zz"_s << 1;
    // A big text, replaced whole.
    QTest::newRow("big, match") << u"o"_s << 20000;
    QTest::newRow("big, no match") << u"zz"_s << 20000;
}

void TestFindReplace::replace_rewrites_whole_text()
{
    QFETCH(QString, find);
    QFETCH(int, copies);

    // The last copy has no line end, so the text has 2 * copies lines; with one copy, repeated(0)
    // is empty and "bold\nword" remains.
    const QString content = u"bold\nword\n"_s.repeated(copies - 1) + u"bold\nword"_s;
    const QString result = QString(content).replace(find, u"0"_s);
    start_with(content);
    // Both tags are set by hand to show below that they vanish, even when nothing matches.
    editor->text->tag_add(u"bold"_s, TextPos{1, 0}, TextPos{1, 4});
    editor->text->tag_add(u"found"_s, TextPos{2, 0}, TextPos{2, 4});
    const size_t depth = TextAreaProbe::history(*editor->text).undo_depth();

    dialog->find_entry->set_text(find);
    dialog->replace_entry->set_text(u"0"_s);
    dialog->do_replace();

    QCOMPARE(TextAreaProbe::full_text(*editor->text), result + u'\n');
    QCOMPARE(editor->text->end_position().line, 2 * copies + 1);
    QCOMPARE(spans(*editor->text, u"bold"_s), QString());
    QCOMPARE(spans(*editor->text, u"found"_s), QString());
    // The old text's removal and the new text's insertion are two separate undo steps, even
    // without a match.
    QCOMPARE(TextAreaProbe::history(*editor->text).undo_depth(), depth + 2);
    QTRY_VERIFY(editor->is_modified);

    // The new text takes typing at the cursor, which stands at its end.
    QTest::keyClicks(editor->text, u"!"_s);
    QCOMPARE(TextAreaProbe::full_text(*editor->text), result + u"!\n"_s);
    // The first undo removes the "!" and the second the inserted text, leaving just the closing
    // line end. The third brings the old content back.
    editor->text->edit_undo();
    editor->text->edit_undo();
    QCOMPARE(TextAreaProbe::full_text(*editor->text), u"\n"_s);
    editor->text->edit_undo();
    QCOMPARE(TextAreaProbe::full_text(*editor->text), content + u'\n');
    // Each copy has two words, so the count has to follow the undo too.
    QCOMPARE(editor->text->word_count(), 2 * copies);
}

void TestFindReplace::replace_with_empty_search_changes_nothing()
{
    const QString content = u"abc abc"_s;
    start_with(content);
    editor->text->tag_add(u"bold"_s, TextPos{1, 0}, TextPos{1, 3});
    const size_t depth = TextAreaProbe::history(*editor->text).undo_depth();

    dialog->find_entry->set_text(QString());
    dialog->replace_entry->set_text(u"x"_s);
    dialog->do_replace();
    QCoreApplication::processEvents();

    QCOMPARE(TextAreaProbe::full_text(*editor->text), content + u'\n');
    // The tag survives, unlike after a search without a match, which rewrites the text: an empty
    // search stops before that.
    QCOMPARE(spans(*editor->text, u"bold"_s), u"[0,3)"_s);
    QCOMPARE(TextAreaProbe::history(*editor->text).undo_depth(), depth);
    QVERIFY(!editor->is_modified);
    QVERIFY(!editor->text->modified_flag());
}

void TestFindReplace::replace_button_keeps_window_open()
{
    start_with(u"le chat"_s);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QTest::mouseClick(dialog->find_entry, Qt::LeftButton);
    QTest::keyClicks(dialog->find_entry, u"chat"_s);
    QTest::mouseClick(dialog->replace_entry, Qt::LeftButton);
    QTest::keyClicks(dialog->replace_entry, u"chien"_s);
    QTest::mouseClick(button(dialog, u"Remplacer"_s), Qt::LeftButton);

    QCOMPARE(TextAreaProbe::full_text(*editor->text), u"le chien\n"_s);
    QCoreApplication::processEvents();
    // The window and both fields stay as they were, ready for another replacement.
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->find_entry->text(), u"chat"_s);
    QCOMPARE(dialog->replace_entry->text(), u"chien"_s);
}

void TestFindReplace::ctrl_f_opens_a_new_window_and_types_nothing()
{
    start_with(QStringLiteral("abc"));
    editor->show();
    QVERIFY(QTest::qWaitForWindowActive(editor));
    editor->text->setFocus();
    QTest::keyClick(editor->text, Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(QApplication::activeModalWidget());
    QWidget *first = QApplication::activeModalWidget();
    QCOMPARE(first->windowTitle(), QStringLiteral("Trouver / Remplacer"));
    // The shortcut's "f" must not reach the text.
    QCOMPARE(TextAreaProbe::content(*editor->text), QStringLiteral("abc"));
    first->close();
    // A deferred deletion otherwise waits for the event loop. Forcing it here removes the first
    // window before the next one is asked for.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Each time a new window, with empty fields.
    editor->find_replace();
    QTRY_VERIFY(QApplication::activeModalWidget());
    auto *second = qobject_cast<FindReplaceDialog *>(QApplication::activeModalWidget());
    QVERIFY(second);
    QVERIFY(second->find_entry->text().isEmpty());
    second->close();
}

void TestFindReplace::marks_outlive_the_window_and_follow_the_theme()
{
    start_with(QStringLiteral("le chat le chien"));
    dialog->find_entry->set_text(QStringLiteral("le"));
    dialog->do_find();
    dialog->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The marks remain once the window is gone, because the text's tag table holds them.
    QCOMPARE(TextAreaProbe::tag_table(*editor->text).ranges(QStringLiteral("found")).size(), size_t(2));
    editor->settings.theme = QStringLiteral("dark");
    // Changing the setting alone is not relied on; this call carries the theme to the tag's
    // colours, and the ranges must come through unchanged.
    editor->apply_theme();
    QCOMPARE(TextAreaProbe::tag_table(*editor->text).options(QStringLiteral("found")).background,
             QStringLiteral("#44475a"));
    QCOMPARE(TextAreaProbe::tag_table(*editor->text).ranges(QStringLiteral("found")).size(), size_t(2));
}

// Supplies main() with the QApplication that widgets need. The include after it brings in the
// meta-object code, required because the Q_OBJECT class is declared in a source file and not in a
// header.
QTEST_MAIN(TestFindReplace)
#include "test_find_replace.moc"
