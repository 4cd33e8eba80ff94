#include "support/editor_fixture.h"

#include "document/text_file_format.h"
#include "ui/settings_dialog.h"

#include <QDir>
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using Answer = Dialogs::Answer;
Q_DECLARE_METATYPE(Answer)

namespace {

QByteArray native(QByteArray lf_bytes)
{
    if (TextFileFormat::native_line_ending() == LineEnding::CrLf)
        lf_bytes.replace("\n", "\r\n");
    return lf_bytes;
}

} // namespace

class TestFileCommands : public QObject {
    Q_OBJECT

private slots:
    void the_question_guards_every_command_data();
    void the_question_guards_every_command();
    void a_failed_save_stops_the_pending_command_data();
    void a_failed_save_stops_the_pending_command();
    void yes_then_dismissing_the_open_dialog_keeps_the_save();
    void save_without_a_file_asks_for_a_name();
    void save_writes_the_full_text_even_unmodified();
    void failed_save_as_keeps_the_new_path_data();
    void failed_save_as_keeps_the_new_path();
    void open_refuses_a_file_whole_data();
    void open_refuses_a_file_whole();
    void open_replaces_the_document_undoably();
    void new_is_undoable_and_resets_the_status();
    void files_round_trip_byte_for_byte_data();
    void files_round_trip_byte_for_byte();
    void shortcuts_act_from_the_text_area();
    void the_close_request_asks_first();
    void autosave_saves_only_a_modified_document_with_a_file();
    void failed_autosave_reports_and_keeps_the_document_modified();
};

// command: "new", "open" or "quit"; with a modified document that has a file or not.
void TestFileCommands::the_question_guards_every_command_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("has_file");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("save_dialog_answered");
    QTest::addColumn<bool>("goes_ahead");
    QTest::addColumn<bool>("saved");
    for (const char *command : {"new", "open", "quit"}) {
        const QString c = QString::fromLatin1(command);
        QTest::addRow("%s cancel", command) << c << true << Answer::Cancel << false << false << false;
        QTest::addRow("%s no", command) << c << true << Answer::No << false << true << false;
        QTest::addRow("%s yes with file", command) << c << true << Answer::Yes << false << true << true;
        QTest::addRow("%s yes, name given", command) << c << false << Answer::Yes << true << true << true;
        QTest::addRow("%s yes, name dismissed", command) << c << false << Answer::Yes << false << false << false;
    }
}

void TestFileCommands::the_question_guards_every_command()
{
    QFETCH(QString, command);
    QFETCH(bool, has_file);
    QFETCH(Answer, answer);
    QFETCH(bool, save_dialog_answered);
    QFETCH(bool, goes_ahead);
    QFETCH(bool, saved);

    EditorFixture f;
    const QString doc = f.path(QStringLiteral("doc.txt"));
    const QString other = f.path(QStringLiteral("other.txt"));
    EditorFixture::write_bytes(other, "other text\n");
    if (has_file) {
        EditorFixture::write_bytes(doc, "old\n");
        f.answers->open_answers.enqueue(doc);
        f.editor->open_file();
    }
    f.type(QStringLiteral("changed "));
    QTRY_VERIFY(f.editor->is_modified);
    const QString before = f.editor->text->content();

    f.answers->question_answers.enqueue(answer);
    if (save_dialog_answered)
        f.answers->save_answers.enqueue(doc);
    if (command == u"open")
        f.answers->open_answers.enqueue(other);
    QPointer<TextEditor> alive(f.editor);
    if (command == u"new")
        f.editor->new_file();
    else if (command == u"open")
        f.editor->open_file();
    else
        f.editor->on_quit();
    // The answers belong to the editor: read them before a quit may delete it.
    QCOMPARE(f.answers->count(QStringLiteral("question")), 1);
    QCOMPARE(f.answers->shown.at(has_file ? 1 : 0).title, QStringLiteral("Enregistrer ?"));
    QCOMPARE(f.answers->shown.at(has_file ? 1 : 0).message,
             QStringLiteral("Le document a été modifié. Voulez-vous enregistrer ?"));
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (saved)
        QCOMPARE(EditorFixture::read_bytes(doc), native(before.toUtf8() + "\n"));

    if (command == u"quit") {
        QCOMPARE(alive.isNull(), goes_ahead);
        if (goes_ahead)
            f.editor = nullptr;
        else
            QVERIFY(f.editor->isVisible());
        return;
    }
    if (!goes_ahead) {
        QCOMPARE(f.editor->text->content(), before);
        QVERIFY(f.editor->is_modified);
        return;
    }
    QCOMPARE(f.editor->text->content(), command == u"new" ? QString() : QStringLiteral("other text\n"));
    QVERIFY(!f.editor->is_modified);
    QCoreApplication::processEvents();
    QVERIFY(!f.editor->is_modified);
    QVERIFY(!f.title().contains(u'*'));
}

void TestFileCommands::a_failed_save_stops_the_pending_command_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("new") << "new";
    QTest::newRow("open") << "open";
    QTest::newRow("quit") << "quit";
}

void TestFileCommands::a_failed_save_stops_the_pending_command()
{
    QFETCH(QString, command);
    EditorFixture f;
    QVERIFY(QDir(f.folder.path()).mkdir(QStringLiteral("folder")));
    f.type(QStringLiteral("precious"));
    QTRY_VERIFY(f.editor->is_modified);
    // Yes, then a name that cannot be written.
    f.answers->question_answers.enqueue(Answer::Yes);
    f.answers->save_answers.enqueue(f.path(QStringLiteral("folder")));
    f.answers->open_answers.enqueue(f.path(QStringLiteral("never.txt")));
    QPointer<TextEditor> alive(f.editor);
    if (command == u"new")
        f.editor->new_file();
    else if (command == u"open")
        f.editor->open_file();
    else
        f.editor->on_quit();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!alive.isNull());
    QCOMPARE(f.answers->count(QStringLiteral("error")), 1);
    QCOMPARE(f.answers->count(QStringLiteral("open")), 0);
    QCOMPARE(f.editor->text->content(), QStringLiteral("precious"));
    QVERIFY(f.editor->is_modified);
    QVERIFY(f.editor->isVisible());
}

void TestFileCommands::yes_then_dismissing_the_open_dialog_keeps_the_save()
{
    EditorFixture f;
    const QString path = f.path(QStringLiteral("kept.txt"));
    f.type(QStringLiteral("draft"));
    QTRY_VERIFY(f.editor->is_modified);
    f.answers->question_answers.enqueue(Answer::Yes);
    f.answers->save_answers.enqueue(path);
    f.editor->open_file();
    QCOMPARE(f.answers->count(QStringLiteral("open")), 1);
    QCOMPARE(EditorFixture::read_bytes(path), native("draft\n"));
    QCOMPARE(f.editor->text->content(), QStringLiteral("draft"));
    QCOMPARE(f.editor->current_file, path);
    QVERIFY(!f.editor->is_modified);
    QCOMPARE(f.title(), QStringLiteral("kept.txt - Velmor bêta 2"));
}

void TestFileCommands::save_without_a_file_asks_for_a_name()
{
    EditorFixture f;
    f.type(QStringLiteral("x"));
    QTRY_VERIFY(f.editor->is_modified);
    f.editor->save_file();
    QCOMPARE(f.answers->count(QStringLiteral("save")), 1);
    QVERIFY(!f.editor->current_file);
    QVERIFY(f.editor->is_modified);

    f.answers->save_answers.enqueue(f.path(QStringLiteral("note.txt")));
    f.editor->save_file();
    QCOMPARE(f.editor->current_file, f.path(QStringLiteral("note.txt")));
    QVERIFY(!f.editor->is_modified);
    QCOMPARE(f.title(), QStringLiteral("note.txt - Velmor bêta 2"));
}

void TestFileCommands::save_writes_the_full_text_even_unmodified()
{
    EditorFixture f;
    const QString path = f.path(QStringLiteral("empty.txt"));
    f.answers->save_answers.enqueue(path);
    f.editor->save_as();
    QCOMPARE(EditorFixture::read_bytes(path), native("\n"));
    EditorFixture::write_bytes(path, "changed on disk");
    f.editor->save_file();
    QCOMPARE(EditorFixture::read_bytes(path), native("\n"));
    QCOMPARE(f.answers->count(QStringLiteral("save")), 1);
}

void TestFileCommands::failed_save_as_keeps_the_new_path_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("a folder") << "folder";
    QTest::newRow("inside a missing folder") << "missing/note.txt";
}

void TestFileCommands::failed_save_as_keeps_the_new_path()
{
    QFETCH(QString, target);
    EditorFixture f;
    QVERIFY(QDir(f.folder.path()).mkdir(QStringLiteral("folder")));
    const QString old_path = f.path(QStringLiteral("old.txt"));
    EditorFixture::write_bytes(old_path, "old\n");
    f.answers->open_answers.enqueue(old_path);
    f.editor->open_file();
    f.type(QStringLiteral("new "));
    QTRY_VERIFY(f.editor->is_modified);
    const QString title = f.title();

    const QString bad = f.path(target);
    f.answers->save_answers.enqueue(bad);
    f.editor->save_as();
    QCOMPARE(f.answers->count(QStringLiteral("error")), 1);
    QCOMPARE(f.answers->shown.last().title, QStringLiteral("Erreur"));
    QVERIFY(!f.answers->shown.last().message.isEmpty());
    QCOMPARE(f.editor->current_file, bad);
    QVERIFY(f.editor->is_modified);
    QCOMPARE(f.title(), title);
    QCOMPARE(f.editor->text->content(), QStringLiteral("old\nnew "));
    QCOMPARE(EditorFixture::read_bytes(old_path), QByteArray("old\n"));

    // The next save goes to the new path again, without a dialog.
    f.editor->save_file();
    QCOMPARE(f.answers->count(QStringLiteral("save")), 1);
    QCOMPARE(f.answers->count(QStringLiteral("error")), 2);
}

void TestFileCommands::open_refuses_a_file_whole_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("in_message");
    QTest::newRow("latin-1") << QByteArray("caf\xE9 au lait\n") << "0xE9";
    QTest::newRow("overlong") << QByteArray("a\xC0\xAFz") << "0xC0";
    QTest::newRow("surrogate") << QByteArray("a\xED\xA0\x80z") << "0xED";
    QTest::newRow("missing file") << QByteArray() << "absent.txt";
}

void TestFileCommands::open_refuses_a_file_whole()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, in_message);
    EditorFixture f;
    f.type(QStringLiteral("kept"));
    QTRY_VERIFY(f.editor->is_modified);
    const QString title = f.title();
    const QString path = f.path(bytes.isEmpty() ? QStringLiteral("absent.txt") : QStringLiteral("bad.txt"));
    if (!bytes.isEmpty())
        EditorFixture::write_bytes(path, bytes);

    f.answers->question_answers.enqueue(Answer::No);
    f.answers->open_answers.enqueue(path);
    f.editor->open_file();
    QCOMPARE(f.answers->count(QStringLiteral("error")), 1);
    QCOMPARE(f.answers->shown.last().title, QStringLiteral("Erreur"));
    QVERIFY2(f.answers->shown.last().message.contains(in_message), qPrintable(f.answers->shown.last().message));
    QCOMPARE(f.editor->text->content(), QStringLiteral("kept"));
    QVERIFY(!f.editor->current_file);
    QVERIFY(f.editor->is_modified);
    QCOMPARE(f.title(), title);
}

void TestFileCommands::open_replaces_the_document_undoably()
{
    EditorFixture f;
    f.type(QStringLiteral("before"));
    const QString path = f.path(QStringLiteral("lettre.txt"));
    EditorFixture::write_bytes(path, "Chère Anne,\r\nà bientôt\r\n");
    f.answers->question_answers.enqueue(Answer::No);
    f.answers->open_answers.enqueue(path);
    f.editor->open_file();
    QCoreApplication::processEvents();

    QCOMPARE(f.editor->text->full_text(), QStringLiteral("Chère Anne,\nà bientôt\n\n"));
    QCOMPARE(f.editor->current_file, path);
    QVERIFY(!f.editor->is_modified);
    QCOMPARE(f.title(), QStringLiteral("lettre.txt - Velmor bêta 2"));
    QCOMPARE(f.editor->text->index_insert(), (TextPos{3, 0}));
    QCOMPARE(f.editor->status->text(), QStringLiteral("Ligne 3, Col 0 | Mots: 4"));

    f.editor->text->edit_undo();
    QCOMPARE(f.editor->text->content(), QString());
    f.editor->text->edit_undo();
    QCOMPARE(f.editor->text->content(), QStringLiteral("before"));
    QTRY_VERIFY(f.editor->is_modified);
}

void TestFileCommands::new_is_undoable_and_resets_the_status()
{
    EditorFixture f;
    f.type(QStringLiteral("some words here"));
    f.answers->question_answers.enqueue(Answer::No);
    f.editor->new_file();
    QCoreApplication::processEvents();
    QCOMPARE(f.editor->text->full_text(), QStringLiteral("\n"));
    QVERIFY(!f.editor->is_modified);
    QCOMPARE(f.title(), QStringLiteral("Sans titre - Velmor bêta 2"));
    QCOMPARE(f.editor->status->text(), QStringLiteral("Ligne 1, Col 0 | Mots: 0"));

    // Unmodified: New asks nothing.
    f.editor->new_file();
    QCOMPARE(f.answers->count(QStringLiteral("question")), 1);

    QTest::keyClick(f.editor->text, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f.editor->text->content(), QStringLiteral("some words here"));
    QTRY_VERIFY(f.editor->is_modified);
}

void TestFileCommands::files_round_trip_byte_for_byte_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("saved_lf");
    QTest::newRow("lf") << QByteArray("ab\nxy") << QByteArray("ab\nxy\n");
    QTest::newRow("crlf") << QByteArray("ab\r\nxy\r\n") << QByteArray("ab\nxy\n\n");
    QTest::newRow("lone cr") << QByteArray("ab\rxy") << QByteArray("ab\nxy\n");
    QTest::newRow("mixed") << QByteArray("a\r\nb\rc\nd") << QByteArray("a\nb\nc\nd\n");
    QTest::newRow("empty") << QByteArray() << QByteArray("\n");
    QTest::newRow("bom kept") << QByteArray("\xEF\xBB\xBFhi") << QByteArray("\xEF\xBB\xBFhi\n");
    QTest::newRow("structure-like characters")
        << QByteArray("a\xC2\xA0" "b\xE2\x80\xA8" "c\xE2\x80\xA9" "d\xEF\xB7\x90" "e\xEF\xBF\xBC" "f")
        << QByteArray("a\xC2\xA0" "b\xE2\x80\xA8" "c\xE2\x80\xA9" "d\xEF\xB7\x90" "e\xEF\xBF\xBC" "f\n");
    QTest::newRow("nul and astral") << QByteArray("x\0y\xF0\x9F\x98\x80z", 8) << QByteArray("x\0y\xF0\x9F\x98\x80z\n", 9);
}

void TestFileCommands::files_round_trip_byte_for_byte()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, saved_lf);
    EditorFixture f;
    const QString path = f.path(QStringLiteral("trip.txt"));
    EditorFixture::write_bytes(path, bytes);
    f.answers->open_answers.enqueue(path);
    f.editor->open_file();
    QVERIFY(f.answers->count(QStringLiteral("error")) == 0);
    f.editor->save_file();
    QCOMPARE(EditorFixture::read_bytes(path), native(saved_lf));
}

void TestFileCommands::shortcuts_act_from_the_text_area()
{
    EditorFixture f;
    QVERIFY(QTest::qWaitForWindowActive(f.editor));
    f.editor->text->setFocus();
    f.type(QStringLiteral("abc"));
    const QString path = f.path(QStringLiteral("keys.txt"));
    f.answers->save_answers.enqueue(path);
    QTest::keyClick(f.editor->text, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(EditorFixture::read_bytes(path), native("abc\n"));

    f.answers->open_answers.enqueue(path);
    QTest::keyClick(f.editor->text, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(f.answers->count(QStringLiteral("open")), 1);
    QTest::keyClick(f.editor->text, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(f.editor->text->content(), QString());
    QVERIFY(!f.editor->current_file);
}

void TestFileCommands::the_close_request_asks_first()
{
    EditorFixture f;
    f.type(QStringLiteral("unsaved"));
    QTRY_VERIFY(f.editor->is_modified);
    f.answers->question_answers.enqueue(Answer::Cancel);
    QVERIFY(!f.editor->close());
    QVERIFY(f.editor->isVisible());
    QCOMPARE(f.answers->count(QStringLiteral("question")), 1);

    QPointer<TextEditor> alive(f.editor);
    f.answers->question_answers.enqueue(Answer::No);
    f.editor->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(alive.isNull());
    f.editor = nullptr;
}

namespace {

// Ticks autosave in the real settings dialog and saves it, `times` times over.
void switch_autosave_on(TextEditor *editor, int times)
{
    for (int round = 0; round < times; ++round) {
        editor->open_settings();
        QWidget *settings = QApplication::activeModalWidget();
        QVERIFY(settings);
        const auto buttons = settings->findChildren<QAbstractButton *>();
        for (QAbstractButton *box : buttons) {
            if (box->text().startsWith(QStringLiteral("Autosave")) && !box->isChecked())
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
        }
        for (QAbstractButton *button : buttons) {
            if (button->text() == u"Enregistrer")
                QTest::mouseClick(button, Qt::LeftButton);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QVERIFY(editor->settings.autosave);
    // The main window takes the input back once the dialog is gone.
    editor->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(editor));
    QTRY_COMPARE(QApplication::activeWindow(), editor);
}

// Moves the keyboard focus from the text area to the toolbar's font box.
void focus_out(TextEditor *editor)
{
    editor->text->setFocus();
    QCoreApplication::processEvents();
    editor->font_box->setFocus();
    QCoreApplication::processEvents();
}

} // namespace

void TestFileCommands::autosave_saves_only_a_modified_document_with_a_file()
{
    EditorFixture f;
    QVERIFY(QTest::qWaitForWindowActive(f.editor));
    switch_autosave_on(f.editor, 3);

    // No file yet: nothing is written and no dialog opens.
    f.type(QStringLiteral("draft"));
    focus_out(f.editor);
    QCOMPARE(f.answers->count(QStringLiteral("save")), 0);

    const QString path = f.path(QStringLiteral("auto.txt"));
    f.answers->save_answers.enqueue(path);
    f.editor->save_as();
    // Unchanged since the save: not written again.
    EditorFixture::write_bytes(path, "marker");
    focus_out(f.editor);
    QCOMPARE(EditorFixture::read_bytes(path), QByteArray("marker"));

    f.editor->text->setFocus();
    f.type(QStringLiteral("!"));
    QTRY_VERIFY(f.editor->is_modified);
    focus_out(f.editor);
    QCOMPARE(EditorFixture::read_bytes(path), native("draft!\n"));
    QVERIFY(!f.editor->is_modified);
    QCOMPARE(f.title(), QStringLiteral("auto.txt - Velmor bêta 2"));
}

void TestFileCommands::failed_autosave_reports_and_keeps_the_document_modified()
{
    EditorFixture f;
    QVERIFY(QTest::qWaitForWindowActive(f.editor));
    QVERIFY(QDir(f.folder.path()).mkdir(QStringLiteral("folder")));
    {
        // Saved without being shown, so no window activation comes in between.
        SettingsDialog settings(*f.editor);
        settings.autosave_check->setChecked(true);
        settings.save_settings();
    }
    f.editor->current_file = f.path(QStringLiteral("folder"));
    f.editor->text->setFocus();
    f.type(QStringLiteral("text"));
    QTRY_VERIFY(f.editor->is_modified);
    for (int attempt = 1; attempt <= 2; ++attempt) {
        focus_out(f.editor);
        QCOMPARE(f.answers->count(QStringLiteral("error")), attempt);
        QVERIFY(f.editor->is_modified);
        QCOMPARE(f.editor->text->content(), QStringLiteral("text"));
    }
}

QTEST_MAIN(TestFileCommands)
#include "test_file_commands.moc"
