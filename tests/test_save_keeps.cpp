/*
 * Drives the editor through real key presses to save files, then checks what the disk holds
 * besides the new text: inode, link count, owner, group, mode, access list, extended attributes
 * and the folder's entries. A test builds its file with the rights of the user who started the
 * program, notes its state, and in some cases becomes another user for the save. That order
 * matters, since giving files away takes privileges the other user lacks. The first save goes
 * through `edit_and_save`; `edit_and_save_again` relies on the text this leaves behind. Where the
 * machine cannot set the scene, the test is skipped instead of failing.
 */
#include "document/file/text_file_format.h"
#include "support/editor_fixture.h"
#include "support/fault_folder.h"
#include "support/other_user.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTest>

#include <optional>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using Answer = Dialogs::Answer;
// Makes the type known to Qt's meta-type system, through which `addColumn<Answer>` and `QFETCH`
// pass the dialog answers of the last test.
Q_DECLARE_METATYPE(Answer)

namespace {

QByteArray native(QByteArray lf_bytes)
{
    // The input must hold bare "\n" alone: where the native ending is CrLf, "ancien\n" grows from
    // 7 to 8 bytes, and an "\r\n" already there would become "\r\r\n".
    if (TextFileFormat::native_line_ending() == LineEnding::CrLf)
        lf_bytes.replace("\n", "\r\n");
    return lf_bytes;
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

struct stat status_of(const QString &path)
{
    // `lstat` describes a link itself, not what it leads to. After a failure the inode is 0, so
    // two missing paths would compare equal: a test of sameness needs a second check, such as the
    // link count.
    struct stat info {};
    if (lstat(encoded(path).constData(), &info) != 0)
        info.st_ino = 0;
    return info;
}

QStringList entries(const QString &folder)
{
    // Hidden and System are asked for so that a leftover with a leading dot or a broken link shows
    // up too. Sorting by name lets two lists be compared directly. Subfolders are listed by name,
    // without their content.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

QString run(const QString &program, const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    // A program that is not installed, runs past the default wait, crashes or exits with a code
    // other than 0 ends here alike. The empty text means success, and `output` is written in that
    // case alone.
    if (!process.waitForFinished() || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("%1 failed: %2").arg(program, QString::fromLocal8Bit(process.readAllStandardError()));
    if (output)
        *output = process.readAllStandardOutput();
    return {};
}

// The access list as `getfacl` shows it, ids as numbers.
QByteArray acl_of(const QString &path)
{
    QByteArray acl;
    const QString failed =
        run(QStringLiteral("getfacl"), {QStringLiteral("--omit-header"), QStringLiteral("--numeric"), path}, &acl);
    // The failure text stands in for the list, so two failures could look like two equal lists.
    // The test of access lists therefore first requires the saver's entry in the list it starts
    // from.
    return failed.isEmpty() ? acl : failed.toUtf8();
}

QMap<QByteArray, QByteArray> attributes_of(const QString &path)
{
    QMap<QByteArray, QByteArray> attributes;
    QByteArray names(4096, '\0');
    const ssize_t size = llistxattr(encoded(path).constData(), names.data(), size_t(names.size()));
    // The names come as one block, each closed by a zero byte: "user.a\0user.b\0" splits into
    // three parts, the last one empty and skipped. A failed listing, -1, gives an empty map.
    for (const QByteArray &name : names.left(size < 0 ? 0 : size).split('\0')) {
        if (name.isEmpty())
            continue;
        QByteArray value(4096, '\0');
        const ssize_t length =
            lgetxattr(encoded(path).constData(), name.constData(), value.data(), size_t(value.size()));
        // A value longer than the 4096 bytes of the buffer also returns -1 and is recorded as
        // unreadable, so the name still counts in the comparison.
        attributes.insert(name, length < 0 ? QByteArray("<unreadable>") : value.left(length));
    }
    return attributes;
}

bool set_attribute(const QString &path, const char *name, const QByteArray &value)
{
    // The flags of 0 create the attribute or replace it. Names in `security.` and `trusted.` take
    // privileges, so they are set before the test becomes another user.
    return setxattr(encoded(path).constData(), name, value.constData(), size_t(value.size()), 0) == 0;
}

bool give(const QString &path, unsigned owner, unsigned group, unsigned mode)
{
    // The owner comes first because changing it can clear the set-ID bits of a regular file, which
    // the mode then sets again. A link gets no mode: `chmod` would follow it and change its
    // target, or fail when it leads to nothing.
    return lchown(encoded(path).constData(), owner, group) == 0
        && (S_ISLNK(status_of(path).st_mode) || chmod(encoded(path).constData(), mode) == 0);
}

struct Owned {
    unsigned uid = 0;
    unsigned gid = 0;
    unsigned mode = 0;
};

// note.txt holding "ancien\n", in a folder of its own in the fixture's, each given as asked;
// other users can reach it. The file's path, or an empty text when something failed.
QString file_in_folder(EditorFixture &f, const QString &folder_name, Owned folder, Owned file)
{
    const QString path = f.path(folder_name + QStringLiteral("/note.txt"));
    // The fixture's folder must let other users through, or they could not reach the file whatever
    // its own mode. `mkdir` is subject to the umask, so `give` sets the exact mode afterwards.
    if (chmod(encoded(f.folder.path()).constData(), 0755) != 0 || !QDir().mkdir(f.path(folder_name))
        || !give(f.path(folder_name), folder.uid, folder.gid, folder.mode))
        return {};
    EditorFixture::write_bytes(path, "ancien\n");
    // A write that created no file is noticed here, since `lchown` then fails and the caller gets
    // the empty path.
    return give(path, file.uid, file.gid, file.mode) ? path : QString();
}

// What a save must keep of a file besides its text.
struct Kept {
    unsigned owner = 0;
    unsigned group = 0;
    unsigned mode = 0;
    QByteArray acl;
    QMap<QByteArray, QByteArray> attributes;

    static Kept of(const QString &path)
    {
        const struct stat info = status_of(path);
        // The mask drops the file type and keeps the permissions with the set-ID and sticky bits:
        // 0100640 becomes 0640.
        return {info.st_uid, info.st_gid, info.st_mode & 07777u, acl_of(path), attributes_of(path)};
    }
    // Compares every field, so one added above is checked without further work; `toString` has to
    // be extended by hand to show it.
    bool operator==(const Kept &) const = default;
};

// QTest finds this by the argument's type and prints it when a comparison of two `Kept` fails. It
// frees the result with `delete[]`, hence the copy made by `qstrdup`. The mode is written in
// octal.
char *toString(const Kept &kept)
{
    QByteArray text = QByteArray::number(kept.owner) + ':' + QByteArray::number(kept.group) + ' '
        + QByteArray::number(kept.mode, 8) + '\n' + kept.acl;
    for (auto it = kept.attributes.begin(); it != kept.attributes.end(); ++it)
        text += it.key() + '=' + it.value() + '\n';
    return qstrdup(text.constData());
}

// Opens `path`, adds words at the end and saves with Ctrl+S, as a person would.
void edit_and_save(EditorFixture &f, const QString &path)
{
    // The answer must be queued before `open_file` asks for a path. Nothing is checked here;
    // callers expect "ancien\n" to have become "ancien et nouveau\n", with the line end still
    // last.
    f.answers->open_answers.enqueue(path);
    f.editor->open_file();
    f.editor->text->setFocus();
    f.type(QStringLiteral(" et nouveau"));
    QTest::keyClick(f.editor->text, Qt::Key_S, Qt::ControlModifier);
}

// Saves once more after another change: no question, no error, the text on disk.
void edit_and_save_again(EditorFixture &f, const QString &path)
{
    // Needs the same fixture and the text left by `edit_and_save`. The counts cover the fixture's
    // whole life, so a question during the first save fails here too. A failed check leaves this
    // helper alone; the caller runs on, though the test is marked as failed.
    f.type(QStringLiteral(" encore"));
    QTest::keyClick(f.editor->text, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(f.answers->count(QStringLiteral("question")), 0);
    QCOMPARE(f.answers->count(QStringLiteral("error")), 0);
    QCOMPARE(EditorFixture::read_bytes(path), native("ancien et nouveau encore\n"));
}

// The users of the tests: the files' owner and the one who saves them.
const OtherUser owner = OtherUser::unused(0);
// Each user takes an index of its own; index 2 supplies the group of the shared folder test.
const OtherUser saver = OtherUser::unused(1);

} // namespace

class TestSaveKeeps : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void hard_links_stay_one_file_data();
    void hard_links_stay_one_file();
    void access_lists_and_attributes_are_kept_data();
    void access_lists_and_attributes_are_kept();
    void the_owner_is_kept_in_a_shared_folder();
    void writable_files_that_cannot_be_replaced_are_written_in_place_data();
    void writable_files_that_cannot_be_replaced_are_written_in_place();
    void a_folder_that_cannot_be_synced_fails_no_save();
    void links_planted_by_another_user_are_not_followed_data();
    void links_planted_by_another_user_are_not_followed();
};

void TestSaveKeeps::hard_links_stay_one_file_data()
{
    QTest::addColumn<QString>("second_name");
    QTest::newRow("in the same folder") << "h2.txt";
    // Nothing beside the saved file tells of the second name here; the link count is the sign that
    // it exists.
    QTest::newRow("in another folder") << "ailleurs/h2.txt";
}

void TestSaveKeeps::hard_links_stay_one_file()
{
    QFETCH(QString, second_name);

    EditorFixture f;
    QVERIFY(QDir(f.folder.path()).mkdir(QStringLiteral("ailleurs")));
    const QString first = f.path(QStringLiteral("h1.txt"));
    const QString second = f.path(second_name);
    EditorFixture::write_bytes(first, "ancien\n");
    QCOMPARE(link(encoded(first).constData(), encoded(second).constData()), 0);
    // Listed once both names exist, so equality after the save means that no entry was added or
    // lost.
    const QStringList before = entries(f.folder.path());

    edit_and_save(f, first);
    QCOMPARE(f.answers->count(QStringLiteral("error")), 0);
    QVERIFY(!f.editor->is_modified);
    QCOMPARE(EditorFixture::read_bytes(first), native("ancien et nouveau\n"));
    QCOMPARE(EditorFixture::read_bytes(second), native("ancien et nouveau\n"));
    // Moving a new file over the first name would break this: the first would get a new inode,
    // while the second kept the old one with the old text and a count of 1.
    QCOMPARE(status_of(first).st_ino, status_of(second).st_ino);
    QCOMPARE(status_of(first).st_nlink, nlink_t(2));
    // Neither the copy of the old text nor a temporary file is left.
    QCOMPARE(entries(f.folder.path()), before);
    edit_and_save_again(f, first);
}

void TestSaveKeeps::access_lists_and_attributes_are_kept_data()
{
    QTest::addColumn<bool>("by_owner");
    QTest::addColumn<bool>("system_label");
    // `same_file` set to false does not demand a new inode; the test then leaves it unchecked, and
    // the save may replace the file or write into it.
    QTest::addColumn<bool>("same_file");
    QTest::newRow("saved by root") << false << true << false;
    QTest::newRow("saved by the owner") << true << false << false;
    // A label only the system may set, which the owner cannot give a new file.
    QTest::newRow("saved by the owner, with a system label") << true << true << true;
}

void TestSaveKeeps::access_lists_and_attributes_are_kept()
{
    QFETCH(bool, by_owner);
    QFETCH(bool, system_label);
    QFETCH(bool, same_file);
    if (const QString cannot = OtherUser::cannot_act_as_another(); !cannot.isEmpty())
        QSKIP(qPrintable(cannot));

    EditorFixture f;
    const QString path =
        file_in_folder(f, QStringLiteral("place"), {owner.uid, owner.gid, 0755}, {owner.uid, owner.gid, 0640});
    QVERIFY(!path.isEmpty());
    // The saver may read and write it through the list alone; the group may only read it.
    const QString failed =
        run(QStringLiteral("setfacl"), {QStringLiteral("-m"), QStringLiteral("u:%1:rw").arg(saver.uid), path});
    if (!failed.isEmpty())
        QSKIP(qPrintable(QStringLiteral("This file system takes no access list (%1).").arg(failed)));
    QVERIFY(set_attribute(path, "user.velmor.origine", "dictée"));
    if (system_label)
        QVERIFY(set_attribute(path, "security.velmor", "confidentiel"));
    // Attributes in `trusted.` can be seen and set by a privileged process alone, so a save by the
    // owner could not carry one over to a new file.
    if (!by_owner)
        QVERIFY(set_attribute(path, "trusted.velmor", "interne"));
    // Noted after `setfacl`, which also changes the mode: with a list, the group bits show its
    // mask, the union of the group's r and the saver's rw, so 0640 reads as 0660.
    const Kept before = Kept::of(path);
    QVERIFY(before.acl.contains(QByteArray("user:") + QByteArray::number(saver.uid) + ":rw-"));
    const ino_t inode = status_of(path).st_ino;

    {
        // The block bounds the change of user: the save happens inside it, the comparisons after
        // it.
        std::optional<ActingAs> as_owner;
        if (by_owner)
            as_owner.emplace(owner);
        QVERIFY2(!as_owner || as_owner->refused().isEmpty(), qPrintable(as_owner->refused()));
        edit_and_save(f, path);
    }
    QCOMPARE(f.answers->count(QStringLiteral("error")), 0);
    QCOMPARE(EditorFixture::read_bytes(path), native("ancien et nouveau\n"));
    QCOMPARE(Kept::of(path), before);
    if (same_file)
        QCOMPARE(status_of(path).st_ino, inode);
    QCOMPARE(entries(f.path(QStringLiteral("place"))), QStringList{QStringLiteral("note.txt")});
}

// A folder shared by a group, whose files take its group (set-group-ID): one member saves
// another's file.
void TestSaveKeeps::the_owner_is_kept_in_a_shared_folder()
{
    if (const QString cannot = OtherUser::cannot_act_as_another(); !cannot.isEmpty())
        QSKIP(qPrintable(cannot));
    const unsigned team = OtherUser::unused(2).gid;
    OtherUser member = saver;
    // The member is not the file's owner and can write it through the group bits of 0664 alone,
    // which this group opens.
    member.groups = {team};

    EditorFixture f;
    const QString path = file_in_folder(f, QStringLiteral("partage"), {0, team, 02775}, {owner.uid, team, 0664});
    QVERIFY(!path.isEmpty());
    const ino_t inode = status_of(path).st_ino;

    {
        const ActingAs as_member(member);
        QVERIFY2(as_member.refused().isEmpty(), qPrintable(as_member.refused()));
        edit_and_save(f, path);
    }
    QCOMPARE(f.answers->count(QStringLiteral("error")), 0);
    QCOMPARE(EditorFixture::read_bytes(path), native("ancien et nouveau\n"));
    const struct stat after = status_of(path);
    QCOMPARE(after.st_uid, owner.uid);
    QCOMPARE(after.st_gid, team);
    QCOMPARE(after.st_mode & 07777u, 0664u);
    // An ordinary user cannot give a file away, so a new file made by the member would belong to
    // the member. Keeping the owner therefore means writing into the same inode.
    QCOMPARE(after.st_ino, inode);
    QCOMPARE(entries(f.path(QStringLiteral("partage"))), QStringList{QStringLiteral("note.txt")});
}

void TestSaveKeeps::writable_files_that_cannot_be_replaced_are_written_in_place_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("file anyone may write, in a folder the user may not write") << "folder not the user's";
    QTest::newRow("another user's file in a sticky folder, as /tmp") << "sticky folder";
    QTest::newRow("folder without write permission") << "folder without write permission";
    QTest::newRow("immutable folder") << "immutable folder";
    QTest::newRow("file mounted on itself") << "file mounted in place";
}

void TestSaveKeeps::writable_files_that_cannot_be_replaced_are_written_in_place()
{
    QFETCH(QString, fault);
    // Two of the five faults are a matter of who saves and need the other user, with a file of
    // mode 0666. The other three bind the user running the test as well.
    const bool as_saver = fault == u"folder not the user's" || fault == u"sticky folder";
    if (const QString cannot = OtherUser::cannot_act_as_another(); as_saver && !cannot.isEmpty())
        QSKIP(qPrintable(cannot));

    EditorFixture f;
    QCOMPARE(chmod(encoded(f.folder.path()).constData(), 0755), 0);
    // Declared after the fixture and so destroyed before it, while the folder around it still
    // exists.
    FaultFolder place(f.path(QStringLiteral("place")));
    const QString path = place.file_path(QStringLiteral("note.txt"));
    EditorFixture::write_bytes(path, "ancien\n");
    QVERIFY(give(path, geteuid(), getegid(), as_saver ? 0666 : 0644));
    QString refused;
    // In a sticky folder anyone may add files, but an ordinary user can replace or remove only
    // their own, unless the folder is theirs. The fault "folder not the user's" has no branch: the
    // change to `saver` below brings it about.
    if (fault == u"sticky folder")
        QVERIFY(give(place.path(), 0, 0, 01777));
    else if (fault == u"folder without write permission")
        refused = place.refuse_writes_by_permission();
    else if (fault == u"immutable folder")
        refused = place.make_immutable();
    else if (fault == u"file mounted in place")
        refused = place.mount_on_itself(path);
    if (!refused.isEmpty())
        QSKIP(qPrintable(QStringLiteral("This machine does not allow the fault (%1).").arg(refused)));
    // Taken with the fault in place, so what the fault itself changes does not count as a change
    // made by the save.
    const struct stat before = status_of(path);
    const QStringList names = place.entries();

    {
        std::optional<ActingAs> as_other;
        if (as_saver)
            as_other.emplace(saver);
        QVERIFY2(!as_other || as_other->refused().isEmpty(), qPrintable(as_other->refused()));
        edit_and_save(f, path);
        QCOMPARE(f.answers->count(QStringLiteral("error")), 0);
        QVERIFY(!f.editor->is_modified);
        QCOMPARE(f.title(), QStringLiteral("note.txt - Velmor bêta 2"));
        edit_and_save_again(f, path);
    }
    const struct stat after = status_of(path);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    QCOMPARE(after.st_mode, before.st_mode);
    // Neither the copy of the old text nor a temporary file is left.
    QCOMPARE(place.entries(), names);
    // Undone explicitly so that a failure is reported, and after the last look at the folder.
    QVERIFY2(place.lift().isEmpty(), "the fault could not be undone");
}

// The folder's new name cannot be made durable (a folder the user may write but not read):
// the file is saved all the same, and the next save finds it as it was written.
void TestSaveKeeps::a_folder_that_cannot_be_synced_fails_no_save()
{
    if (const QString cannot = OtherUser::cannot_act_as_another(); !cannot.isEmpty())
        QSKIP(qPrintable(cannot));
    EditorFixture f;
    // 0333 gives write and search without read. The saver can create and rename files there but
    // cannot open the folder itself, which syncing it requires. Listing it is refused as well.
    const QString path =
        file_in_folder(f, QStringLiteral("sans lecture"), {saver.uid, saver.gid, 0333}, {saver.uid, saver.gid, 0644});
    QVERIFY(!path.isEmpty());

    const ActingAs as_saver(saver);
    QVERIFY2(as_saver.refused().isEmpty(), qPrintable(as_saver.refused()));
    edit_and_save(f, path);
    QCOMPARE(f.answers->count(QStringLiteral("error")), 0);
    QVERIFY(!f.editor->is_modified);
    QCOMPARE(EditorFixture::read_bytes(path), native("ancien et nouveau\n"));
    edit_and_save_again(f, path);
}

void TestSaveKeeps::links_planted_by_another_user_are_not_followed_data()
{
    QTest::addColumn<bool>("by_other_user");
    QTest::addColumn<bool>("sticky");
    QTest::addColumn<bool>("target_exists");
    QTest::addColumn<Answer>("answer");
    // True when the answer is Yes and the link is the user's own or the folder is not sticky. With
    // Yes and another user's link in a sticky folder, an error is expected instead.
    QTest::addColumn<bool>("followed");
    QTest::newRow("another user's link to nothing in a sticky folder, yes")
        << true << true << false << Answer::Yes << false;
    QTest::newRow("another user's link to nothing in a sticky folder, no")
        << true << true << false << Answer::No << false;
    // The save dialog asks itself before replacing a file that exists.
    QTest::newRow("another user's link to a file in a sticky folder") << true << true << true << Answer::Yes << false;
    QTest::newRow("own link to nothing in a sticky folder, yes") << false << true << false << Answer::Yes << true;
    QTest::newRow("own link to nothing in a sticky folder, no") << false << true << false << Answer::No << false;
    QTest::newRow("another user's link to nothing in a folder not shared, yes")
        << true << false << false << Answer::Yes << true;
}

// Another user leaves in /tmp a link named as the file the user is about to save there,
// leading into the user's own files.
void TestSaveKeeps::links_planted_by_another_user_are_not_followed()
{
    QFETCH(bool, by_other_user);
    QFETCH(bool, sticky);
    QFETCH(bool, target_exists);
    QFETCH(Answer, answer);
    QFETCH(bool, followed);
    if (const QString cannot = OtherUser::cannot_act_as_another(); !cannot.isEmpty())
        QSKIP(qPrintable(cannot));

    EditorFixture f;
    const QString shared = f.path(QStringLiteral("tmp"));
    QVERIFY(QDir().mkdir(shared));
    // The save runs as the user who started the test, with no change of user; what varies is who
    // owns the link and whether the folder is sticky.
    QVERIFY(give(shared, 0, 0, sticky ? 01777 : 0755));
    QVERIFY(QDir().mkdir(f.path(QStringLiteral("home"))));
    const QString victim = f.path(QStringLiteral("home/secret.txt"));
    if (target_exists)
        EditorFixture::write_bytes(victim, "à garder\n");
    const QString link = f.path(QStringLiteral("tmp/report.txt"));
    QVERIFY(QFile::link(victim, link));
    if (by_other_user)
        QVERIFY(give(link, saver.uid, saver.gid, 0));

    f.type(QStringLiteral("rapport"));
    f.answers->save_answers.enqueue(link);
    // Queued in every row, though the row whose target exists expects no question and leaves it
    // unused.
    f.answers->question_answers.enqueue(answer);
    f.editor->save_as();

    const int asked = target_exists ? 0 : 1;
    QCOMPARE(f.answers->count(QStringLiteral("question")), asked);
    if (asked) {
        // After the save dialog.
        QCOMPARE(f.answers->shown.at(1).title, QStringLiteral("Fichier existant"));
        QCOMPARE(f.answers->shown.at(1).message,
                 QStringLiteral("« %1 » existe déjà : c'est un lien vers « %2 », qui n'existe pas.\nVoulez-vous "
                                "enregistrer le document dans « %2 » ?")
                     .arg(link, victim));
    }
    // Another user's link in a sticky folder with Yes gives true and one error. With No it is
    // false: the user gave up, which is not an error.
    const bool refused = answer == Answer::Yes && !followed;
    QCOMPARE(f.answers->count(QStringLiteral("error")), refused ? 1 : 0);
    if (refused)
        QCOMPARE(f.answers->shown.last().message,
                 QStringLiteral("Impossible d'enregistrer le fichier « %1 » : Permission non accordée").arg(link));
    // A missing file is expected to read as empty bytes, so the next check tells a file never
    // created from one created empty.
    QCOMPARE(EditorFixture::read_bytes(victim),
             followed            ? native("rapport\n")
                 : target_exists ? QByteArray("à garder\n")
                                 : QByteArray());
    QCOMPARE(QFile::exists(victim), followed || target_exists);
    // The link must survive in every row: a save may write through it or fail, but not put a file
    // in its place.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(f.editor->is_modified, !followed);
    // Yes sets the current file even when the save is then refused, while the document stays
    // modified; No leaves it without one.
    QCOMPARE(f.editor->current_file.has_value(), answer == Answer::Yes);
}

QTEST_MAIN(TestSaveKeeps)
#include "test_save_keeps.moc"
