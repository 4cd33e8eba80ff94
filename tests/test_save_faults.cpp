/*
 * Checks what saving does to the file, its folder and the document when the system refuses part of
 * the work, and what it keeps when it succeeds. Most tests open or name a file in a FaultFolder,
 * type into the editor, put a fault in place, save, lift the fault and then compare bytes, folder
 * entries, messages and state. The fault has to come after the file is opened and edited, or it
 * would strike the preparation. FaultFolder reports trouble as a text, empty on success, which
 * mostly turns into a skip where the machine does not allow the fault.
 */
#include "document/file/document_file.h"
#include "document/file/text_file_format.h"
#include "support/editor_fixture.h"
#include "support/fault_folder.h"
#include "support/text_area_probe.h"
#include "ui/qt_french.h"
#include "ui/settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTest>

#include <csignal>

#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Takes text with bare "\n" only: where the native ending is CR LF, "texte\n" grows from 6 to 7
// bytes, and an ending already converted would get a second "\r".
QByteArray native(QByteArray lf_bytes)
{
    if (TextFileFormat::native_line_ending() == LineEnding::CrLf)
        lf_bytes.replace("\n", "\r\n");
    return lf_bytes;
}

// Lines of old text, about `kibibytes` long.
QByteArray old_text(int kibibytes)
{
    // Ends with the first line that reaches the size, so the result passes it by less than one
    // line and always closes with "\n" for a size above 0, which callers remove with chopped(1).
    QByteArray bytes;
    for (int line = 0; bytes.size() < kibibytes * 1024; ++line)
        bytes += "Ligne " + QByteArray::number(line) + " du texte déjà enregistré.\n";
    return bytes;
}

// Saving as the person would: Ctrl+S, or autosave when the text area loses the focus.
void trigger_save(TextEditor *editor, const QString &trigger)
{
    // The text area must really hold the focus first: without that, moving to the font field below
    // would not be a loss of focus, and autosave would have nothing to react to.
    editor->text->setFocus();
    QCoreApplication::processEvents();
    if (trigger == u"Ctrl+S") {
        QTest::keyClick(editor->text, Qt::Key_S, Qt::ControlModifier);
    } else {
        editor->font_box->setFocus();
        QCoreApplication::processEvents();
    }
}

} // namespace

class TestSaveFaults : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void failed_save_loses_nothing_data();
    void failed_save_loses_nothing();
    void a_file_written_in_place_on_a_full_disk_data();
    void a_file_written_in_place_on_a_full_disk();
    void a_file_half_written_in_place_is_said_so();
    void saving_keeps_owner_group_and_permissions_data();
    void saving_keeps_owner_group_and_permissions();
    void every_name_the_system_allows_can_be_saved_data();
    void every_name_the_system_allows_can_be_saved();
};

// As in the program: Qt's own texts are French, so none of them can pass for a reason.
void TestSaveFaults::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    QtFrench::install(*qApp);
}

void TestSaveFaults::failed_save_loses_nothing_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("old_kibibytes");
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("reason"); // the system's own, in French
    // Each fault is crossed with both triggers, which gives 4 x 2 = 8 rows.
    const struct {
        const char *fault;
        int old_kibibytes;
        const char *reason;
    } faults[] = {
        {"full file system", 1, "Aucun espace disponible sur le périphérique"},
        {"no room for the new text", 40, "Aucun espace disponible sur le périphérique"},
        {"read-only file system", 1, "Système de fichiers accessible en lecture seulement"},
        {"path now a folder", 1, "Est un dossier"},
    };
    for (const auto &f : faults) {
        for (const char *trigger : {"Ctrl+S", "autosave"})
            QTest::addRow("%s, %s", f.fault, trigger) << QString::fromLatin1(f.fault) << f.old_kibibytes
                                                      << QString::fromLatin1(trigger) << QString::fromUtf8(f.reason);
    }
}

void TestSaveFaults::failed_save_loses_nothing()
{
    QFETCH(QString, fault);
    QFETCH(int, old_kibibytes);
    QFETCH(QString, trigger);
    QFETCH(QString, reason);

    EditorFixture f;
    QVERIFY(QTest::qWaitForWindowActive(f.editor));
    // Declared after the fixture and so destroyed before it, because it works in a folder whose
    // path the fixture gave.
    FaultFolder place(f.path(QStringLiteral("place")));
    // Matches three of the four faults; putting a folder in place of the file needs no mounted
    // file system.
    if (fault.contains(QStringLiteral("file system")) || fault.contains(QStringLiteral("room"))) {
        const QString refused = place.mount_small_file_system(64);
        if (!refused.isEmpty())
            QSKIP(qPrintable(QStringLiteral("A small file system cannot be mounted here (%1).").arg(refused)));
    }
    const QString target = place.file_path(QStringLiteral("note.txt"));
    const QByteArray old = old_text(old_kibibytes);
    EditorFixture::write_bytes(target, old);
    f.answers->open_answers.enqueue(target);
    f.editor->open_file();
    QCOMPARE(f.answers->count(QStringLiteral("error")), 0);
    // Switched on only once the file is open, and only for the autosave rows, so that in the
    // others Ctrl+S alone can save.
    if (trigger == u"autosave")
        EditorFixture::switch_autosave_on(f.editor);

    f.editor->text->setFocus();
    f.type(QStringLiteral("Ajouté : "));
    QTRY_VERIFY(f.editor->is_modified);
    const QString text = TextAreaProbe::content(*f.editor->text);
    // The old text's last line end is the document's closing one: typing goes before it.
    QCOMPARE(text, QString::fromUtf8(old.chopped(1)) + QStringLiteral("Ajouté : "));
    const QString title = f.title();
    QCOMPARE(title, QStringLiteral("note.txt* - Velmor bêta 2"));

    QString refused;
    // "no room for the new text" has no branch: its 40 KiB of old text on the small file system
    // already leave too little space for a second copy beside it.
    if (fault == u"full file system") {
        refused = place.fill_up();
    } else if (fault == u"read-only file system") {
        refused = place.make_read_only();
    } else if (fault == u"path now a folder") {
        if (!QFile::remove(target) || !QDir().mkdir(target))
            refused = QStringLiteral("cannot put a folder in place of the file");
    }
    if (!refused.isEmpty())
        QSKIP(qPrintable(QStringLiteral("This machine does not allow the fault (%1).").arg(refused)));
    // Listed once the fault is in place, so that a later difference comes from the save and not
    // from the fault.
    const QStringList entries = place.entries();

    trigger_save(f.editor, trigger);
    // Lifted before the first check on the result, since a failed check leaves the function at
    // once.
    const QString lifted = place.lift();
    QVERIFY2(lifted.isEmpty(), qPrintable(lifted));

    // Neither the old file nor the folder changed: no half-written file, no temporary left.
    if (fault != u"path now a folder")
        QCOMPARE(EditorFixture::read_bytes(target), old);
    QCOMPARE(place.entries(), entries);
    QCOMPARE(f.answers->count(QStringLiteral("error")), 1);
    const ScriptedDialogs::Shown &shown = f.answers->shown.last();
    QCOMPARE(shown.kind, QStringLiteral("error"));
    QCOMPARE(shown.title, QStringLiteral("Erreur"));
    QCOMPARE(shown.message, QStringLiteral("Impossible d'enregistrer le fichier « %1 » : %2").arg(target, reason));
    QVERIFY(f.editor->is_modified);
    QCOMPARE(f.title(), title);
    QCOMPARE(TextAreaProbe::content(*f.editor->text), text);
    QCOMPARE(f.editor->current_file, target);

    // Once the fault is gone, the same command saves the whole document; but a file that is
    // gone is no longer the one that was opened: Ctrl+S asks first, and autosave leaves it.
    if (fault == u"path now a folder") {
        // With nothing at the path any more, the first attempt must write nothing: Ctrl+S asks one
        // question, for which no answer is queued, and autosave asks none.
        QVERIFY(QDir().rmdir(target));
        trigger_save(f.editor, trigger);
        QCOMPARE(f.answers->count(QStringLiteral("question")), trigger == u"Ctrl+S" ? 1 : 0);
        QVERIFY(!QFile::exists(target));
        QVERIFY(f.editor->is_modified);
        // Now the question gets a Yes. The autosave rows go on with Ctrl+S, the only trigger that
        // asks.
        f.answers->question_answers.enqueue(Dialogs::Answer::Yes);
        trigger = QStringLiteral("Ctrl+S");
    }
    trigger_save(f.editor, trigger);
    QCOMPARE(f.answers->count(QStringLiteral("error")), 1);
    QVERIFY(!f.editor->is_modified);
    QCOMPARE(f.title(), QStringLiteral("note.txt - Velmor bêta 2"));
    // content() leaves out the closing line end, which the save writes, so it is added here before
    // the conversion.
    QCOMPARE(EditorFixture::read_bytes(target), native(text.toUtf8() + "\n"));
}

// A file with a second name is written in place. On a full disk there is no room for a copy of
// its old text: the new text is written all the same where it fits in the file's own room,
// and refused whole where it does not.
void TestSaveFaults::a_file_written_in_place_on_a_full_disk_data()
{
    QTest::addColumn<int>("old_size");
    QTest::addColumn<bool>("saved");
    // The typed words still fit in the file's last block; then they need one more.
    QTest::newRow("new text in the file's room") << 1024 << true;
    // The typed words take 10 bytes in UTF-8, as "é" takes two: the first row goes from 1024 to
    // 1034 bytes, this one from 8192 to 8202, past blocks that were already full.
    QTest::newRow("new text needing more room") << 8192 << false;
}

void TestSaveFaults::a_file_written_in_place_on_a_full_disk()
{
    QFETCH(int, old_size);
    QFETCH(bool, saved);

    EditorFixture f;
    FaultFolder place(f.path(QStringLiteral("place")));
    const QString refused = place.mount_small_file_system(64);
    if (!refused.isEmpty())
        QSKIP(qPrintable(QStringLiteral("A small file system cannot be mounted here (%1).").arg(refused)));
    const QString target = place.file_path(QStringLiteral("note.txt"));
    const QByteArray old = QByteArray(old_size - 1, 'a') + '\n';
    EditorFixture::write_bytes(target, old);
    // A hard link gives the same file a second name, which has to be on the same file system.
    // Replacing note.txt by a new file would leave second.txt with the old text.
    QCOMPARE(link(QFile::encodeName(target).constData(),
                  QFile::encodeName(place.file_path(QStringLiteral("second.txt"))).constData()),
             0);
    f.answers->open_answers.enqueue(target);
    f.editor->open_file();
    f.editor->text->setFocus();
    f.type(QStringLiteral("Ajouté : "));
    QTRY_VERIFY(f.editor->is_modified);
    // Filled only after the edit, so that opening and typing are not disturbed. A failure here
    // fails the test instead of skipping it, as the mount has already worked.
    QVERIFY2(place.fill_up().isEmpty(), "the file system could not be filled");
    const QStringList entries = place.entries();

    QTest::keyClick(f.editor->text, Qt::Key_S, Qt::ControlModifier);
    const QByteArray expected = saved ? native(old.chopped(1) + "Ajouté : \n") : old;
    QCOMPARE(EditorFixture::read_bytes(target), expected);
    // Read through the other name: equal bytes show that both names still lead to the same text.
    QCOMPARE(EditorFixture::read_bytes(place.file_path(QStringLiteral("second.txt"))), expected);
    QCOMPARE(place.entries(), entries);
    QCOMPARE(f.answers->count(QStringLiteral("error")), saved ? 0 : 1);
    if (!saved)
        QCOMPARE(f.answers->shown.last().message,
                 QStringLiteral("Impossible d'enregistrer le fichier « %1 » : Aucun espace disponible sur le "
                                "périphérique")
                     .arg(target));
    QCOMPARE(f.editor->is_modified, !saved);
}

// Written in place without a copy (a folder that takes no new name), a file whose write fails
// half way holds neither text: the error says so.
void TestSaveFaults::a_file_half_written_in_place_is_said_so()
{
    EditorFixture f;
    FaultFolder place(f.path(QStringLiteral("place")));
    const QString target = place.file_path(QStringLiteral("note.txt"));
    const QByteArray old = "ancien contenu\n";
    EditorFixture::write_bytes(target, old);
    // Refuses new names in the folder, which rules out both a temporary file and a copy of the old
    // text, while the file itself can still be written.
    const QString refused = place.refuse_writes_by_permission();
    if (!refused.isEmpty())
        QSKIP(qPrintable(QStringLiteral("This machine does not allow the fault (%1).").arg(refused)));
    const QStringList entries = place.entries();

    // A file size limit makes writing past 4 KiB fail with EFBIG (the signal is caught).
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again without special rights.
    limited.rlim_cur = 4096;
    // SIGXFSZ ends the process by default, so the handler has to stand before the limit does; with
    // it, the write fails with an error instead.
    const auto previous_handler = std::signal(SIGXFSZ, [](int) {});
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    // Calls the file layer directly, as the limit holds for the whole process: between setting and
    // restoring it, no other file should be written.
    const WriteResult written = DocumentFile::write(target, QByteArray(64 * 1024, 'x'), LineEnding::Lf);
    // The result is kept and checked only after the handler is back as well, so that a failed
    // check cannot leave the process half restored.
    const int restored = setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous_handler);
    QCOMPARE(restored, 0);
    QVERIFY2(place.lift().isEmpty(), "the fault could not be undone");

    QVERIFY(!written.ok);
    QCOMPARE(written.error,
             QStringLiteral("Impossible d'enregistrer le fichier « %1 » : Fichier trop gros ; le "
                            "fichier n'a été écrit qu'en partie")
                 .arg(target));
    // The first 4096 of the 65536 new bytes are there and the 15 old bytes are gone, which is what
    // the second half of the message tells the user.
    QCOMPARE(EditorFixture::read_bytes(target), QByteArray(4096, 'x'));
    QCOMPARE(place.entries(), entries);
}

namespace {

uid_t user_id(const char *name)
{
    // Null when the system has no such name; the number given instead still lets the test go on.
    // The entry belongs to the C library and may be overwritten by a later call, so the id is read
    // at once.
    const passwd *entry = getpwnam(name);
    return entry ? entry->pw_uid : 65534;
}

gid_t group_id(const char *name)
{
    const group *entry = getgrnam(name);
    return entry ? entry->gr_gid : 65534;
}

} // namespace

void TestSaveFaults::saving_keeps_owner_group_and_permissions_data()
{
    QTest::addColumn<uint>("owner");
    QTest::addColumn<uint>("group");
    QTest::addColumn<uint>("mode");
    QTest::addColumn<bool>("may_change_owners");
    QTest::addColumn<uint>("owner_after");
    QTest::addColumn<uint>("group_after");

    const uint nobody = user_id("nobody");
    const uint nogroup = group_id("nogroup");
    const uint me = geteuid();
    const uint my_group = getegid();
    // In every row the owner and group after the save equal those before it; what varies is the
    // mode and whether ownership may be changed.
    QTest::newRow("another user's, 0640") << nobody << nogroup << 0640u << true << nobody << nogroup;
    QTest::newRow("another user's, private") << nobody << nogroup << 0600u << true << nobody << nogroup;
    QTest::newRow("read-only") << me << my_group << 0444u << true << me << my_group;
    QTest::newRow("shared with a group") << me << nogroup << 0664u << true << me << nogroup;
    // Written in place: the file stays its owner's.
    QTest::newRow("another user's, without the right to give it back")
        << nobody << nogroup << 0604u << false << nobody << nogroup;
}

void TestSaveFaults::saving_keeps_owner_group_and_permissions()
{
    QFETCH(uint, owner);
    QFETCH(uint, group);
    QFETCH(uint, mode);
    QFETCH(bool, may_change_owners);
    QFETCH(uint, owner_after);
    QFETCH(uint, group_after);
    // The rows need chown() to another user or group, so under any other account the preparation
    // itself would fail. From here on, "me" in the table means root.
    if (geteuid() != 0)
        QSKIP("Only root can give a file to another user.");

    EditorFixture f;
    FaultFolder place(f.path(QStringLiteral("place")));
    const QString target = place.file_path(QStringLiteral("note.txt"));
    EditorFixture::write_bytes(target, "ancien\n");
    const QByteArray native_target = QFile::encodeName(target);
    QCOMPARE(chown(native_target.constData(), owner, group), 0);
    QCOMPARE(chmod(native_target.constData(), mode), 0);
    f.answers->open_answers.enqueue(target);
    f.editor->open_file();
    f.editor->text->setFocus();
    f.type(QStringLiteral(" et nouveau"));
    QTRY_VERIFY(f.editor->is_modified);
    if (!may_change_owners) {
        // Comes after the chown() above, which it would otherwise refuse too.
        const QString refused = place.refuse_changing_owners();
        if (!refused.isEmpty())
            QSKIP(qPrintable(QStringLiteral("This machine does not allow the fault (%1).").arg(refused)));
    }

    QTest::keyClick(f.editor->text, Qt::Key_S, Qt::ControlModifier);
    QVERIFY2(place.lift().isEmpty(), "the right to change owners did not come back");
    QCOMPARE(f.answers->count(QStringLiteral("error")), 0);
    QVERIFY(!f.editor->is_modified);
    QCOMPARE(EditorFixture::read_bytes(target), native("ancien et nouveau\n"));
    struct stat info {};
    QCOMPARE(stat(native_target.constData(), &info), 0);
    QCOMPARE(uint(info.st_uid), owner_after);
    QCOMPARE(uint(info.st_gid), group_after);
    // The mask drops the file type and keeps the permission, set-id and sticky bits: 0100640 for a
    // regular file becomes 0640.
    QCOMPARE(uint(info.st_mode & 07777), mode);
    // Nothing but the file itself may remain, so a temporary file left behind would show up here.
    QCOMPARE(place.entries(), QStringList{QStringLiteral("note.txt")});
}

void TestSaveFaults::every_name_the_system_allows_can_be_saved_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason"); // empty when the save goes through
    // The ending ".txt" takes 4 of the bytes, so 249 gives 245 letters; the count must be at least
    // 4. Names this close to 255 bytes leave little or no room for a suffix on a temporary name.
    const auto ascii = [](int bytes) { return QString(bytes - 4, u'n') + QStringLiteral(".txt"); };
    QTest::newRow("249 bytes") << ascii(249) << QString();
    QTest::newRow("250 bytes") << ascii(250) << QString();
    QTest::newRow("254 bytes") << ascii(254) << QString();
    QTest::newRow("255 bytes") << ascii(255) << QString();
    // The limit counts bytes, not characters: 125 accented letters of two bytes and the 5 bytes of
    // "n.txt" make 255, in a name of only 130 characters.
    QTest::newRow("255 bytes of accented letters") << QString(125, u'é') + QStringLiteral("n.txt") << QString();
    QTest::newRow("256 bytes, more than the system allows") << ascii(256) << QStringLiteral("Nom de fichier trop long");
}

void TestSaveFaults::every_name_the_system_allows_can_be_saved()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);

    EditorFixture f;
    FaultFolder place(f.path(QStringLiteral("place")));
    const QString target = place.file_path(name);
    f.type(QStringLiteral("texte"));
    QTRY_VERIFY(f.editor->is_modified);
    f.answers->save_answers.enqueue(target);
    f.editor->save_as();

    if (reason.isEmpty()) {
        QCOMPARE(f.answers->count(QStringLiteral("error")), 0);
        QVERIFY(!f.editor->is_modified);
        QCOMPARE(f.title(), name + QStringLiteral(" - Velmor bêta 2"));
        QCOMPARE(EditorFixture::read_bytes(target), native("texte\n"));
        QCOMPARE(place.entries(), QStringList{name});
    } else {
        // One byte too many: the system's reason is shown, the document stays modified, and the
        // folder stays empty.
        QCOMPARE(f.answers->count(QStringLiteral("error")), 1);
        QCOMPARE(f.answers->shown.last().message,
                 QStringLiteral("Impossible d'enregistrer le fichier « %1 » : %2").arg(target, reason));
        QVERIFY(f.editor->is_modified);
        QCOMPARE(place.entries(), QStringList());
    }
}

// Creates the QApplication that initTestCase() reaches through qApp and that the editor's widgets
// need.
QTEST_MAIN(TestSaveFaults)
#include "test_save_faults.moc"
