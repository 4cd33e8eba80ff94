/*
 * Checks an editor window from the outside: its title, size, stacking of areas, modified flag,
 * selection and scroll bar. Each test body builds its own EditorFixture, so no window state passes
 * from one test or data row to the next. Tests act through key events or direct calls on the
 * window's parts, then read its members. Where an effect may arrive by the event loop, they run
 * the loop or retry before judging.
 */
#include "support/editor_fixture.h"
#include "support/text_area_probe.h"

#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

// Reaches the editor's private operations.
struct TextEditorProbe {
    // Reaching a private member this way depends on TextEditor naming this struct as a friend, so
    // renaming either side breaks the build.
    static std::optional<TextArea::Selection> selection(TextEditor &editor) { return editor._get_selection(); }
};

class TestTextEditor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void starts_titled_velmor_until_the_first_change();
    void window_geometry();
    void areas_stack_from_top_to_bottom();
    void title_shows_the_file_base_name_data();
    void title_shows_the_file_base_name();
    void display_changes_leave_the_document_unmodified();
    void undoing_every_change_keeps_the_document_modified();
    void get_selection_gives_positions_or_none();
    void the_scrollbar_stays_shown_and_follows_the_text();
};

void TestTextEditor::starts_titled_velmor_until_the_first_change()
{
    EditorFixture f;
    QCOMPARE(f.title(), QStringLiteral("Velmor"));
    QVERIFY(!f.editor->is_modified);
    QVERIFY(!f.editor->current_file);
    QCOMPARE(f.editor->current_font, QStringLiteral("Arial"));
    QCOMPARE(f.editor->current_size, QStringLiteral("12"));
    QCOMPARE(f.editor->settings.theme, QStringLiteral("light"));
    QVERIFY(!f.editor->settings.autosave);

    f.type(QStringLiteral("a"));
    QTRY_COMPARE(f.title(), QStringLiteral("Sans titre* - Velmor bêta 2"));
    QVERIFY(f.editor->is_modified);
    f.type(QStringLiteral("b"));
    // Compared at once, without a retry: the first letter already set this title, and the second
    // must not alter it.
    QCOMPARE(f.title(), QStringLiteral("Sans titre* - Velmor bêta 2"));
}

void TestTextEditor::window_geometry()
{
    EditorFixture f;
    QCOMPARE(f.editor->size(), QSize(1000, 700));
    QCOMPARE(f.editor->minimumSize(), QSize(700, 400));
    f.editor->resize(300, 200);
    // Qt holds a top-level widget to its minimum size, so asking for 300 by 200 gives 700 by 400.
    QCOMPARE(f.editor->size(), QSize(700, 400));
}

void TestTextEditor::areas_stack_from_top_to_bottom()
{
    EditorFixture f;
    // Positions relative to different parents can't be compared, so each one is mapped to the
    // window's coordinates first.
    const auto top_of = [&](QWidget *w) { return w->mapTo(f.editor, QPoint(0, 0)).y(); };
    QVERIFY(top_of(f.editor->menuBar()) < top_of(f.editor->bold_btn));
    QVERIFY(top_of(f.editor->bold_btn) < top_of(f.editor->text));
    QVERIFY(top_of(f.editor->text) < top_of(f.editor->status));
    // The editing area takes the height the two strips leave.
    QVERIFY(f.editor->text->height() > 500);
    QCOMPARE(f.editor->status->text(), QStringLiteral("Ligne 1, Col 0 | Mots: 0"));
    QVERIFY(!f.editor->copyright->text().isEmpty());
}

void TestTextEditor::title_shows_the_file_base_name_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("modified");
    QTest::addColumn<QString>("title");
    QTest::newRow("letter") << "/home/anne/lettre.txt" << false << "lettre.txt - Velmor bêta 2";
    QTest::newRow("modified") << "/home/anne/lettre.txt" << true << "lettre.txt* - Velmor bêta 2";
    // The whole last part of the path is expected; cutting at either dot would fail here.
    QTest::newRow("two dots") << "/srv/archive.tar.gz" << false << "archive.tar.gz - Velmor bêta 2";
    QTest::newRow("no extension") << "/srv/README" << false << "README - Velmor bêta 2";
}

void TestTextEditor::title_shows_the_file_base_name()
{
    QFETCH(QString, path);
    QFETCH(bool, modified);
    QFETCH(QString, title);
    EditorFixture f;
    f.editor->current_file = path;
    f.editor->is_modified = modified;
    f.editor->update_title();
    QCOMPARE(f.title(), title);
}

void TestTextEditor::display_changes_leave_the_document_unmodified()
{
    EditorFixture f;
    f.editor->text->insert(TextPos{1, 0}, QStringLiteral("un deux trois"));
    // Lets anything the insertion queued run before the flag is cleared. A notice arriving later
    // would set the flag again and blame the display changes for it.
    QCoreApplication::processEvents();
    f.editor->is_modified = false;
    f.editor->update_title();
    const QString title = f.title();

    f.editor->text->set_cursor(2, 0);
    f.editor->toggle_bold();
    f.editor->set_alignment(QStringLiteral("center"));
    f.editor->current_size = QStringLiteral("20");
    f.editor->apply_font();
    f.editor->settings.theme = QStringLiteral("dark");
    f.editor->apply_theme();
    // Gives a change notice queued by the calls above its chance to set the flag, so the checks
    // can't pass merely by running too early.
    QCoreApplication::processEvents();

    QVERIFY(!f.editor->is_modified);
    QCOMPARE(f.title(), title);
}

void TestTextEditor::undoing_every_change_keeps_the_document_modified()
{
    EditorFixture f;
    f.type(QStringLiteral("abc"));
    QTRY_VERIFY(f.editor->is_modified);
    // One Ctrl+Z is expected to empty the text, so the three typed letters must form a single undo
    // step.
    QTest::keyClick(f.editor->text, Qt::Key_Z, Qt::ControlModifier);
    QCoreApplication::processEvents();
    QCOMPARE(TextAreaProbe::content(*f.editor->text), QString());
    QVERIFY(f.editor->is_modified);
    QCOMPARE(f.title(), QStringLiteral("Sans titre* - Velmor bêta 2"));
}

void TestTextEditor::get_selection_gives_positions_or_none()
{
    EditorFixture f;
    f.editor->text->insert(TextPos{1, 0}, QStringLiteral("first\nsecond line\nthird\nfourth"));
    QVERIFY(!TextEditorProbe::selection(*f.editor));
    // Sixth character of line 2 to the start of line 4, selected with the keyboard.
    f.editor->text->set_insert(TextPos{2, 5});
    QTest::keyClick(f.editor->text, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(f.editor->text, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(f.editor->text, Qt::Key_Home, Qt::ShiftModifier);
    const auto selection = TextEditorProbe::selection(*f.editor);
    QVERIFY(selection);
    QCOMPARE(selection->first.to_string(), QStringLiteral("2.5"));
    QCOMPARE(selection->second.to_string(), QStringLiteral("4.0"));
}

void TestTextEditor::the_scrollbar_stays_shown_and_follows_the_text()
{
    EditorFixture f;
    QScrollBar *bar = f.editor->scroll_y;
    QVERIFY(bar->isVisible());
    // 12 pixels short of the editing area's top and bottom.
    const QWidget *frame = bar->parentWidget();
    QCOMPARE(bar->geometry().top(), 12);
    // QRect::bottom() is top + height - 1, hence the extra 1: in a frame 500 high, a bottom of 487
    // leaves 500 - 487 - 1 = 12 pixels.
    QCOMPARE(frame->height() - bar->geometry().bottom() - 1, 12);
    QCOMPARE(frame->width() - bar->geometry().right() - 1, 0);

    QString lines;
    for (int i = 0; i < 300; ++i)
        lines += QStringLiteral("line %1\n").arg(i);
    QCOMPARE(bar->maximum(), 0);
    f.editor->text->insert(TextPos{1, 0}, lines);
    // The range may grow only once the new text is laid out, so this waits. The outer bar must
    // agree as soon as it has.
    QTRY_VERIFY(f.editor->text->verticalScrollBar()->maximum() > 0);
    QCOMPARE(bar->maximum(), f.editor->text->verticalScrollBar()->maximum());
    // The coupling is tried both ways: the outer bar moves the text here, then the text's own bar
    // moves the outer one.
    bar->setValue(bar->maximum());
    QCOMPARE(f.editor->text->verticalScrollBar()->value(), bar->maximum());
    f.editor->text->verticalScrollBar()->setValue(0);
    QCOMPARE(bar->value(), 0);
    QVERIFY(!f.editor->text->horizontalScrollBar()->isVisible());
}

QTEST_MAIN(TestTextEditor)
#include "test_text_editor.moc"
