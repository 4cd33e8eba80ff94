/*
 * Checks that a command refused for lack of memory shows one error box and leaves the document as
 * it was. Each test prepares a text, takes a snapshot with seen(), runs the command, and compares
 * afterwards, mostly through refused_and_intact(), which also proves that the document can still
 * be saved. The shortage is made in two ways: set_available_memory() makes the document believe
 * that nothing is left, while LimitedChild runs the command in a child process under a real limit.
 * In both, the preparation has to come before the shortage.
 */
#include "app/text_editor.h"
#include "search/find_replace_dialog.h"
#include "support/editor_fixture.h"
#include "support/limited_child.h"
#include "support/text_area_probe.h"
#include "system/memory_room.h"
#include "ui/entry_field.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 mib = 1024 * 1024;

// `size` bytes of short lines of words, each "a" or "e" a letter to find.
QByteArray lines_of(qint64 size, const QByteArray &line = "une ligne de texte\n"_ba)
{
    // Stops before the line that would pass `size`, so the result holds whole lines only: 4 MiB of
    // the 19-byte default line gives 220752 lines, 4194288 bytes.
    QByteArray text;
    text.reserve(size);
    while (text.size() + line.size() <= size)
        text.append(line);
    // This copy is made to the exact size, without the spare capacity that reserve() can leave;
    // the "typing" case below needs a text that cannot grow in place.
    return QByteArray(text.constData(), text.size());
}

// What the user sees of the document, to compare before and after a refused command.
struct Seen {
    // Stands for the text itself, so that no second copy of many megabytes is held for the
    // comparison.
    size_t hash = 0;
    qsizetype size = 0;
    bool modified = false;
    QString title;
    size_t undo_depth = 0;
    bool operator==(const Seen &) const = default;
};

Seen seen(const EditorFixture &f)
{
    const TextDocument &document = f.editor->text->document();
    // Follows the order of the fields of Seen. A field added there enters operator== by itself,
    // but has to be filled in here and printed by describe().
    return {qHash(document.view()), document.size(), f.editor->is_modified, f.title(),
            TextAreaProbe::history(*f.editor->text).undo_depth()};
}

QString describe(const Seen &s)
{
    return u"%1 bytes (hash %2), modified %3, title '%4', %5 undo steps"_s.arg(s.size)
        .arg(s.hash)
        .arg(s.modified)
        .arg(s.title)
        .arg(s.undo_depth);
}

void drop_text(TextArea *text, const QString &chars)
{
    QMimeData mime;
    mime.setText(chars);
    QWidget *target = text->viewport();
    const QPoint at = target->rect().center();
    // Qt hands a drop to the widget that accepted the drag before it, so the enter event has to
    // come first. sendEvent() returns after delivery, so both events can share the mime data on
    // the stack.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
}

FindReplaceDialog *find_dialog(TextEditor *editor, const QString &find, const QString &replacement)
{
    auto *dialog = new FindReplaceDialog(*editor->text, editor);
    dialog->find_entry->set_text(find);
    dialog->replace_entry->set_text(replacement);
    return dialog;
}

// Selects `length` bytes from the middle of the text.
void select_middle(TextArea *text, qsizetype length)
{
    // Starts a quarter of the way in, so `length` may be at most three quarters of the text; a
    // length of 0 only places the cursor there.
    const qsizetype from = text->document().size() / 4;
    text->set_cursor(from + length, from);
}

// After a refused command: one error box, in French, and the document as it was; it still
// saves. An empty text when so, else what differs.
QString refused_and_intact(EditorFixture &f, const Seen &before, const QString &saved_to)
{
    // The box may come after the command has returned, so events are processed until it shows or
    // the wait runs out.
    if (!QTest::qWaitFor([&f] { return f.answers->count(u"error"_s) > 0; }))
        return u"no error box was shown"_s;
    if (f.answers->count(u"error"_s) != 1)
        return u"%1 error boxes were shown"_s.arg(f.answers->count(u"error"_s));
    const ScriptedDialogs::Shown &box = f.answers->shown.last();
    if (box.title != u"Erreur" || !box.message.contains(u"mémoire"))
        return u"the box said '%1': '%2'"_s.arg(box.title, box.message);
    // Compared before the save below, which may itself change the title and the modified flag.
    if (const Seen after = seen(f); !(after == before))
        return u"the document changed from %1 to %2"_s.arg(describe(before), describe(after));
    f.answers->save_answers.enqueue(saved_to);
    f.editor->save_as();
    if (f.answers->count(u"error"_s) != 1)
        return u"saving failed: %1"_s.arg(f.answers->shown.last().message);
    // The file is one byte longer than document.size(): the closing line end is written but not
    // counted in the size.
    if (QFileInfo(saved_to).size() != before.size + 1)
        return u"the saved file holds %1 bytes, not %2"_s.arg(QFileInfo(saved_to).size()).arg(before.size + 1);
    return {};
}

} // namespace

class TestOutOfMemory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void refused_without_the_memory_data();
    void refused_without_the_memory();
    void replace_past_the_largest_document_is_refused();
    void commands_under_a_real_memory_limit_data();
    void commands_under_a_real_memory_limit();
};

void TestOutOfMemory::refused_without_the_memory_data()
{
    QTest::addColumn<QString>("command");
    // Each name needs a branch in the test; without one nothing would be run and the row would
    // fail for want of an error box.
    for (const char *command : {"typing", "paste", "drop", "replace", "undo", "redo", "cut", "copy", "find"})
        QTest::newRow(command) << QString::fromLatin1(command);
}

// Each command that takes memory in proportion to the text, when the memory is not there:
// the error box says so, and the document, its state and its undo history stay as they were.
void TestOutOfMemory::refused_without_the_memory()
{
    QFETCH(QString, command);
    EditorFixture f;
    TextArea *text = f.editor->text;
    TextDocument &document = text->document();
    QVERIFY(text->replace_all(lines_of(4 * mib)));
    const QString many_lines = QString::fromLatin1(lines_of(2 * mib, "x\n"_ba));
    // Undo needs a large step to take back, and redo one already taken back. Both are built while
    // memory is still there.
    if (command == u"undo" || command == u"redo") {
        select_middle(text, 0);
        QGuiApplication::clipboard()->setText(many_lines);
        text->edit_paste();
        if (command == u"redo")
            text->edit_undo();
    }
    if (command == u"cut" || command == u"copy") {
        select_middle(text, 2 * mib);
        QGuiApplication::clipboard()->setText(u"avant"_s);
    }
    // Lets pending events bring their updates first, so that the snapshot does not differ from the
    // later one for that reason alone.
    QCoreApplication::processEvents();
    const Seen before = seen(f);

    document.set_available_memory([] { return qint64(0); });
    if (command == u"typing") {
        QTest::keyClick(text, Qt::Key_A);
    } else if (command == u"paste") {
        QGuiApplication::clipboard()->setText(many_lines);
        text->edit_paste();
    } else if (command == u"drop") {
        drop_text(text, many_lines);
    } else if (command == u"replace") {
        find_dialog(f.editor, u"ligne"_s, u"phrase"_s)->do_replace();
    } else if (command == u"undo") {
        QTest::keyClick(text, Qt::Key_Z, Qt::ControlModifier);
    } else if (command == u"redo") {
        QTest::keyClick(text, Qt::Key_Y, Qt::ControlModifier);
    } else if (command == u"cut") {
        text->edit_cut();
    } else if (command == u"copy") {
        text->edit_copy();
    } else if (command == u"find") {
        find_dialog(f.editor, u"e"_s, {})->do_find();
    }
    // The real measure has to be back before refused_and_intact(), whose save must succeed.
    document.set_available_memory(&MemoryRoom::available);

    const QString failure = refused_and_intact(f, before, f.path(u"sauvé.txt"_s));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    if (command == u"cut" || command == u"copy")
        QCOMPARE(QGuiApplication::clipboard()->text(), u"avant"_s);
    // A refused search must not leave part of its matches marked.
    if (command == u"find")
        QCOMPARE(TextAreaProbe::tag_table(*text).ranges(u"found"_s).size(), size_t(0));
}

// A result bigger than a document can be (its lines are counted in int) is refused before a
// byte of it is made.
void TestOutOfMemory::replace_past_the_largest_document_is_refused()
{
    EditorFixture f;
    QVERIFY(f.editor->text->replace_all(QByteArray(mib, 'a')));
    QCoreApplication::processEvents();
    const Seen before = seen(f);
    // Each of the 1048576 letters would become 3000, in all 3145728000 bytes, beyond the
    // 2147483647 an int can count. No shortage is simulated here, so the refusal comes from the
    // size alone.
    find_dialog(f.editor, u"a"_s, QString(3000, u'b'))->do_replace();
    QTRY_COMPARE(f.answers->count(u"error"_s), 1);
    QCOMPARE(f.answers->shown.last().title, u"Erreur"_s);
    QVERIFY2(f.answers->shown.last().message.contains(u"au plus"), qPrintable(f.answers->shown.last().message));
    QCOMPARE(seen(f), before);
}

void TestOutOfMemory::commands_under_a_real_memory_limit_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<qint64>("room");
    // Each needs several times the room it is given.
    QTest::newRow("Replace all") << u"replace"_s << 96 * mib;
    QTest::newRow("paste") << u"paste"_s << 64 * mib;
    QTest::newRow("typing into a full text") << u"typing"_s << 16 * mib;
    QTest::newRow("undo") << u"undo"_s << 16 * mib;
    QTest::newRow("Open") << u"open"_s << 160 * mib;
    QTest::newRow("Find") << u"find"_s << 64 * mib;
}

// The same under a real limit on the address space, in a child process: where the program
// was refused memory, it used to end at once with the user's text.
void TestOutOfMemory::commands_under_a_real_memory_limit()
{
    QFETCH(QString, command);
    QFETCH(qint64, room);
    if (const QString why = LimitedChild::cannot_limit(); !why.isEmpty())
        QSKIP(qPrintable(why));
    EditorFixture f;
    TextArea *text = f.editor->text;
    const QString big_file = f.path(u"gros.txt"_s);
    QString pasted;
    if (command == u"replace") {
        // Each 5-byte line grows to 24 bytes when "a" becomes 20 letters: 6710886 lines make
        // 161061264 bytes, about 154 MiB against 96 MiB of room.
        text->replace_all(lines_of(32 * mib, "abcd\n"_ba));
    } else if (command == u"paste") {
        text->replace_all(lines_of(mib));
        pasted = QString(40 * mib, u'p');
        QGuiApplication::clipboard()->setText(pasted);
    } else if (command == u"typing") {
        // A text with no room to spare: the next key needs the whole text grown.
        text->replace_all(lines_of(64 * mib));
    } else if (command == u"undo") {
        text->replace_all(lines_of(8 * mib));
        select_middle(text, 0);
        QGuiApplication::clipboard()->setText(QString(128 * mib, u'u'));
        text->edit_paste();
        // Takes the place of the 128 Mi characters on the clipboard, which only had to be there
        // for the paste.
        QGuiApplication::clipboard()->setText(u"rien"_s);
    } else if (command == u"open") {
        text->replace_all(lines_of(mib));
        EditorFixture::write_bytes(big_file, lines_of(100 * mib));
        // Both answers have to be queued before open_file() runs, as nobody is there to give them.
        f.answers->question_answers.enqueue(Dialogs::Answer::No);
        f.answers->open_answers.enqueue(big_file);
    } else if (command == u"find") {
        // Seven matches in each 14-byte line, 16777215 in all, so it is the list of matches that
        // outgrows the room, not the text.
        text->replace_all(lines_of(32 * mib, "e e e e e e e\n"_ba));
    }
    QCoreApplication::processEvents();
    const Seen before = seen(f);
    const QString saved_to = f.path(u"sauvé.txt"_s);

    // The limit is set inside the child, after the preparation, so the test process keeps its
    // memory. The verdict comes back as text and is checked by the parent, where a failure is
    // reported.
    const QString failure = LimitedChild::run([&]() -> QString {
        if (!LimitedChild::limit_to(room))
            return u"the limit could not be set"_s;
        if (command == u"replace")
            find_dialog(f.editor, u"a"_s, u"abcdefghijklmnopqrst"_s)->do_replace();
        else if (command == u"paste")
            QTest::keyClick(text, Qt::Key_V, Qt::ControlModifier);
        else if (command == u"typing")
            QTest::keyClick(text, Qt::Key_A);
        else if (command == u"undo")
            QTest::keyClick(text, Qt::Key_Z, Qt::ControlModifier);
        else if (command == u"open")
            f.editor->open_file();
        else if (command == u"find")
            find_dialog(f.editor, u"e"_s, {})->do_find();
        // Runs with the limit still on, so the save too has to manage with the memory that is
        // left.
        return refused_and_intact(f, before, saved_to);
    });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

QTEST_MAIN(TestOutOfMemory)
#include "test_out_of_memory.moc"
