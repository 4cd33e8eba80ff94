/*
 * Saves and reads real files in temporary folders, then compares the results, the error texts, the
 * bytes on disk and the folder's listing, where a leftover temporary file would show. On Unix the
 * program also defines its own fsync(), which passes calls on to the system's and, while
 * `watched_target` is set, records what had reached the files at each sync. Tests switch that
 * recording on just before a save and off right after it. Others provoke failures with size
 * limits, sparse files, pipes, sockets and entries of /proc. A helper compiled under Q_OS_UNIX can
 * be used only in the test bodies guarded the same way.
 */
#include "document/file/document_file.h"
#include "document/file/emergency_copy.h"
#include "document/file/file_reader.h"
#include "support/code_points.h"
#include "system/memory_room.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include "support/limited_child.h"
#include "system/process_signals.h"

#include <csignal>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

#include <string_view>

using namespace Qt::StringLiterals;

// Lets the data tables hold a LineEnding in a QVariant, which addColumn and QFETCH need.
Q_DECLARE_METATYPE(LineEnding)

namespace {

// A file that cannot be opened gives a marker and not an empty array, so a missing file is never
// taken for an empty one.
QByteArray bytes_on_disk(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>"_ba;
    return file.readAll();
}

// Replaces whatever the file held. The QFile closes, and so flushes, on leaving the function,
// which means the bytes are there for the code under test to read.
bool put_bytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Hidden entries are listed too, so a temporary file whose name starts with a dot is seen. Sorting
// by name lets the tests compare against a fixed list.
QStringList entries(const QTemporaryDir &dir)
{
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

#ifdef Q_OS_UNIX
// What a file is besides its text: owner, group, permission bits, extended attributes (the
// access list among them).
struct Attributes {
    unsigned owner = 0;
    unsigned group = 0;
    unsigned mode = 0;
    // Maps each attribute's name to its raw value. An access list is found here under a system
    // name, next to the user's own attributes.
    QMap<QByteArray, QByteArray> extended;

    // Works on an open descriptor, so that fsync() below can describe a file whose name it does
    // not know. If fstat fails, the result keeps its zeros.
    static Attributes of(int fd)
    {
        Attributes attributes;
        struct stat info {};
        if (fstat(fd, &info) != 0)
            return attributes;
        attributes.owner = info.st_uid;
        attributes.group = info.st_gid;
        // Drops the file type and keeps the permission, set-id and sticky bits: 0100640 becomes
        // 0640.
        attributes.mode = info.st_mode & 07777;
        QByteArray names(4096, '\0');
        const ssize_t size = flistxattr(fd, names.data(), size_t(names.size()));
        // The system returns the names one after the other, each ended by a zero byte, so the
        // split leaves an empty last piece: "user.velmor" and its zero give that name and "". A
        // failed call returns -1, which is taken as no names at all.
        for (const QByteArray &name : names.left(size < 0 ? 0 : size).split('\0')) {
            QByteArray value(4096, '\0');
            // The empty piece is given the length -1 without asking the system. A value longer
            // than 4096 bytes makes the call fail and is left out in the same way.
            const ssize_t length = name.isEmpty() ? -1 : fgetxattr(fd, name.constData(), value.data(), 4096);
            if (length >= 0)
                attributes.extended.insert(name, value.left(length));
        }
        return attributes;
    }
    // The defaulted operator compares the four fields in turn, so a field added later takes part
    // without further work.
    bool operator==(const Attributes &) const = default;
};

// QCOMPARE finds this overload through its argument's namespace and prints both sides with it when
// they differ. Qt Test frees the text with delete[], hence qstrdup. The mode is in octal, as chmod
// takes it.
char *toString(const Attributes &a)
{
    QByteArray text =
        QByteArray::number(a.owner) + ':' + QByteArray::number(a.group) + ' ' + QByteArray::number(a.mode, 8);
    for (auto it = a.extended.begin(); it != a.extended.end(); ++it)
        text += ' ' + it.key() + '=' + it.value().toHex();
    return qstrdup(text.constData());
}

// While `watched_target` is set, every sync records: for a folder, what the target file held
// at that moment (the new name is durable only once its folder is synced after it); for a
// file, what it was besides its text (what reaches the disk with its data). With
// `folder_syncs_fail`, syncing a folder fails as on a failing device.
QString watched_target;
// One entry for each successful look at the target's folder, in the order of the syncs. Tests
// clear it before the save they want to observe.
QList<QByteArray> target_at_folder_sync;
// In the order of the syncs, so the first entry is the first regular file that the save flushed.
QList<Attributes> synced_files;
// Has an effect only while `watched_target` is set, and only on that file's folder.
bool folder_syncs_fail = false;
#endif

} // namespace

#ifdef Q_OS_UNIX
// A definition in the executable comes before the C library's in the dynamic linker's search, so
// calls from the code under test arrive here. It needs C linkage to have the plain name the linker
// looks for.
extern "C" int fsync(int fd)
{
    // RTLD_NEXT asks for the next definition after this one, which is the system's. Calling fsync
    // by name would recurse without end. The static keeps the address after the first lookup.
    static const auto system_fsync = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    struct stat synced {};
    struct stat folder {};
    // With no target to watch, the call goes straight on to the system.
    if (!watched_target.isEmpty() && fstat(fd, &synced) == 0) {
        // A descriptor carries no path, so the target's folder is recognised by its device and
        // inode numbers. Syncs of other folders are not recorded.
        if (S_ISREG(synced.st_mode)) {
            synced_files.append(Attributes::of(fd));
        } else if (S_ISDIR(synced.st_mode)
                   && stat(QFile::encodeName(QFileInfo(watched_target).absolutePath()).constData(), &folder) == 0
                   && synced.st_dev == folder.st_dev && synced.st_ino == folder.st_ino) {
            if (folder_syncs_fail) {
                // Setting errno and returning -1 is how the real call reports a device error. The
                // system's fsync is not reached, and nothing is recorded for this sync.
                errno = EIO;
                return -1;
            }
            // The target is read by its name at this very moment: the old text if the folder is
            // synced before the rename, the new text if after.
            target_at_folder_sync.append(bytes_on_disk(watched_target));
        }
    }
    return system_fsync(fd);
}
#endif

// Test slots come in pairs where a table is needed. Those that depend on a platform keep their
// slot everywhere and skip in the body, so the report shows that they did not run.
class TestDocumentFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writes_then_reads_back_data();
    void writes_then_reads_back();
    void last_line_end_of_a_file_closes_the_document_data();
    void last_line_end_of_a_file_closes_the_document();
    void replaces_existing_file();
    void saving_through_a_link_replaces_the_file_it_names();
    void refuses_unwritable_target_data();
    void refuses_unwritable_target();
    void failed_write_keeps_old_file_data();
    void failed_write_keeps_old_file();
    void reports_read_failures_data();
    void reports_read_failures();
    void refuses_what_is_not_a_regular_file_data();
    void refuses_what_is_not_a_regular_file();
    void refuses_a_file_too_big_before_reading_data();
    void refuses_a_file_too_big_before_reading();
    void holds_a_file_to_the_memory_it_may_take_data();
    void holds_a_file_to_the_memory_it_may_take();
    void reads_a_file_that_reports_no_size();
    void the_new_name_is_synced_with_its_folder_data();
    void the_new_name_is_synced_with_its_folder();
    void the_new_file_is_whole_before_its_text_is_synced();
    void stops_reading_an_endless_file_at_the_limit();
    void a_file_size_limit_fails_the_save_with_its_own_error();
    void keeps_unsaved_text_in_an_emergency_copy_data();
    void keeps_unsaved_text_in_an_emergency_copy();
};

void TestDocumentFile::writes_then_reads_back_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<LineEnding>("ending");
    QTest::addColumn<QByteArray>("bytes");

    // The document, then its closing line end.
    const QString mixed = from_code_points(U"\uFEFFÉté\u00A0\u2028\U0001F600");
    // Even an empty document gets its closing line end, so the file holds one byte and not zero.
    QTest::newRow("empty") << QString() << LineEnding::Lf << "\n"_ba;
    QTest::newRow("lines, lf") << u"un\ndeux"_s << LineEnding::Lf << "un\ndeux\n"_ba;
    QTest::newRow("lines, crlf") << u"un\ndeux"_s << LineEnding::CrLf << "un\r\ndeux\r\n"_ba;
    // The document ends in a line end of its own, and the closing one comes on top of it. Both
    // have to be in the file, or the empty last line would be lost on reading.
    QTest::newRow("empty last line") << u"un\n"_s << LineEnding::Lf << "un\n\n"_ba;
    // The byte order mark (EF BB BF) and the line separator U+2028 (E2 80 A8) are ordinary
    // characters of the text. CrLf changes neither: the one 0D 0A is the closing line end.
    QTest::newRow("unusual characters") << mixed << LineEnding::CrLf
                                        << QByteArray::fromHex(
                                               "EF BB BF C3 89 74 C3 A9 C2 A0 E2 80 A8 F0 9F 98 80 0D 0A");
    // Big texts are written in pieces of 2^20 bytes; a 4-byte character straddles the first
    // boundary and must still come out whole.
    const qsizetype piece = 1 << 20;
    // The 1048575 letters fill the first piece up to its last byte. The character's F0 goes there,
    // and 9F 98 80 fall into the second piece.
    QTest::newRow("big, pair across a piece boundary")
        << QString(piece - 1, u'a') + from_code_points(U"\U0001F600") << LineEnding::CrLf
        << QByteArray(piece - 1, 'a') + QByteArray::fromHex("F0 9F 98 80 0D 0A");
}

void TestDocumentFile::writes_then_reads_back()
{
    QFETCH(QString, text);
    QFETCH(LineEnding, ending);
    QFETCH(QByteArray, bytes);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"note.txt"_s);

    const WriteResult written = DocumentFile::write(path, text.toUtf8(), ending);
    QVERIFY2(written.ok, qPrintable(written.error));
    QVERIFY(written.error.isEmpty());
    QCOMPARE(bytes_on_disk(path), bytes);
    // The listing has to show the note and nothing else, which proves that whatever the save put
    // beside it is gone.
    QCOMPARE(entries(dir), QStringList{u"note.txt"_s});

    const ReadResult read = DocumentFile::read(path);
    QVERIFY2(read.ok, qPrintable(read.error));
    // Reading undoes both steps of the save: "un\r\ndeux\r\n" comes back as "un\ndeux", with the
    // line ends as single \n and the closing one removed.
    QCOMPARE(read.text, text.toUtf8());
}

void TestDocumentFile::last_line_end_of_a_file_closes_the_document_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("empty file") << QByteArray() << QString();
    QTest::newRow("one line end") << "\n"_ba << QString();
    // Just one line end is taken off, so of two the first remains and stands for an empty last
    // line.
    QTest::newRow("two line ends") << "\n\n"_ba << u"\n"_s;
    QTest::newRow("lf at the end") << "ab\n"_ba << u"ab"_s;
    // The two bytes count as a single line end. Taking off the \n alone would leave a \r, or a
    // line too many, in the text.
    QTest::newRow("crlf at the end") << "ab\r\n"_ba << u"ab"_s;
    QTest::newRow("cr at the end") << "ab\r"_ba << u"ab"_s;
    // A file without a closing line end is accepted as it is, so "ab" and "ab\n" give the same
    // document.
    QTest::newRow("no line end at the end") << "ab"_ba << u"ab"_s;
    QTest::newRow("empty last line") << "ab\n\n"_ba << u"ab\n"_s;
}

void TestDocumentFile::last_line_end_of_a_file_closes_the_document()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"note.txt"_s);
    QVERIFY(put_bytes(path, bytes));
    const ReadResult read = DocumentFile::read(path);
    QVERIFY2(read.ok, qPrintable(read.error));
    QCOMPARE(read.text, text.toUtf8());
}

void TestDocumentFile::replaces_existing_file()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"note.txt"_s);
    // The old text is far longer than the new one, so bytes left over from it would show after the
    // six that are expected.
    QVERIFY(put_bytes(path, QByteArray(10000, 'o')));

    const WriteResult written = DocumentFile::write(path, "court", LineEnding::Lf);
    QVERIFY2(written.ok, qPrintable(written.error));
    QCOMPARE(bytes_on_disk(path), "court\n"_ba);
    QCOMPARE(entries(dir), QStringList{u"note.txt"_s});
}

void TestDocumentFile::saving_through_a_link_replaces_the_file_it_names()
{
#ifdef Q_OS_WIN
    QSKIP("QFile::link makes a shortcut on Windows, a file of its own (test_windows_files saves through links).");
#endif
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(u"vrai.txt"_s);
    const QString link = dir.filePath(u"lien.txt"_s);
    QVERIFY(put_bytes(file, "ancien\n"_ba));
    QVERIFY(QFile::link(file, link));

    const WriteResult written = DocumentFile::write(link, "nouveau", LineEnding::Lf);
    QVERIFY2(written.ok, qPrintable(written.error));
    // A rename onto the link's own name would have put a regular file in its place and left
    // vrai.txt with the old text.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(bytes_on_disk(file), "nouveau\n"_ba);
    QCOMPARE(entries(dir), (QStringList{u"lien.txt"_s, u"vrai.txt"_s}));
}

void TestDocumentFile::refuses_unwritable_target_data()
{
    QTest::addColumn<QString>("relative_path");
    QTest::addColumn<QString>("reason");

    QTest::newRow("path is a folder") << u"dossier"_s << u"Est un dossier"_s;
#ifdef Q_OS_WIN
    QTest::newRow("missing folder") << u"absent/note.txt"_s << u"Le chemin d'accès spécifié est introuvable"_s;
    QTest::newRow("below a regular file")
        << u"ancien.txt/note.txt"_s << u"Le chemin d'accès spécifié est introuvable"_s;
#else
    // POSIX tells a missing folder (ENOENT) from a path that goes through a regular file
    // (ENOTDIR), while the Windows rows above expect the same reason for both.
    QTest::newRow("missing folder") << u"absent/note.txt"_s << u"Aucun fichier ou dossier de ce type"_s;
    QTest::newRow("below a regular file") << u"ancien.txt/note.txt"_s << u"N'est pas un dossier"_s;
#endif
}

void TestDocumentFile::refuses_unwritable_target()
{
    QFETCH(QString, relative_path);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(u"dossier"_s));
    const QByteArray inside = "dans le dossier\n"_ba;
    QVERIFY(put_bytes(dir.filePath(u"dossier/dedans.txt"_s), inside));
    const QByteArray old = "ancien contenu\n"_ba;
    QVERIFY(put_bytes(dir.filePath(u"ancien.txt"_s), old));
    // Taken after the setup and before the save, so the comparison below covers whatever a refused
    // save might leave behind.
    const QStringList before = entries(dir);

    const QString path = dir.filePath(relative_path);
    const WriteResult written = DocumentFile::write(path, "nouveau", LineEnding::Lf);
    QVERIFY(!written.ok);
    QCOMPARE(written.error, u"Impossible d'enregistrer le fichier « %1 » : %2"_s.arg(path, reason));

    QCOMPARE(entries(dir), before);
    QCOMPARE(bytes_on_disk(dir.filePath(u"ancien.txt"_s)), old);
    // For the row whose target is the folder itself, a stray file could also end up inside it,
    // where the first listing does not look.
    QCOMPARE(QDir(dir.filePath(u"dossier"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{u"dedans.txt"_s});
    QCOMPARE(bytes_on_disk(dir.filePath(u"dossier/dedans.txt"_s)), inside);
}

void TestDocumentFile::failed_write_keeps_old_file_data()
{
    QTest::addColumn<bool>("hard_link");
    // Chooses between two ways of saving, each with its own way of bringing the old text back.
    QTest::newRow("replaced") << false;
    // A file with a second name is written in place, after a copy of its old text.
    QTest::newRow("written in place") << true;
}

void TestDocumentFile::failed_write_keeps_old_file()
{
#ifndef Q_OS_UNIX
    QSKIP("Needs a file size limit to make the write itself fail.");
#else
    QFETCH(bool, hard_link);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"note.txt"_s);
    const QByteArray old = "ancien contenu\n"_ba;
    QVERIFY(put_bytes(path, old));
    // A rename would give the new text to one name and leave the other on the old file. The second
    // name is made before the listing is taken, so it belongs to the expected entries.
    if (hard_link)
        QCOMPARE(link(QFile::encodeName(path).constData(), QFile::encodeName(dir.filePath(u"lien.txt"_s)).constData()),
                 0);
    const QStringList before = entries(dir);

    // A file size limit makes writing past 4 KiB fail with EFBIG (the signal is caught).
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Only the soft limit is lowered. The hard one stays, so the process may raise the soft limit
    // again without special rights.
    rlimit limited = saved;
    limited.rlim_cur = 4096;
    // By default this signal ends the process. With a handler that does nothing, the write returns
    // an error instead, which is the case to be tested.
    const auto previous_handler = std::signal(SIGXFSZ, [](int) {});
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const WriteResult written = DocumentFile::write(path, QByteArray(64 * 1024, 'x'), LineEnding::Lf);
    // The limit and the handler are put back before anything is checked, because a failed check
    // returns at once and would leave both in force for the tests that follow.
    const int restored = setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous_handler);
    QCOMPARE(restored, 0);

    QVERIFY(!written.ok);
    QCOMPARE(written.error, u"Impossible d'enregistrer le fichier « %1 » : Fichier trop gros"_s.arg(path));
    // The old text has 15 bytes and fits well under the limit of 4096, so a copy of it can be made
    // and written back while the limit still holds.
    QCOMPARE(bytes_on_disk(path), old);
    QCOMPARE(entries(dir), before);
#endif
}

void TestDocumentFile::reports_read_failures_data()
{
    QTest::addColumn<QString>("relative_path");
    QTest::addColumn<QString>("detail");

#ifdef Q_OS_WIN
    QTest::newRow("missing file") << u"absent.txt"_s << u"Le fichier spécifié est introuvable"_s;
#else
    QTest::newRow("missing file") << u"absent.txt"_s << u"Aucun fichier ou dossier de ce type"_s;
#endif
    QTest::newRow("folder") << u"dossier"_s << u"Est un dossier"_s;
    // The file holds 63 61 66 E9 0A. E9 starts a three-byte sequence in UTF-8, but 0A cannot
    // continue one. Positions count from 0, so the fourth byte is at position 3.
    QTest::newRow("invalid utf-8") << u"latin1.txt"_s << u"octet 0xE9 inattendu à la position 3."_s;
}

void TestDocumentFile::reports_read_failures()
{
    QFETCH(QString, relative_path);
    QFETCH(QString, detail);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(u"dossier"_s));
    QVERIFY(put_bytes(dir.filePath(u"latin1.txt"_s), QByteArray::fromHex("63 61 66 E9 0A")));

    const QString path = dir.filePath(relative_path);
    const ReadResult read = DocumentFile::read(path);
    QVERIFY(!read.ok);
    QVERIFY(read.text.isEmpty());
    const QString prefix = u"Impossible d'ouvrir le fichier « %1 » : "_s.arg(path);
    // The start and the end of the message are checked separately, which leaves the wording in
    // between free.
    QVERIFY2(read.error.startsWith(prefix), qPrintable(read.error));
    QVERIFY2(read.error.endsWith(detail), qPrintable(read.error));
}

void TestDocumentFile::refuses_what_is_not_a_regular_file_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");

    const QString pipe = u"c'est un tube nommé (FIFO), pas un fichier ordinaire"_s;
    const QString device = u"c'est un périphérique, pas un fichier ordinaire"_s;
    // The kind is either a keyword that the test turns into a file of that sort, or, for the
    // devices, the path itself.
    QTest::newRow("named pipe with a writer waiting") << u"fifo"_s << pipe;
    QTest::newRow("link to a named pipe") << u"link to fifo"_s << pipe;
    QTest::newRow("/dev/zero") << u"/dev/zero"_s << device;
    QTest::newRow("/dev/urandom") << u"/dev/urandom"_s << device;
    QTest::newRow("/dev/null") << u"/dev/null"_s << device;
    QTest::newRow("socket") << u"socket"_s << u"c'est une prise réseau (socket), pas un fichier ordinaire"_s;
}

// Each would block the window for good, read until the memory is gone, or read nothing.
void TestDocumentFile::refuses_what_is_not_a_regular_file()
{
#ifndef Q_OS_UNIX
    QSKIP("Named pipes, devices and sockets are POSIX files.");
#else
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString path = kind;
    QProcess writer;
    // A writer blocks while it opens a pipe that nobody reads. Since the read is to be refused,
    // the shell may still be waiting at the end, so it is killed and reaped on every way out,
    // including after a failed check.
    const auto stop_writer = qScopeGuard([&writer] {
        writer.kill();
        writer.waitForFinished();
    });
    if (kind.contains(u"fifo"_s)) {
        const QString fifo = dir.filePath(u"tube"_s);
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
        // A writer that hands over its text as soon as a reader opens the pipe.
        writer.start(u"/bin/sh"_s, {u"-c"_s, u"printf texte > \"$0\""_s, fifo});
        // The pipe's path is the argument after the script, which sh makes available as $0. No
        // quoting of the path within the script is needed.
        QVERIFY(writer.waitForStarted());
        path = fifo;
        if (kind.startsWith(u"link"_s)) {
            path = dir.filePath(u"lien"_s);
            // The link is followed to what it names, so the error must speak of a pipe while it
            // quotes the link's own path.
            QVERIFY(QFile::link(fifo, path));
        }
    } else if (kind == u"socket") {
        path = dir.filePath(u"prise"_s);
        // Binding is what creates the socket's entry in the folder. The entry stays after the
        // descriptor is closed, so nothing needs to listen on it.
        const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(listening >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(path);
        // Strictly less, because the zero-filled structure must keep a zero byte after the path.
        QVERIFY(size_t(native.size()) < sizeof address.sun_path);
        std::copy(native.begin(), native.end(), address.sun_path);
        const int bound = bind(listening, reinterpret_cast<const sockaddr *>(&address), sizeof address);
        // Closed before the result is checked, so the descriptor does not stay open if that check
        // fails.
        close(listening);
        QCOMPARE(bound, 0);
    }

    const ReadResult read = DocumentFile::read(path);
    QVERIFY(!read.ok);
    QVERIFY(read.text.isEmpty());
    QCOMPARE(read.error, u"Impossible d'ouvrir le fichier « %1 » : %2"_s.arg(path, reason));
#endif
}

void TestDocumentFile::refuses_a_file_too_big_before_reading_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("reason_start");

    // The largest size that fits in memory right now, given how many bytes reading takes for each
    // byte of the file.
    const qint64 memory_limit = MemoryRoom::available() / FileReader::memory_per_byte;
    const QString for_memory = u"il est trop volumineux pour la mémoire de cet ordinateur : "_s;
    QTest::newRow("a terabyte") << (qint64(1) << 40) << for_memory;
    const qint64 past_document = DocumentFile::largest_size + 1;
    // A file can break both limits at once, and the memory reason is then the one reported. Which
    // text to expect for this row therefore depends on the machine that runs the test.
    QTest::newRow("more than a document holds")
        << past_document << (past_document > memory_limit ? for_memory : u"il est trop volumineux ("_s);
}

// The files are sparse: reading them would take hours and more memory than there is.
void TestDocumentFile::refuses_a_file_too_big_before_reading()
{
    QFETCH(qint64, size);
    QFETCH(QString, reason_start);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"immense.txt"_s);
    {
        // The inner block closes the file before it is read.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Growing a file this way sets its length without writing any data. Where the file system
        // cannot do that, there is nothing to test.
        if (!file.resize(size))
            QSKIP("This file system does not take sparse files that big.");
    }
    const ReadResult read = DocumentFile::read(path);
    QVERIFY(!read.ok);
    QVERIFY(read.text.isEmpty());
    QVERIFY2(read.error.startsWith(u"Impossible d'ouvrir le fichier « %1 » : %2"_s.arg(path, reason_start)),
             qPrintable(read.error));
}

void TestDocumentFile::holds_a_file_to_the_memory_it_may_take_data()
{
    QTest::addColumn<qint64>("largest_size");
    QTest::addColumn<qint64>("available_memory");
    QTest::addColumn<QString>("reason");

    const qint64 size = 3 * 1024 * 1024;
    // The exact amount at which reading is still allowed. The rows lie on this bound and one byte
    // below it.
    const qint64 needed = size * FileReader::memory_per_byte;
    // An empty reason marks the row that must succeed; the test derives the expected flag and
    // bytes from it.
    QTest::newRow("just enough memory") << size << needed << QString();
    QTest::newRow("a byte of memory short")
        << size << needed - 1
        << u"il est trop volumineux pour la mémoire de cet ordinateur : il fait 3 Mo, l'ouvrir demande "
           "jusqu'à %1 fois sa taille, et 24 Mo sont disponibles"_s.arg(FileReader::memory_per_byte);
    // The memory is doubled here so that only the size limit can refuse the file. That limit,
    // 3145727 bytes, still reads as "3 Mo" in the message, so sizes are not rounded down.
    QTest::newRow("a byte more than a document holds")
        << size - 1 << 2 * needed << u"il est trop volumineux (3 Mo) : Velmor ouvre des fichiers de 3 Mo au plus"_s;
}

void TestDocumentFile::holds_a_file_to_the_memory_it_may_take()
{
    QFETCH(qint64, largest_size);
    QFETCH(qint64, available_memory);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"grand.txt"_s);
    const QByteArray bytes(3 * 1024 * 1024, 'a');
    QVERIFY(put_bytes(path, bytes));
    // Both limits are passed in, so the outcome does not depend on how much memory this computer
    // has free.
    const FileBytes read = FileReader::read(path, {largest_size, available_memory});
    QCOMPARE(read.reason, reason);
    QCOMPARE(read.ok, reason.isEmpty());
    // A refused file gives no bytes at all, not the part that would have fitted.
    QCOMPARE(read.bytes, reason.isEmpty() ? bytes : QByteArray());
}

void TestDocumentFile::reads_a_file_that_reports_no_size()
{
#ifndef Q_OS_LINUX
    QSKIP("Needs /proc.");
#else
    // Files in /proc report a size of 0 although they have content, so a reader that relied on the
    // reported size would return an empty document.
    const ReadResult read = DocumentFile::read(u"/proc/self/status"_s);
    QVERIFY2(read.ok, qPrintable(read.error));
    QVERIFY2(read.text.startsWith("Name:"), read.text.constData());
    // A line from further down shows that reading went on past the first one.
    QVERIFY(read.text.contains("\nPid:"));
#endif
}

void TestDocumentFile::the_new_name_is_synced_with_its_folder_data()
{
    QTest::addColumn<bool>("previous_sync_failed");
    QTest::newRow("first save") << false;
    // The file was in place once renamed: that save did not fail, and this one syncs again.
    QTest::newRow("after a save whose folder failed to sync") << true;
}

void TestDocumentFile::the_new_name_is_synced_with_its_folder()
{
#ifndef Q_OS_UNIX
    QSKIP("Watches the POSIX fsync.");
#else
    QFETCH(bool, previous_sync_failed);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"note.txt"_s);
    QVERIFY(put_bytes(path, "ancien\n"_ba));

    watched_target = path;
    // Sets up the state after a save whose folder sync failed. That save still reports success,
    // and its stamp must match the file on disk, since the rename had already taken place.
    if (previous_sync_failed) {
        folder_syncs_fail = true;
        const WriteResult previous = DocumentFile::write(path, "précédent", LineEnding::Lf);
        folder_syncs_fail = false;
        QVERIFY2(previous.ok, qPrintable(previous.error));
        QCOMPARE(FileStamp::of(path), std::optional<FileStamp>(previous.stamp));
    }
    // Drops what the setup recorded, so that the entries checked below come from the second save.
    target_at_folder_sync.clear();
    const WriteResult written = DocumentFile::write(path, "nouveau", LineEnding::Lf);
    // Watching stops before the first check, which could return early and leave it on for later
    // tests.
    watched_target.clear();
    QVERIFY2(written.ok, qPrintable(written.error));
    // A sync made before the rename would have recorded the older text, so finding the new one
    // proves the order. Other syncs of the folder are allowed.
    QVERIFY2(target_at_folder_sync.contains("nouveau\n"_ba), "the folder was not synced after the rename");
#endif
}

// Owner, group, permissions, access list and attributes are on the new file before its text
// is flushed to the disk: a power cut after the rename never shows a file without them.
void TestDocumentFile::the_new_file_is_whole_before_its_text_is_synced()
{
#ifndef Q_OS_UNIX
    QSKIP("Watches the POSIX fsync.");
#else
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"note.txt"_s);
    QVERIFY(put_bytes(path, "ancien\n"_ba));
    const QByteArray native = QFile::encodeName(path);
    // A mode that a newly created file would not normally have, so it has to be carried over on
    // purpose.
    QCOMPARE(chmod(native.constData(), 0640), 0);
    // The length is in bytes: "dictée" has six letters, but é takes two bytes in UTF-8, which
    // makes 7.
    QCOMPARE(setxattr(native.constData(), "user.velmor", "dictée", 7, 0), 0);
    QProcess setfacl;
    setfacl.start(u"setfacl"_s, {u"-m"_s, u"u:4242:rw"_s, path});
    // This covers both a missing setfacl command and a file system without access lists. The user
    // is given as a number, so no such account has to exist.
    if (!setfacl.waitForFinished() || setfacl.exitCode() != 0)
        QSKIP("setfacl cannot give this file an access list.");
    // Root gives the file to someone else, as on a shared machine.
    if (geteuid() == 0)
        QCOMPARE(chown(native.constData(), 4242, 4242), 0);
    // Read after the last change, because the steps affect one another: an access list's mask
    // shows up as the group bits of the mode.
    const int old = open(native.constData(), O_RDONLY);
    const Attributes before = Attributes::of(old);
    close(old);
    // Makes sure that the comparison at the end really includes an access list. Without this
    // check, two files that both lack one would compare equal.
    QVERIFY(before.extended.contains("system.posix_acl_access"));

    watched_target = path;
    synced_files.clear();
    const WriteResult written = DocumentFile::write(path, "nouveau", LineEnding::Lf);
    watched_target.clear();
    QVERIFY2(written.ok, qPrintable(written.error));
    QCOMPARE(bytes_on_disk(path), "nouveau\n"_ba);
    QVERIFY(!synced_files.isEmpty());
    // The first sync is the one that counts: attributes set after it would be missing from that
    // entry, even if the finished file had them.
    QCOMPARE(synced_files.first(), before);
#endif
}

// /proc/self/pagemap says it holds nothing and never ends: it is read as far as the limit and
// not one piece further.
void TestDocumentFile::stops_reading_an_endless_file_at_the_limit()
{
#ifndef Q_OS_LINUX
    QSKIP("Needs /proc.");
#else
    // The kernel counts in rchar the bytes this process has asked to read, whichever file they
    // come from, so the difference between two calls tells how far a read went. A missing counter
    // gives -1, which the last check rejects.
    const auto bytes_read = [] {
        QFile io(u"/proc/self/io"_s);
        if (!io.open(QIODevice::ReadOnly))
            return qint64(-1);
        for (const QByteArray &line : io.readAll().split('\n')) {
            if (line.startsWith("rchar:"))
                return line.mid(6).trimmed().toLongLong();
        }
        return qint64(-1);
    };
    const qint64 limit = 3 * 1024 * 1024;
    const qint64 before = bytes_read();
    // The memory allowance of 2^40 bytes is far above what the limit needs, so the size limit is
    // what stops the read.
    const FileBytes read = FileReader::read(u"/proc/self/pagemap"_s, {limit, qint64(1) << 40});
    const qint64 taken = bytes_read() - before;
    QVERIFY(!read.ok);
    // The message says 4 Mo although at most 8192 bytes beyond 3 Mo were taken, so the size shown
    // is rounded up.
    QVERIFY2(read.reason.startsWith(u"il est trop volumineux (4 Mo)"_s), qPrintable(read.reason));
    // A page past the limit at most, and what reading /proc/self/io itself counts.
    QVERIFY2(before >= 0 && taken <= limit + 8192,
             qPrintable(u"%1 bytes read for a limit of %2"_s.arg(taken).arg(limit)));
#endif
}

// Under a file-size limit (ulimit -f) the system stops a process that writes past it with
// SIGXFSZ; the editor ignores that signal, so the save fails with its own error, the
// temporary file goes and the old file stays.
void TestDocumentFile::a_file_size_limit_fails_the_save_with_its_own_error()
{
#ifndef Q_OS_UNIX
    QSKIP("Windows puts no limit on the size of a process's files (ulimit -f) and has no SIGXFSZ.");
#else
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"note.txt"_s);
    QVERIFY(put_bytes(path, "ancien\n"_ba));
    // The callback reports by its return value, since the QVERIFY macros return nothing and would
    // not compile in it. Its text is compared outside, where an unexpected outcome shows as a
    // different string.
    const QString failure = LimitedChild::run([&path]() -> QString {
        // Has to stay alive until the callback returns, so that the save runs with the signal
        // handled as in the editor.
        const ProcessSignals signals;
        // Soft and hard limit are both lowered, and without special rights a hard limit cannot be
        // raised again. That is why nothing here tries to restore them, unlike in
        // failed_write_keeps_old_file().
        const struct rlimit limit {
            64 * 1024, 64 * 1024
        };
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return u"setrlimit failed"_s;
        // One mebibyte is sixteen times the limit, so the save cannot fit under it.
        const WriteResult written = DocumentFile::write(path, QByteArray(1024 * 1024, 'a'), LineEnding::Lf);
        if (written.ok)
            return u"the save went past the limit"_s;
        return written.error;
    });
    QCOMPARE(failure, u"Impossible d'enregistrer le fichier « %1 » : Fichier trop gros"_s.arg(path));
    QCOMPARE(entries(dir), QStringList{u"note.txt"_s});
    QCOMPARE(bytes_on_disk(path), "ancien\n"_ba);
#endif
}

void TestDocumentFile::keeps_unsaved_text_in_an_emergency_copy_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("already_there");
    QTest::addColumn<QString>("copy");

    QTest::newRow("beside its file") << u"dossier/notes.txt"_s << QStringList() << u"dossier/notes.txt.secours"_s;
    // With the plain name and "-2" both taken, the next free number is 3. The first copy has no
    // number, so counting starts at 2.
    QTest::newRow("never over another file")
        << u"dossier/notes.txt"_s << QStringList{u"dossier/notes.txt.secours"_s, u"dossier/notes.txt.secours-2"_s}
        << u"dossier/notes.txt.secours-3"_s;
    // The test never creates the folder "parti", so the copy cannot go beside its file and falls
    // back to the home folder under the same name.
    QTest::newRow("its folder gone: in the home folder")
        << u"parti/notes.txt"_s << QStringList() << u"maison/notes.txt.secours"_s;
    QTest::newRow("untitled: in the home folder") << QString() << QStringList() << u"maison/Sans titre.secours"_s;
}

void TestDocumentFile::keeps_unsaved_text_in_an_emergency_copy()
{
    QFETCH(QString, file);
    QFETCH(QStringList, already_there);
    QFETCH(QString, copy);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(u"dossier"_s));
    QVERIFY(QDir(dir.path()).mkpath(u"maison"_s));
    for (const QString &name : already_there)
        QVERIFY(put_bytes(dir.filePath(name), "autre\n"_ba));

    const QByteArray text = "non enregistré\nété"_ba;
    // An empty name in the table means a document that has no file yet, passed as nullopt. The
    // home folder is a parameter, so the user's real one is left alone.
    const EmergencyCopy::Result result = EmergencyCopy::write(
        text, file.isEmpty() ? std::nullopt : std::optional(dir.filePath(file)), dir.filePath(u"maison"_s));
    QCOMPARE(result.path, dir.filePath(copy));
    // The copy gets a closing line end just as a saved file does, so opening it gives back the
    // exact text. The native line ending is used, which is why the expected bytes are computed and
    // not written out.
    QCOMPARE(bytes_on_disk(result.path), TextFileFormat::encode(text + "\n", TextFileFormat::native_line_ending()));
#ifdef Q_OS_UNIX
    // Windows gives a new file its folder's access list, which is the user's own at home.
    QCOMPARE(QFile::permissions(result.path),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
#endif
    // The files that held the earlier names must still have their own content.
    for (const QString &name : already_there)
        QCOMPARE(bytes_on_disk(dir.filePath(name)), "autre\n"_ba);
    QCOMPARE(EmergencyCopy::report(result),
             u"Velmor : le document non enregistré a été écrit dans « %1 »."_s.arg(result.path));
}

// No widget is used, so a core application is enough and the tests run without a display.
QTEST_GUILESS_MAIN(TestDocumentFile)
#include "test_document_file.moc"
