// What only Windows has: its line ends, its attributes, files other programs hold open,
// drive letters, the names it forbids, its links and paths past MAX_PATH.
#include "document/file/document_file.h"
#include "system/file_stamp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <windows.h>

using namespace Qt::StringLiterals;

namespace {

QByteArray bytes_on_disk(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>"_ba;
    return file.readAll();
}

bool put_bytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

std::wstring wide(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

DWORD attributes_of(const QString &path)
{
    return GetFileAttributesW(wide(path).c_str());
}

// Another program's handle on the file, sharing what `sharing` says.
HANDLE hold_open(const QString &path, DWORD sharing)
{
    return CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, sharing, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

QByteArray read_through(HANDLE file)
{
    QByteArray bytes(4096, '\0');
    DWORD got = 0;
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    if (!ReadFile(file, bytes.data(), DWORD(bytes.size()), &got, nullptr))
        return "<unreadable>"_ba;
    return bytes.left(got);
}

QString saving_error(const QString &path, const QString &reason)
{
    return u"Impossible d'enregistrer le fichier « %1 » : %2"_s.arg(path, reason);
}

} // namespace

class TestWindowsFiles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void line_ends_are_written_crlf_data();
    void line_ends_are_written_crlf();
    void a_read_only_file_is_not_saved();
    void a_file_held_open_data();
    void a_file_held_open();
    void a_hidden_file_stays_hidden_and_its_stamp_is_known();
    void hard_links_keep_sharing_the_text();
    void paths_with_a_drive_letter();
    void names_windows_forbids_data();
    void names_windows_forbids();
    void devices_and_pipes_are_not_read_data();
    void devices_and_pipes_are_not_read();
    void saving_through_a_symbolic_link();
    void a_path_longer_than_max_path();
};

void TestWindowsFiles::line_ends_are_written_crlf_data()
{
    QTest::addColumn<QByteArray>("on_disk");
    QTest::addColumn<QByteArray>("saved");

    // The document shows the lines read, and goes back to the disk with CR LF line ends.
    QTest::newRow("empty document") << QByteArray() << "\r\n"_ba;
    QTest::newRow("ab then xy") << "ab\r\nxy\r\n"_ba << QByteArray::fromHex("61 62 0D 0A 78 79 0D 0A");
    QTest::newRow("lf, cr lf and cr") << "un\ndeux\r\ntrois\rquatre"_ba
                                      << "un\r\ndeux\r\ntrois\r\nquatre\r\n"_ba;
    QTest::newRow("an empty last line") << "ab\r\n\r\n"_ba
                                        << "ab\r\n\r\n"_ba;
}

void TestWindowsFiles::line_ends_are_written_crlf()
{
    QFETCH(QByteArray, on_disk);
    QFETCH(QByteArray, saved);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"note.txt"_s);
    QVERIFY(put_bytes(path, on_disk));
    const ReadResult read = DocumentFile::read(path);
    QVERIFY2(read.ok, qPrintable(read.error));
    const WriteResult written = DocumentFile::write(path, read.text);
    QVERIFY2(written.ok, qPrintable(written.error));
    QCOMPARE(bytes_on_disk(path), saved);
}

// The read-only attribute is how a Windows user protects a file: a save leaves it alone and
// says why.
void TestWindowsFiles::a_read_only_file_is_not_saved()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"protégé.txt"_s);
    QVERIFY(put_bytes(path, "ancien\r\n"_ba));
    QVERIFY(SetFileAttributesW(wide(path).c_str(), FILE_ATTRIBUTE_READONLY));
    const auto writable_again = qScopeGuard([&path] { SetFileAttributesW(wide(path).c_str(), FILE_ATTRIBUTE_NORMAL); });
    const QStringList before = entries(dir.path());

    const WriteResult written = DocumentFile::write(path, "nouveau");
    QVERIFY(!written.ok);
    QCOMPARE(written.error, saving_error(path, u"Le fichier est en lecture seule"_s));
    QCOMPARE(bytes_on_disk(path), "ancien\r\n"_ba);
    QVERIFY(attributes_of(path) & FILE_ATTRIBUTE_READONLY);
    QCOMPARE(entries(dir.path()), before);
}

void TestWindowsFiles::a_file_held_open_data()
{
    QTest::addColumn<DWORD>("sharing");
    QTest::addColumn<bool>("saved");

    // An editor or a viewer that lets others write but not delete: the file cannot be
    // replaced, so it is written in place, and the other program reads the new text.
    QTest::newRow("sharing writes, not deletion") << DWORD(FILE_SHARE_READ | FILE_SHARE_WRITE) << true;
    // A program that locks the file: nothing can be written to it.
    QTest::newRow("sharing reads only") << DWORD(FILE_SHARE_READ) << false;
    QTest::newRow("sharing nothing") << DWORD(0) << false;
}

void TestWindowsFiles::a_file_held_open()
{
    QFETCH(DWORD, sharing);
    QFETCH(bool, saved);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"ouvert.txt"_s);
    QVERIFY(put_bytes(path, "ancien texte\r\n"_ba));
    const std::optional<FileStamp> stamp_before = FileStamp::of(path);
    QVERIFY(stamp_before);
    const HANDLE other = hold_open(path, sharing);
    QVERIFY(other != INVALID_HANDLE_VALUE);
    const auto close_other = qScopeGuard([other] { CloseHandle(other); });
    const QStringList before = entries(dir.path());

    const WriteResult written = DocumentFile::write(path, "nouveau");
    QCOMPARE(written.ok, saved);
    QCOMPARE(entries(dir.path()), before);
    if (saved) {
        QVERIFY2(written.error.isEmpty(), qPrintable(written.error));
        QCOMPARE(read_through(other), "nouveau\r\n"_ba);
        // The same file, written where it is.
        QVERIFY(written.stamp.same_file(*stamp_before));
        QCOMPARE(FileStamp::of(path), std::optional<FileStamp>(written.stamp));
    } else {
        QCOMPARE(written.error,
                 saving_error(path,
                              u"Le processus ne peut pas accéder au fichier car ce fichier est "
                              "utilisé par un autre processus"_s));
        QCOMPARE(read_through(other), "ancien texte\r\n"_ba);
    }
}

// Windows keeps the hidden and archive flags on the file; a save keeps them, and knows the
// stamp of what it wrote, so that the next save does not take it for another program's change.
void TestWindowsFiles::a_hidden_file_stays_hidden_and_its_stamp_is_known()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"caché.txt"_s);
    QVERIFY(put_bytes(path, "ancien\r\n"_ba));
    QVERIFY(SetFileAttributesW(wide(path).c_str(), FILE_ATTRIBUTE_HIDDEN));

    const WriteResult written = DocumentFile::write(path, "nouveau");
    QVERIFY2(written.ok, qPrintable(written.error));
    QCOMPARE(bytes_on_disk(path), "nouveau\r\n"_ba);
    QCOMPARE(attributes_of(path) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY), DWORD(FILE_ATTRIBUTE_HIDDEN));
    QCOMPARE(FileStamp::of(path), std::optional<FileStamp>(written.stamp));
    QCOMPARE(entries(dir.path()), QStringList{u"caché.txt"_s});
}

// Replacing a file would leave its other names with the old text: a file with several is
// written in place.
void TestWindowsFiles::hard_links_keep_sharing_the_text()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"un.txt"_s);
    const QString other_name = dir.filePath(u"deux.txt"_s);
    QVERIFY(put_bytes(path, "ancien\r\n"_ba));
    if (!CreateHardLinkW(wide(other_name).c_str(), wide(path).c_str(), nullptr))
        QSKIP("This file system has no hard links.");

    const WriteResult written = DocumentFile::write(path, "nouveau");
    QVERIFY2(written.ok, qPrintable(written.error));
    QCOMPARE(bytes_on_disk(path), "nouveau\r\n"_ba);
    QCOMPARE(bytes_on_disk(other_name), "nouveau\r\n"_ba);
    QCOMPARE(entries(dir.path()), (QStringList{u"deux.txt"_s, u"un.txt"_s}));
}

// Paths as Windows users write them: a drive letter, back slashes, a file at a drive's root.
void TestWindowsFiles::paths_with_a_drive_letter()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"lecteur.txt"_s);
    QVERIFY2(path.size() > 2 && path.at(1) == u':', qPrintable(path));

    const QString back_slashed = QDir::toNativeSeparators(path);
    WriteResult written = DocumentFile::write(back_slashed, "par le lecteur");
    QVERIFY2(written.ok, qPrintable(written.error));
    QCOMPARE(bytes_on_disk(path), "par le lecteur\r\n"_ba);
    const ReadResult read = DocumentFile::read(back_slashed);
    QVERIFY2(read.ok, qPrintable(read.error));
    QCOMPARE(read.text, "par le lecteur"_ba);
    QCOMPARE(entries(dir.path()), QStringList{u"lecteur.txt"_s});

    // At the root, the folder is the drive's own ("C:/"), not its current folder ("C:").
    const QString root = path.left(3);
    const QString at_root = root + u"velmor-%1.txt"_s.arg(GetCurrentProcessId());
    if (!put_bytes(at_root, "ancien\r\n"_ba))
        QSKIP("This drive's root takes no file from this user.");
    const auto remove = qScopeGuard([&at_root] { QFile::remove(at_root); });
    const QStringList before = entries(root);
    written = DocumentFile::write(at_root, "à la racine");
    QVERIFY2(written.ok, qPrintable(written.error));
    QCOMPARE(bytes_on_disk(at_root), "à la racine\r\n"_ba);
    QCOMPARE(entries(root), before);
}

void TestWindowsFiles::names_windows_forbids_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");

    const QString syntax = u"La syntaxe du nom de fichier, de dossier ou de volume est incorrecte"_s;
    QTest::newRow("question mark") << u"quoi?.txt"_s << syntax;
    QTest::newRow("star") << u"tout*.txt"_s << syntax;
    QTest::newRow("bar") << u"a|b.txt"_s << syntax;
    QTest::newRow("angle brackets") << u"<note>.txt"_s << syntax;
    QTest::newRow("quotes") << u"\"note\".txt"_s << syntax;
    // A device's name is the device, in any folder.
    QTest::newRow("device name") << u"NUL"_s << u"c'est un périphérique, pas un fichier ordinaire"_s;
}

void TestWindowsFiles::names_windows_forbids()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.path() + u'/' + name;
    const WriteResult written = DocumentFile::write(path, "nouveau");
    QVERIFY(!written.ok);
    QCOMPARE(written.error, saving_error(path, reason));
    QCOMPARE(entries(dir.path()), QStringList());
}

void TestWindowsFiles::devices_and_pipes_are_not_read_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");

    QTest::newRow("the null device") << u"NUL"_s << u"c'est un périphérique, pas un fichier ordinaire"_s;
    QTest::newRow("a serial port") << u"//./COM1"_s << u"c'est un périphérique, pas un fichier ordinaire"_s;
    QTest::newRow("a named pipe") << u"//./pipe/velmor-tube"_s
                                  << u"c'est un tube nommé (FIFO), pas un fichier ordinaire"_s;
}

// Each would block the window, read forever or take another program's connection.
void TestWindowsFiles::devices_and_pipes_are_not_read()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);

    // Listening without waiting, so that a connection shows at once.
    const HANDLE pipe = CreateNamedPipeW(L"\\\\.\\pipe\\velmor-tube", PIPE_ACCESS_OUTBOUND,
                                         PIPE_TYPE_BYTE | PIPE_NOWAIT, 1, 4096, 4096, 0, nullptr);
    QVERIFY(pipe != INVALID_HANDLE_VALUE);
    const auto close_pipe = qScopeGuard([pipe] { CloseHandle(pipe); });

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString full = path.startsWith(u'/') ? path : dir.filePath(path);
    const ReadResult read = DocumentFile::read(full);
    QVERIFY(!read.ok);
    QCOMPARE(read.error, u"Impossible d'ouvrir le fichier « %1 » : %2"_s.arg(full, reason));
    // Nobody connected to the pipe.
    QVERIFY(!ConnectNamedPipe(pipe, nullptr));
    QCOMPARE(GetLastError(), DWORD(ERROR_PIPE_LISTENING));
}

void TestWindowsFiles::saving_through_a_symbolic_link()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(u"vrai.txt"_s);
    const QString link = dir.filePath(u"lien.txt"_s);
    QVERIFY(put_bytes(file, "ancien\r\n"_ba));
    if (!CreateSymbolicLinkW(wide(link).c_str(), wide(file).c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
        QSKIP("This user may not make symbolic links here.");
    // Wine 8 says it made the link and makes none.
    if (attributes_of(link) == INVALID_FILE_ATTRIBUTES)
        QSKIP("No symbolic link was made.");

    const WriteResult written = DocumentFile::write(link, "nouveau");
    QVERIFY2(written.ok, qPrintable(written.error));
    QCOMPARE(bytes_on_disk(file), "nouveau\r\n"_ba);
    QVERIFY(attributes_of(link) & FILE_ATTRIBUTE_REPARSE_POINT);
    QCOMPARE(bytes_on_disk(link), "nouveau\r\n"_ba);
    QCOMPARE(entries(dir.path()), (QStringList{u"lien.txt"_s, u"vrai.txt"_s}));
}

void TestWindowsFiles::a_path_longer_than_max_path()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString folder = dir.path();
    while (folder.size() < MAX_PATH + 40)
        folder += u"/un dossier au nom assez long"_s;
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + u"/note.txt"_s;

    WriteResult written = DocumentFile::write(path, "ancien");
    QVERIFY2(written.ok, qPrintable(written.error));
    written = DocumentFile::write(path, "nouveau");
    QVERIFY2(written.ok, qPrintable(written.error));
    const ReadResult read = DocumentFile::read(path);
    QVERIFY2(read.ok, qPrintable(read.error));
    QCOMPARE(read.text, "nouveau"_ba);
    QCOMPARE(entries(folder), QStringList{u"note.txt"_s});
}

QTEST_GUILESS_MAIN(TestWindowsFiles)
#include "test_windows_files.moc"
