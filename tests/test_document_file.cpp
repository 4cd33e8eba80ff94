#include "document/document_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

#include <string_view>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(LineEnding)

namespace {

// Built by hand: QString::fromUcs4 would drop a leading U+FEFF.
QString from_code_points(std::u32string_view code_points)
{
    QString text;
    for (const char32_t code_point : code_points) {
        if (QChar::requiresSurrogates(code_point)) {
            text += QChar(QChar::highSurrogate(code_point));
            text += QChar(QChar::lowSurrogate(code_point));
        } else {
            text += QChar(static_cast<char16_t>(code_point));
        }
    }
    return text;
}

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

QStringList entries(const QTemporaryDir &dir)
{
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

} // namespace

class TestDocumentFile : public QObject
{
    Q_OBJECT

private slots:
    void writes_then_reads_back_data();
    void writes_then_reads_back();
    void replaces_existing_file();
    void writes_parts_as_one_text();
    void refuses_unwritable_target_data();
    void refuses_unwritable_target();
    void failed_write_keeps_old_file();
    void reports_read_failures_data();
    void reports_read_failures();
};

void TestDocumentFile::writes_then_reads_back_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<LineEnding>("ending");
    QTest::addColumn<QByteArray>("bytes");

    const QString mixed = from_code_points(U"\uFEFFÉté\u00A0\u2028\U0001F600\n");
    QTest::newRow("empty") << QString() << LineEnding::Lf << QByteArray();
    QTest::newRow("lines, lf") << u"un\ndeux\n"_s << LineEnding::Lf << "un\ndeux\n"_ba;
    QTest::newRow("lines, crlf") << u"un\ndeux\n"_s << LineEnding::CrLf << "un\r\ndeux\r\n"_ba;
    QTest::newRow("unusual characters") << mixed << LineEnding::CrLf
                                        << QByteArray::fromHex("EF BB BF C3 89 74 C3 A9 C2 A0 E2 80 A8 F0 9F 98 80 0D 0A");
    // Big texts are written in pieces of 2^20 bytes; a 4-byte character straddles the first
    // boundary and must still come out whole.
    const qsizetype piece = 1 << 20;
    QTest::newRow("big, pair across a piece boundary")
        << QString(piece - 1, u'a') + from_code_points(U"\U0001F600\n") << LineEnding::CrLf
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
    QCOMPARE(entries(dir), QStringList{u"note.txt"_s});

    const ReadResult read = DocumentFile::read(path);
    QVERIFY2(read.ok, qPrintable(read.error));
    QCOMPARE(read.text, text.toUtf8());
}

void TestDocumentFile::writes_parts_as_one_text()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"note.txt"_s);
    const QByteArray text = u"l\u00e9t\u00e9\nhiver"_s.toUtf8();
    const WriteResult written = DocumentFile::write(path, {text, "\n"}, LineEnding::CrLf);
    QVERIFY2(written.ok, qPrintable(written.error));
    QCOMPARE(bytes_on_disk(path), "l\xc3\xa9t\xc3\xa9\r\nhiver\r\n"_ba);
}

void TestDocumentFile::replaces_existing_file()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"note.txt"_s);
    QVERIFY(put_bytes(path, QByteArray(10000, 'o')));

    const WriteResult written = DocumentFile::write(path, "court\n", LineEnding::Lf);
    QVERIFY2(written.ok, qPrintable(written.error));
    QCOMPARE(bytes_on_disk(path), "court\n"_ba);
    QCOMPARE(entries(dir), QStringList{u"note.txt"_s});
}

void TestDocumentFile::refuses_unwritable_target_data()
{
    QTest::addColumn<QString>("relative_path");

    QTest::newRow("path is a folder") << u"dossier"_s;
    QTest::newRow("missing folder") << u"absent/note.txt"_s;
    QTest::newRow("below a regular file") << u"ancien.txt/note.txt"_s;
}

void TestDocumentFile::refuses_unwritable_target()
{
    QFETCH(QString, relative_path);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(u"dossier"_s));
    const QByteArray inside = "dans le dossier\n"_ba;
    QVERIFY(put_bytes(dir.filePath(u"dossier/dedans.txt"_s), inside));
    const QByteArray old = "ancien contenu\n"_ba;
    QVERIFY(put_bytes(dir.filePath(u"ancien.txt"_s), old));
    const QStringList before = entries(dir);

    const QString path = dir.filePath(relative_path);
    const WriteResult written = DocumentFile::write(path, "nouveau\n", LineEnding::Lf);
    QVERIFY(!written.ok);
    const QString prefix = u"Impossible d'enregistrer le fichier « %1 » : "_s.arg(path);
    QVERIFY2(written.error.startsWith(prefix), qPrintable(written.error));
    QVERIFY(written.error.size() > prefix.size());

    QCOMPARE(entries(dir), before);
    QCOMPARE(bytes_on_disk(dir.filePath(u"ancien.txt"_s)), old);
    QCOMPARE(QDir(dir.filePath(u"dossier"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{u"dedans.txt"_s});
    QCOMPARE(bytes_on_disk(dir.filePath(u"dossier/dedans.txt"_s)), inside);
}

void TestDocumentFile::failed_write_keeps_old_file()
{
#ifndef Q_OS_UNIX
    QSKIP("Needs a file size limit to make the write itself fail.");
#else
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"note.txt"_s);
    const QByteArray old = "ancien contenu\n"_ba;
    QVERIFY(put_bytes(path, old));

    // A file size limit makes writing past 4 KiB fail with EFBIG (the signal is caught).
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    limited.rlim_cur = 4096;
    const auto previous_handler = std::signal(SIGXFSZ, [](int) {});
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const WriteResult written = DocumentFile::write(path, QByteArray(64 * 1024, 'x'), LineEnding::Lf);
    const int restored = setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous_handler);
    QCOMPARE(restored, 0);

    QVERIFY(!written.ok);
    QVERIFY2(written.error.startsWith(u"Impossible d'enregistrer le fichier « %1 » : "_s.arg(path)),
             qPrintable(written.error));
    QCOMPARE(bytes_on_disk(path), old);
    QCOMPARE(entries(dir), QStringList{u"note.txt"_s});
#endif
}

void TestDocumentFile::reports_read_failures_data()
{
    QTest::addColumn<QString>("relative_path");
    QTest::addColumn<QString>("detail");

    QTest::newRow("missing file") << u"absent.txt"_s << QString();
    QTest::newRow("folder") << u"dossier"_s << QString();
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
    QVERIFY2(read.error.startsWith(prefix), qPrintable(read.error));
    QVERIFY(read.error.size() > prefix.size());
    if (!detail.isEmpty())
        QVERIFY2(read.error.endsWith(detail), qPrintable(read.error));
}

QTEST_GUILESS_MAIN(TestDocumentFile)
#include "test_document_file.moc"
