#include "support/editor_fixture.h"
#include "support/text_area_probe.h"

#include "document/file/text_file_format.h"
#include "system/file_stamp.h"
#include "ui/settings_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMap>
#include <QMimeData>
#include <QProcess>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using Answer = Dialogs::Answer;
// Test data travels through QVariant, so the enum has to be a known metatype before it can be a
// table column.
Q_DECLARE_METATYPE(Answer)

namespace {

// Turns expected bytes written with "\n" into what a save produces on this platform. The input
// must not hold "\r\n" already: on a CRLF platform it would become "\r\r\n". The parameter is a
// copy, so the caller's bytes stay as they are.
QByteArray native(QByteArray lf_bytes)
{
    if (TextFileFormat::native_line_ending() == LineEnding::CrLf)
        lf_bytes.replace("\n", "\r\n");
    return lf_bytes;
}

// Another program changes the file at `path`: rewrites it longer ("rewrite"), puts a new
// file of the same size in its place ("replace"), rewrites it at the same size with an older
// date ("backdate"), deletes it ("delete") or puts a link to another file in its place
// ("link").
bool change_on_disk(const QString &change, const QString &path)
{
#ifdef Q_OS_UNIX
    // "xyz\n" has the same 4 bytes in length as the "abc\n" the test starts from, so the size
    // cannot give the change away. "replace" builds a second file and moves it over the name,
    // while "backdate" writes into the existing one and makes it look older. The ".autre" name in
    // "link" also appears in the question the test expects.
    const QMap<QString, QString> commands = {
        {QStringLiteral("rewrite"), QStringLiteral("printf 'autre version\\n' > \"$0\"")},
        {QStringLiteral("replace"), QStringLiteral("printf 'xyz\\n' > \"$0.new\" && mv \"$0.new\" \"$0\"")},
        {QStringLiteral("backdate"),
         QStringLiteral("printf 'xyz\\n' > \"$0\" && touch -d '2001-01-01 00:00:00' \"$0\"")},
        {QStringLiteral("delete"), QStringLiteral("rm \"$0\"")},
        {QStringLiteral("link"), QStringLiteral("printf 'autre\\n' > \"$0.autre\" && ln -sf \"$0.autre\" \"$0\"")},
    };
    QProcess other;
    // With "sh -c", the argument after the script becomes $0. The path thus never becomes part of
    // the script's text, and spaces or quotes in it need no escaping.
    other.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), commands.value(change), path});
    // The exit code means something only after a normal exit, so that is checked first. The &&
    // chains in the scripts make a failed first command show up in this code.
    return other.waitForFinished() && other.exitStatus() == QProcess::NormalExit && other.exitCode() == 0;
#else
    // Windows has no shell to run them: the same changes, made here.
    if (change == u"rewrite") {
        EditorFixture::write_bytes(path, "autre version\n");
        return true;
    }
    if (change == u"replace") {
        // QSaveFile writes to a temporary file and renames it on commit, so a new file takes the
        // name just as mv does in the shell version.
        QSaveFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("xyz\n") == 4 && file.commit();
    }
    if (change == u"backdate") {
        EditorFixture::write_bytes(path, "xyz\n");
        QFile file(path);
        // A file's time can be set only while it is open. ReadWrite keeps the bytes just written,
        // where WriteOnly alone would empty the file.
        return file.open(QIODevice::ReadWrite)
            && file.setFileTime(QDateTime(QDate(2001, 1, 1), QTime(0, 0)), QFileDevice::FileModificationTime);
    }
    // "link" ends up here too and gives false; the table offers that change on Unix only.
    return change == u"delete" && QFile::remove(path);
#endif
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills a table for the
// slot named without that ending, which then runs once per row with a fresh fixture. Columns are
// fetched by name and exact type, so a renamed or retyped column has to change in both slots.
class TestFileCommands : public QObject {
    Q_OBJECT

private Q_SLOTS:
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
    void autosave_waits_for_the_answer_data();
    void autosave_waits_for_the_answer();
    void a_file_changed_on_disk_is_not_overwritten_silently_data();
    void a_file_changed_on_disk_is_not_overwritten_silently();
    void a_dropped_file_opens_as_ctrl_o_would_data();
    void a_dropped_file_opens_as_ctrl_o_would();
    void dropping_on_the_text_area_opens_the_first_file_data();
    void dropping_on_the_text_area_opens_the_first_file();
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
    // Five rows for each of three commands. The save dialog matters only without a file: Yes then
    // needs a name as well, and dismissing that dialog has to stop the command just as Cancel
    // does.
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
    // Taken without the closing line end, which is why a "\n" is added when this is compared with
    // the saved file. With a file it reads "oldchanged ", because opening leaves the caret at the
    // end of the text.
    const QString before = TextAreaProbe::content(*f.editor->text);

    f.answers->question_answers.enqueue(answer);
    if (save_dialog_answered)
        f.answers->save_answers.enqueue(doc);
    if (command == u"open")
        f.answers->open_answers.enqueue(other);
    // A QPointer turns null when its object is destroyed, so it can be asked about the window
    // after a quit, when f.editor might dangle.
    QPointer<TextEditor> alive(f.editor);
    if (command == u"new")
        f.editor->new_file();
    else if (command == u"open")
        f.editor->open_file();
    else
        f.editor->on_quit();
    // The answers belong to the editor: read them before a quit may delete it.
    QCOMPARE(f.answers->count(QStringLiteral("question")), 1);
    // Opening doc.txt during the setup already showed one dialog. The question is therefore entry
    // 1 when there is a file and entry 0 otherwise.
    QCOMPARE(f.answers->shown.at(has_file ? 1 : 0).title, QStringLiteral("Enregistrer ?"));
    QCOMPARE(f.answers->shown.at(has_file ? 1 : 0).message,
             QStringLiteral("Le document a été modifié. Voulez-vous enregistrer ?"));
    QCoreApplication::processEvents();
    // processEvents() may leave deferred deletions waiting. This carries them out, so that the
    // check on the window's life below does not depend on timing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (saved)
        QCOMPARE(EditorFixture::read_bytes(doc), native(before.toUtf8() + "\n"));

    if (command == u"quit") {
        QCOMPARE(alive.isNull(), goes_ahead);
        // The window no longer exists, so the fixture must not keep a pointer to it for its own
        // clean-up.
        if (goes_ahead)
            f.editor = nullptr;
        else
            QVERIFY(f.editor->isVisible());
        return;
    }
    if (!goes_ahead) {
        QCOMPARE(TextAreaProbe::content(*f.editor->text), before);
        QVERIFY(f.editor->is_modified);
        return;
    }
    QCOMPARE(TextAreaProbe::content(*f.editor->text), command == u"new" ? QString() : QStringLiteral("other text"));
    QVERIFY(!f.editor->is_modified);
    // The flag is checked before and after the pending events: a notice of the text change that
    // arrives late must not mark the freshly loaded document as modified.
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
    // The name is that of an existing folder, so writing to it has to fail even though the dialog
    // itself was answered.
    f.answers->save_answers.enqueue(f.path(QStringLiteral("folder")));
    // This answer is there to stay unused. If the command went on after the failed save, the open
    // dialog would be shown and the count of 0 below would catch it.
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
    QCOMPARE(TextAreaProbe::content(*f.editor->text), QStringLiteral("precious"));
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
    // Runs question, save dialog, write and open dialog in that order. No open answer is queued,
    // so the last dialog is dismissed; by then the save is done, and the path, title and flag have
    // to stay as the save left them.
    f.editor->open_file();
    QCOMPARE(f.answers->count(QStringLiteral("open")), 1);
    QCOMPARE(EditorFixture::read_bytes(path), native("draft\n"));
    QCOMPARE(TextAreaProbe::content(*f.editor->text), QStringLiteral("draft"));
    QCOMPARE(f.editor->current_file, path);
    QVERIFY(!f.editor->is_modified);
    QCOMPARE(f.title(), QStringLiteral("kept.txt - Velmor bêta 2"));
}

void TestFileCommands::save_without_a_file_asks_for_a_name()
{
    EditorFixture f;
    f.type(QStringLiteral("x"));
    QTRY_VERIFY(f.editor->is_modified);
    // No name is queued, so the dialog counts as dismissed. The document keeps having no file and
    // stays modified, which makes the second attempt below ask again.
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
    // An empty document still has its closing line end, so the file gets one line end rather than
    // no bytes.
    f.editor->save_as();
    QCOMPARE(EditorFixture::read_bytes(path), native("\n"));
    // Both saves write the same bytes, so reading the file cannot prove the second one happened.
    // The stamp taken in between can, because it tells one file from another under the same name.
    const std::optional<FileStamp> first = FileStamp::of(path);
    f.editor->save_file();
    QCOMPARE(EditorFixture::read_bytes(path), native("\n"));
    // Written again: a new file took the name.
    QVERIFY(first && !FileStamp::of(path)->same_file(*first));
    QCOMPARE(f.answers->count(QStringLiteral("save")), 1);
    QCOMPARE(f.answers->count(QStringLiteral("question")), 0);
}

void TestFileCommands::failed_save_as_keeps_the_new_path_data()
{
    QTest::addColumn<QString>("target");
    // The test creates "folder" but not "missing", so the first row fails because the target is a
    // directory and the second because there is no directory to write in.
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
    // Taken while old.txt is open and modified. The title has to read the same after the failure,
    // although the path behind it changes.
    const QString title = f.title();

    const QString bad = f.path(target);
    f.answers->save_answers.enqueue(bad);
    f.editor->save_as();
    QCOMPARE(f.answers->count(QStringLiteral("error")), 1);
    QCOMPARE(f.answers->shown.last().title, QStringLiteral("Erreur"));
    QVERIFY(!f.answers->shown.last().message.isEmpty());
    // The new path is kept although nothing was written there. The flag stays set, and the old
    // file keeps its bytes.
    QCOMPARE(f.editor->current_file, bad);
    QVERIFY(f.editor->is_modified);
    QCOMPARE(f.title(), title);
    QCOMPARE(TextAreaProbe::content(*f.editor->text), QStringLiteral("oldnew "));
    QCOMPARE(EditorFixture::read_bytes(old_path), QByteArray("old\n"));

    // The next save goes to the new path again, without a dialog.
    f.editor->save_file();
    // The dialog count stays at 1 while the errors rise to 2: the second save used the remembered
    // path and failed on it again.
    QCOMPARE(f.answers->count(QStringLiteral("save")), 1);
    QCOMPARE(f.answers->count(QStringLiteral("error")), 2);
}

void TestFileCommands::open_refuses_a_file_whole_data()
{
    QTest::addColumn<QString>("file"); // a name in the test's folder, or the path of a device
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("in_message");
    // In the three rows with invalid UTF-8 the message has to name the byte at which decoding
    // fails. Here 0xE9 opens a longer sequence, but a space follows where a continuation byte is
    // needed.
    QTest::newRow("latin-1") << "bad.txt" << QByteArray("caf\xE9 au lait\n") << "0xE9";
    QTest::newRow("overlong") << "bad.txt" << QByteArray("a\xC0\xAFz") << "0xC0";
    QTest::newRow("surrogate") << "bad.txt" << QByteArray("a\xED\xA0\x80z") << "0xED";
    QTest::newRow("missing file") << "absent.txt" << QByteArray() << "absent.txt";
#ifdef Q_OS_UNIX
    // Neither of these may be read like a file: a pipe can keep the reader waiting, and /dev/zero
    // never comes to an end. The editor has to tell by the kind of file, and the message has to
    // name that kind.
    QTest::newRow("named pipe with a writer waiting") << "fifo" << QByteArray() << "tube nommé";
    QTest::newRow("/dev/zero") << "/dev/zero" << QByteArray() << "périphérique";
#endif
    QTest::newRow("a terabyte") << "sparse" << QByteArray() << "trop volumineux pour la mémoire";
}

void TestFileCommands::open_refuses_a_file_whole()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, in_message);
    EditorFixture f;
    f.type(QStringLiteral("kept"));
    QTRY_VERIFY(f.editor->is_modified);
    const QString title = f.title();
    // A name with a leading slash is a device and is used as it stands; other names are placed in
    // the fixture's folder.
    const QString path = file.startsWith(u'/') ? file : f.path(file);
    if (!bytes.isEmpty())
        EditorFixture::write_bytes(path, bytes);
    QProcess writer;
    // The shell blocks on opening the pipe until a reader comes, and a refused file never gets
    // one. A failing QCOMPARE returns from the function at once, so the process is stopped by a
    // guard and not by a last line that might be skipped. In rows that start no process this does
    // nothing.
    const auto stop_writer = qScopeGuard([&writer] {
        writer.kill();
        writer.waitForFinished();
    });
#ifdef Q_OS_UNIX
    if (file == u"fifo") {
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0644), 0);
        // Hands over a text as soon as a reader opens the pipe.
        writer.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("printf texte > \"$0\""), path});
        QVERIFY(writer.waitForStarted());
    }
#endif
    if (file == u"sparse") {
        QFile sparse(path);
        QVERIFY(sparse.open(QIODevice::WriteOnly));
        // Growing a file by resize leaves a hole on file systems that support it, so the
        // 1,099,511,627,776 bytes take up almost no disk space. The cast matters: shifting a
        // 32-bit int by 40 is undefined.
        QVERIFY(sparse.resize(qint64(1) << 40));
    }

    // No lets the command go on to the open dialog without saving, so whatever changes afterwards
    // would come from the refused file. The text, path, flag and title all have to stay.
    f.answers->question_answers.enqueue(Answer::No);
    f.answers->open_answers.enqueue(path);
    f.editor->open_file();
    QCOMPARE(f.answers->count(QStringLiteral("error")), 1);
    QCOMPARE(f.answers->shown.last().title, QStringLiteral("Erreur"));
    QVERIFY2(f.answers->shown.last().message.contains(in_message), qPrintable(f.answers->shown.last().message));
    QCOMPARE(TextAreaProbe::content(*f.editor->text), QStringLiteral("kept"));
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

    // The file's last line end is the document's closing one.
    QCOMPARE(TextAreaProbe::full_text(*f.editor->text), QStringLiteral("Chère Anne,\nà bientôt\n"));
    QCOMPARE(f.editor->current_file, path);
    QVERIFY(!f.editor->is_modified);
    QCOMPARE(f.title(), QStringLiteral("lettre.txt - Velmor bêta 2"));
    // Lines count from 1 and columns from 0, so the caret behind the nine characters of "à
    // bientôt" is at 2, 9. The extra parentheses keep the macro from splitting its arguments at
    // the comma inside the braces.
    QCOMPARE(f.editor->text->insert_position(), (TextPos{2, 9}));
    QCOMPARE(f.editor->status->text(), QStringLiteral("Ligne 2, Col 9 | Mots: 4"));

    // Opening takes two undo steps: the first undo removes the file's text and leaves the document
    // empty, the second brings back what was there before.
    f.editor->text->edit_undo();
    QCOMPARE(TextAreaProbe::content(*f.editor->text), QString());
    f.editor->text->edit_undo();
    QCOMPARE(TextAreaProbe::content(*f.editor->text), QStringLiteral("before"));
    QTRY_VERIFY(f.editor->is_modified);
}

void TestFileCommands::new_is_undoable_and_resets_the_status()
{
    EditorFixture f;
    f.type(QStringLiteral("some words here"));
    f.answers->question_answers.enqueue(Answer::No);
    f.editor->new_file();
    QCoreApplication::processEvents();
    // The full text of an empty document is its closing line end alone, while content() gives an
    // empty string.
    QCOMPARE(TextAreaProbe::full_text(*f.editor->text), QStringLiteral("\n"));
    QVERIFY(!f.editor->is_modified);
    QCOMPARE(f.title(), QStringLiteral("Sans titre - Velmor bêta 2"));
    QCOMPARE(f.editor->status->text(), QStringLiteral("Ligne 1, Col 0 | Mots: 0"));

    // Unmodified: New asks nothing.
    f.editor->new_file();
    // Still the one question from the first New.
    QCOMPARE(f.answers->count(QStringLiteral("question")), 1);

    // A single undo is enough, as New only removed text. It also shows that the second New, on a
    // document already empty, left no step of its own to undo.
    QTest::keyClick(f.editor->text, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(TextAreaProbe::content(*f.editor->text), QStringLiteral("some words here"));
    QTRY_VERIFY(f.editor->is_modified);
}

void TestFileCommands::files_round_trip_byte_for_byte_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Written with "\n" and passed through native() before comparing. "\n", "\r\n" and a lone "\r"
    // each count as one line end, and a save puts a closing one after the last line. "ab\nxy"
    // therefore gains a byte, whereas "ab\n\n" keeps its empty last line and gains nothing.
    QTest::addColumn<QByteArray>("saved_lf");
    QTest::newRow("lf") << QByteArray("ab\nxy") << QByteArray("ab\nxy\n");
    QTest::newRow("lf at the end") << QByteArray("ab\nxy\n") << QByteArray("ab\nxy\n");
    QTest::newRow("crlf") << QByteArray("ab\r\nxy\r\n") << QByteArray("ab\nxy\n");
    QTest::newRow("empty last line") << QByteArray("ab\n\n") << QByteArray("ab\n\n");
    QTest::newRow("lone cr") << QByteArray("ab\rxy") << QByteArray("ab\nxy\n");
    QTest::newRow("mixed") << QByteArray("a\r\nb\rc\nd") << QByteArray("a\nb\nc\nd\n");
    QTest::newRow("empty") << QByteArray() << QByteArray("\n");
    QTest::newRow("one line end") << QByteArray("\n") << QByteArray("\n");
    QTest::newRow("two line ends") << QByteArray("\r\n\r\n") << QByteArray("\n\n");
    QTest::newRow("bom kept") << QByteArray("\xEF\xBB\xBFhi") << QByteArray("\xEF\xBB\xBFhi\n");
    // The literals are split after each escape because a hex escape takes in every hex digit that
    // follows: "\xA0b" would be read as one number. All of these characters have to come back
    // unchanged.
    QTest::newRow("structure-like characters") << QByteArray("a\xC2\xA0"
                                                             "b\xE2\x80\xA8"
                                                             "c\xE2\x80\xA9"
                                                             "d\xEF\xB7\x90"
                                                             "e\xEF\xBF\xBC"
                                                             "f")
                                               << QByteArray("a\xC2\xA0"
                                                             "b\xE2\x80\xA8"
                                                             "c\xE2\x80\xA9"
                                                             "d\xEF\xB7\x90"
                                                             "e\xEF\xBF\xBC"
                                                             "f\n");
    // The length is given because the bytes contain a NUL, at which a plain C string would end: x,
    // NUL, y, four bytes and z make 8, and the line end makes 9.
    QTest::newRow("nul and astral") << QByteArray("x\0y\xF0\x9F\x98\x80z", 8)
                                    << QByteArray("x\0y\xF0\x9F\x98\x80z\n", 9);
}

// Open then Save, twice over, as with autosave session after session: the file keeps its
// bytes after the first save.
void TestFileCommands::files_round_trip_byte_for_byte()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, saved_lf);
    EditorFixture f;
    const QString path = f.path(QStringLiteral("trip.txt"));
    EditorFixture::write_bytes(path, bytes);
    // The second round opens what the first one saved. A save that added a line end each time
    // would match in round one and be one too long in round two.
    for (int session = 1; session <= 2; ++session) {
        f.answers->open_answers.enqueue(path);
        f.editor->open_file();
        QCOMPARE(f.answers->count(QStringLiteral("error")), 0);
        f.editor->save_file();
        QCOMPARE(EditorFixture::read_bytes(path), native(saved_lf));
    }
}

void TestFileCommands::shortcuts_act_from_the_text_area()
{
    EditorFixture f;
    // Shortcuts are matched only in the active window, so the test waits for that before sending
    // any keys.
    QVERIFY(QTest::qWaitForWindowActive(f.editor));
    f.editor->text->setFocus();
    f.type(QStringLiteral("abc"));
    const QString path = f.path(QStringLiteral("keys.txt"));
    f.answers->save_answers.enqueue(path);
    // The document has no file yet, so the shortcut goes through the save dialog. That also clears
    // the modified flag, and the two shortcuts below can act without a question.
    QTest::keyClick(f.editor->text, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(EditorFixture::read_bytes(path), native("abc\n"));

    f.answers->open_answers.enqueue(path);
    QTest::keyClick(f.editor->text, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(f.answers->count(QStringLiteral("open")), 1);
    QTest::keyClick(f.editor->text, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(TextAreaProbe::content(*f.editor->text), QString());
    QVERIFY(!f.editor->current_file);
}

void TestFileCommands::the_close_request_asks_first()
{
    EditorFixture f;
    f.type(QStringLiteral("unsaved"));
    QTRY_VERIFY(f.editor->is_modified);
    f.answers->question_answers.enqueue(Answer::Cancel);
    // close() returns false when the window turns the request down, as it must after Cancel.
    QVERIFY(!f.editor->close());
    QVERIFY(f.editor->isVisible());
    QCOMPARE(f.answers->count(QStringLiteral("question")), 1);

    QPointer<TextEditor> alive(f.editor);
    // No gives up the text, so the window closes and its deletion is only scheduled; the flush
    // below makes it happen before the pointer is checked.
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
        // open_settings() returns while the dialog is still up, so the dialog is picked up here as
        // the active modal window and operated from outside.
        QWidget *settings = QApplication::activeModalWidget();
        // A failed QVERIFY returns only from this helper. The calling test is marked as failed but
        // runs on.
        QVERIFY(settings);
        const auto buttons = settings->findChildren<QAbstractButton *>();
        // A box already ticked is left alone, or the second round would switch autosave off again.
        // The click lands near the left edge because a check box reacts only over its mark and
        // label, and the middle of a wide one may be empty.
        for (QAbstractButton *box : buttons) {
            if (box->text().startsWith(QStringLiteral("Autosave")) && !box->isChecked())
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
        }
        // A second pass, so that the box is ticked before the dialog is saved whatever order the
        // buttons are found in.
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
    // The text area has to hold the focus first, otherwise there would be no focus to lose and
    // autosave would not be triggered. Events are processed after each move so that both take
    // effect in turn.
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
    // Saving the settings three times must leave autosave on and must not change what a single
    // loss of focus does.
    switch_autosave_on(f.editor, 3);

    // No file yet: nothing is written and no dialog opens.
    f.type(QStringLiteral("draft"));
    focus_out(f.editor);
    QCOMPARE(f.answers->count(QStringLiteral("save")), 0);

    const QString path = f.path(QStringLiteral("auto.txt"));
    f.answers->save_answers.enqueue(path);
    // Gives the document a file and clears its modified flag, the two things autosave looks at.
    f.editor->save_as();
    // Unchanged since the save: not written again.
    const std::optional<FileStamp> saved = FileStamp::of(path);
    QVERIFY(saved);
    focus_out(f.editor);
    // The bytes would be equal either way; an unchanged stamp shows that the file was not written
    // at all.
    QCOMPARE(FileStamp::of(path), saved);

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
    // Saved without being shown, so no window activation comes in between.
    EditorFixture::switch_autosave_on(f.editor);
    // Set directly, without a dialog: the path names a folder, so each autosave of this document
    // fails.
    f.editor->current_file = f.path(QStringLiteral("folder"));
    f.editor->text->setFocus();
    f.type(QStringLiteral("text"));
    QTRY_VERIFY(f.editor->is_modified);
    // The second attempt matters: after one failure autosave has to stay on, with the document
    // still modified, so that leaving the text area tries again and reports again.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        focus_out(f.editor);
        QCOMPARE(f.answers->count(QStringLiteral("error")), attempt);
        QVERIFY(f.editor->is_modified);
        QCOMPARE(TextAreaProbe::content(*f.editor->text), QStringLiteral("text"));
    }
}

// The question and the error box take the keyboard focus from the text area, as the real ones
// do: that focus loss must not save what the user is being asked about. Other dialogs do not
// ask about the document: losing the focus to them still autosaves.
void TestFileCommands::autosave_waits_for_the_answer_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QByteArray>("file_after");
    QTest::addColumn<int>("error_boxes");
    QTest::addColumn<bool>("modified_after"); // when the window stays
    // The file as the test wrote it, or as Velmor saved it.
    const QByteArray old = "old\n";
    // The typed word lands behind "old", where opening left the caret. Only this value goes
    // through native(), because the editor writes it, while the untouched file keeps the bytes the
    // test gave it.
    const QByteArray changed = native("oldchanged\n");
    QTest::newRow("new, no") << "new" << true << Answer::No << old << 0 << false;
    QTest::newRow("open, no") << "open" << true << Answer::No << old << 0 << false;
    QTest::newRow("open, cancel") << "open" << true << Answer::Cancel << old << 0 << true;
    QTest::newRow("quit, no") << "quit" << true << Answer::No << old << 0 << false;
    QTest::newRow("quit, yes") << "quit" << true << Answer::Yes << changed << 0 << false;
    // No error box is expected although the path cannot be written: Cancel means no save is tried,
    // and the loss of focus to the question must not try one either.
    QTest::newRow("quit, cancel, unwritable file") << "quit" << false << Answer::Cancel << old << 0 << true;
    // The one box comes from Ctrl+S itself. If its taking the focus started an autosave, that
    // would fail as well and show a second box.
    QTest::newRow("ctrl+s, unwritable file") << "ctrl+s" << false << Answer::Cancel << old << 1 << true;
    QTest::newRow("about box") << "about" << true << Answer::Cancel << changed << 0 << false;
}

void TestFileCommands::autosave_waits_for_the_answer()
{
    QFETCH(QString, command);
    QFETCH(bool, writable);
    QFETCH(Answer, answer);
    QFETCH(QByteArray, file_after);
    QFETCH(int, error_boxes);
    QFETCH(bool, modified_after);

    EditorFixture f;
    QVERIFY(QTest::qWaitForWindowActive(f.editor));
    EditorFixture::switch_autosave_on(f.editor);
    const QString doc = f.path(QStringLiteral("doc.txt"));
    const QString other = f.path(QStringLiteral("other.txt"));
    EditorFixture::write_bytes(doc, "old\n");
    EditorFixture::write_bytes(other, "other\n");
    f.answers->open_answers.enqueue(doc);
    f.editor->open_file();
    f.editor->text->setFocus();
    f.type(QStringLiteral("changed"));
    QTRY_VERIFY(f.editor->is_modified);
    if (!writable) {
        // Saving now fails: the document's path names a folder.
        QVERIFY(QDir(f.folder.path()).mkdir(QStringLiteral("folder")));
        f.editor->current_file = f.path(QStringLiteral("folder"));
    }

    // What the file holds while each box or dialog has the focus.
    QList<QByteArray> while_asked;
    // Set only after doc.txt was opened, so the open dialog of the setup neither takes the focus
    // nor adds an entry to while_asked.
    f.answers->take_focus = true;
    f.answers->while_shown = [&while_asked, doc] { while_asked.append(EditorFixture::read_bytes(doc)); };
    f.answers->question_answers.enqueue(answer);
    // Only the "open" rows that answer No get as far as using this; in the others it stays queued.
    f.answers->open_answers.enqueue(other);
    QPointer<TextEditor> alive(f.editor);
    if (command == u"new")
        f.editor->new_file();
    else if (command == u"open")
        f.editor->open_file();
    else if (command == u"quit")
        f.editor->on_quit();
    else if (command == u"ctrl+s")
        QTest::keyClick(f.editor->text, Qt::Key_S, Qt::ControlModifier);
    else
        f.editor->show_about();
    // The answers go with the editor when it quits.
    QCOMPARE(f.answers->count(QStringLiteral("error")), error_boxes);
    // Kept in a variable because the list of shown dialogs goes away with the editor when the
    // window quits.
    const int shown = static_cast<int>(f.answers->shown.size());
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (alive.isNull())
        f.editor = nullptr;

    QCOMPARE(EditorFixture::read_bytes(doc), file_after);
    // Only the about box leaves the text to be saved while it shows.
    const QByteArray on_disk_while_asked = command == u"about" ? file_after : "old\n";
    // One less than the dialogs shown, since the setup's open dialog came before recording began.
    // In "open, no" three were shown, so two entries are expected, for the question and the second
    // open dialog, both with the old bytes.
    QCOMPARE(while_asked, QList<QByteArray>(shown - 1, on_disk_while_asked));
    QCOMPARE(alive.isNull(), command == u"quit" && answer != Answer::Cancel);
    if (alive.isNull())
        return;
    // Counted a second time after the pending events, to catch an autosave that failed late.
    QCOMPARE(f.answers->count(QStringLiteral("error")), error_boxes);
    QCOMPARE(f.editor->is_modified, modified_after);
}

// Another program writes the file after Velmor read it, deletes it or puts a link to another
// file in its place: Ctrl+S asks before saving, saying which, and autosave leaves it alone.
void TestFileCommands::a_file_changed_on_disk_is_not_overwritten_silently_data()
{
    QTest::addColumn<QString>("change"); // what change_on_disk does to the file
    QTest::addColumn<QString>("became"); // "changed", "deleted" or "a link"
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<Answer>("answer");
    const struct {
        const char *name;
        const char *change;
        const char *became;
    } changes[] = {
        {"not changed", "", ""},
        {"rewritten longer", "rewrite", "changed"},
        {"replaced by a new file of the same size", "replace", "changed"},
        {"rewritten at the same size with an older date", "backdate", "changed"},
        {"deleted", "delete", "deleted"},
#ifdef Q_OS_UNIX
        {"replaced by a link to another file", "link", "a link"},
#endif
    };
    // Each change is tried with three triggers. The autosave rows carry Yes on purpose: if
    // autosave did ask, that answer would let it overwrite the file, and both the count and the
    // bytes would show it.
    for (const auto &change : changes) {
        QTest::addRow("%s, ctrl+s, yes", change.name) << change.change << change.became << "ctrl+s" << Answer::Yes;
        QTest::addRow("%s, ctrl+s, no", change.name) << change.change << change.became << "ctrl+s" << Answer::No;
        QTest::addRow("%s, autosave", change.name) << change.change << change.became << "autosave" << Answer::Yes;
    }
}

void TestFileCommands::a_file_changed_on_disk_is_not_overwritten_silently()
{
    QFETCH(QString, change);
    QFETCH(QString, became);
    QFETCH(QString, trigger);
    QFETCH(Answer, answer);

    EditorFixture f;
    QVERIFY(QTest::qWaitForWindowActive(f.editor));
    if (trigger == u"autosave")
        EditorFixture::switch_autosave_on(f.editor);
    const QString path = f.path(QStringLiteral("doc.txt"));
    EditorFixture::write_bytes(path, "abc\n");
    f.answers->open_answers.enqueue(path);
    f.editor->open_file();
    f.editor->text->setFocus();
    f.type(QStringLiteral("!"));
    QTRY_VERIFY(f.editor->is_modified);

    QByteArray theirs = "abc\n";
    if (!change.isEmpty()) {
        QVERIFY(change_on_disk(change, path));
        theirs = EditorFixture::read_bytes(path);
        // Makes sure the file really differs by now. Otherwise the later check that the other
        // program's bytes survived would prove nothing.
        QVERIFY(theirs != "abc\n");
    }
    f.answers->question_answers.enqueue(answer);
    if (trigger == u"ctrl+s")
        QTest::keyClick(f.editor->text, Qt::Key_S, Qt::ControlModifier);
    else
        focus_out(f.editor);

    // Only Ctrl+S on a changed file asks. Autosave finds the same change but stays silent and does
    // not write.
    const bool asked = !change.isEmpty() && trigger == u"ctrl+s";
    QCOMPARE(f.answers->count(QStringLiteral("question")), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(f.answers->shown.last().title, QStringLiteral("Fichier modifié"));
        QString question = QStringLiteral("Le fichier « %1 » a été modifié par un autre programme depuis que Velmor "
                                          "l'a ouvert ou enregistré.\nVoulez-vous le remplacer par le document ? "
                                          "Les modifications de l'autre programme seront perdues.");
        if (became == u"deleted")
            question = QStringLiteral("Le fichier « %1 » a été supprimé par un autre programme depuis que Velmor "
                                      "l'a ouvert ou enregistré.\nVoulez-vous l'enregistrer de nouveau ?");
        else if (became == u"a link")
            question = QStringLiteral("Le fichier « %1 » est devenu un lien vers un autre fichier, « %1.autre », "
                                      "depuis que Velmor l'a ouvert ou enregistré.\nVoulez-vous remplacer le contenu "
                                      "de « %1.autre » par le document ? Ce qu'il contient sera perdu.");
        // arg() replaces every %1 at once, so the link wording, which holds it three times, gets
        // both the path and the path with ".autre" from a single call.
        QCOMPARE(f.answers->shown.last().message, question.arg(path));
    }
    QCOMPARE(f.answers->count(QStringLiteral("error")), 0);
    // An unchanged file is written whatever answer is queued, since nobody is asked. A changed one
    // is written only after Ctrl+S and Yes; in all other cases the document stays modified and
    // keeps the star in its title.
    const bool overwritten = change.isEmpty() || (trigger == u"ctrl+s" && answer == Answer::Yes);
    QCOMPARE(EditorFixture::read_bytes(path), overwritten ? native("abc!\n") : theirs);
    QCOMPARE(f.editor->is_modified, !overwritten);
    QCOMPARE(f.title(),
             overwritten ? QStringLiteral("doc.txt - Velmor bêta 2") : QStringLiteral("doc.txt* - Velmor bêta 2"));
    QCOMPARE(TextAreaProbe::content(*f.editor->text), QStringLiteral("abc!"));
    // Saved through the link, into the other file.
    QCOMPARE(QFileInfo(path).isSymLink(), became == u"a link");

    // Once Velmor has written the file, saving it again asks nothing.
    if (overwritten) {
        f.editor->save_file();
        QCOMPARE(f.answers->count(QStringLiteral("question")), asked ? 1 : 0);
    }
}

void TestFileCommands::a_dropped_file_opens_as_ctrl_o_would_data()
{
    QTest::addColumn<bool>("modified");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("dropped");
    QTest::addColumn<bool>("opened");
    // Cancel is queued although no question is due: if one came up after all, the file would not
    // open and the row would fail.
    QTest::newRow("unmodified") << false << Answer::Cancel << "dropped.txt" << true;
    QTest::newRow("modified, cancel") << true << Answer::Cancel << "dropped.txt" << false;
    QTest::newRow("modified, no") << true << Answer::No << "dropped.txt" << true;
    QTest::newRow("modified, yes") << true << Answer::Yes << "dropped.txt" << true;
    // Answered with No, so the command goes ahead and fails only on reading the folder: one error
    // box, and the modified document stays with its file.
    QTest::newRow("a folder") << true << Answer::No << "folder" << false;
}

void TestFileCommands::a_dropped_file_opens_as_ctrl_o_would()
{
    QFETCH(bool, modified);
    QFETCH(Answer, answer);
    QFETCH(QString, dropped);
    QFETCH(bool, opened);

    EditorFixture f;
    const QString doc = f.path(QStringLiteral("doc.txt"));
    EditorFixture::write_bytes(doc, "doc\n");
    EditorFixture::write_bytes(f.path(QStringLiteral("dropped.txt")), "lâché\n");
    QVERIFY(QDir(f.folder.path()).mkdir(QStringLiteral("folder")));
    f.answers->open_answers.enqueue(doc);
    f.editor->open_file();
    if (modified) {
        f.type(QStringLiteral("+"));
        QTRY_VERIFY(f.editor->is_modified);
    }
    const QString before = TextAreaProbe::content(*f.editor->text);
    const QString title = f.title();

    f.answers->question_answers.enqueue(answer);
    // The path comes straight from the drop, so the open dialog is skipped, but the question about
    // unsaved changes is not.
    f.editor->open_dropped(f.path(dropped));
    QCOMPARE(f.answers->count(QStringLiteral("question")), modified ? 1 : 0);
    QCOMPARE(f.answers->count(QStringLiteral("open")), 1); // the first Open only
    // Saved, or as the test wrote it.
    QCOMPARE(EditorFixture::read_bytes(doc), answer == Answer::Yes ? native("doc+\n") : QByteArray("doc\n"));
    QCOMPARE(f.answers->count(QStringLiteral("error")), dropped == u"folder" ? 1 : 0);
    if (opened) {
        QCOMPARE(TextAreaProbe::content(*f.editor->text), QStringLiteral("lâché"));
        QCOMPARE(f.editor->current_file, f.path(dropped));
        QVERIFY(!f.editor->is_modified);
        QCOMPARE(f.title(), QStringLiteral("dropped.txt - Velmor bêta 2"));
    } else {
        QCOMPARE(TextAreaProbe::content(*f.editor->text), before);
        QCOMPARE(f.editor->current_file, doc);
        QCOMPARE(f.editor->is_modified, modified);
        QCOMPARE(f.title(), title);
    }
}

void TestFileCommands::dropping_on_the_text_area_opens_the_first_file_data()
{
    // The real path is known only once the fixture has made its folder, which is after this table
    // is filled, hence the placeholder.
    QTest::addColumn<QStringList>("addresses"); // "FILE" stands for the dropped file
    QTest::addColumn<bool>("opened");
    QTest::newRow("a file") << QStringList{QStringLiteral("FILE")} << true;
    QTest::newRow("a web address, then a file")
        << QStringList{QStringLiteral("https://example.org/lettre.txt"), QStringLiteral("FILE")} << true;
    // With no local file among the addresses the drop must do nothing at all: no question, and no
    // address added to the text.
    QTest::newRow("web addresses only") << QStringList{QStringLiteral("https://example.org/lettre.txt")} << false;
}

// As a file manager drops: the addresses as URLs and as text; the text is never typed in.
void TestFileCommands::dropping_on_the_text_area_opens_the_first_file()
{
    QFETCH(QStringList, addresses);
    QFETCH(bool, opened);

    EditorFixture f;
    const QString dropped = f.path(QStringLiteral("dropped.txt"));
    EditorFixture::write_bytes(dropped, "lâché\n");
    f.type(QStringLiteral("avant"));
    QTRY_VERIFY(f.editor->is_modified);
    f.answers->question_answers.enqueue(Answer::No);

    QList<QUrl> urls;
    for (const QString &address : addresses)
        urls.append(address == u"FILE" ? QUrl::fromLocalFile(dropped) : QUrl(address));
    QMimeData mime;
    mime.setUrls(urls);
    QStringList as_text;
    for (const QUrl &url : urls)
        as_text.append(url.toString());
    // The text version is what a text area would normally insert, so it has to be present for the
    // test to show that it is ignored.
    mime.setText(as_text.join(u'\n'));
    // In a scroll area the viewport is the widget under the pointer, so drag events are sent there
    // and not to the text area itself.
    QWidget *target = f.editor->text->viewport();
    const QPoint at = target->rect().center();
    // As in a real drag, the target first gets to accept the data on entering; the drop then
    // follows at the same point with the same data.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    QCoreApplication::processEvents();

    QCOMPARE(f.answers->count(QStringLiteral("question")), opened ? 1 : 0);
    QCOMPARE(f.answers->count(QStringLiteral("open")), 0);
    QCOMPARE(TextAreaProbe::content(*f.editor->text), opened ? QStringLiteral("lâché") : QStringLiteral("avant"));
    // Both branches of the conditional need a common type, so the path is wrapped in an optional.
    // Without a local file the document still has none.
    QCOMPARE(f.editor->current_file, opened ? std::optional<QString>(dropped) : std::nullopt);
    QCOMPARE(f.editor->is_modified, !opened);
}

// Creates a QApplication before running the tests, which the windows, focus changes and key events
// here depend on.
QTEST_MAIN(TestFileCommands)
#include "test_file_commands.moc"
