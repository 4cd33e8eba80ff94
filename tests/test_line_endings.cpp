#include "document/file/document_file.h"
#include "document/file/text_file_format.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(LineEnding)

// Which line end a save writes is decided in one place; both choices are checked on every
// platform, and the save path must take the platform's own.
class TestLineEndings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void native_ending_is_the_platform_s();
    void encodes_the_ending_it_is_given_data();
    void encodes_the_ending_it_is_given();
    void save_writes_the_native_ending();
};

void TestLineEndings::native_ending_is_the_platform_s()
{
#ifdef Q_OS_WIN
    QCOMPARE(TextFileFormat::native_line_ending(), LineEnding::CrLf);
#else
    QCOMPARE(TextFileFormat::native_line_ending(), LineEnding::Lf);
#endif
}

void TestLineEndings::encodes_the_ending_it_is_given_data()
{
    QTest::addColumn<LineEnding>("ending");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("lf") << LineEnding::Lf << "ab\nxy\n"_ba;
    QTest::newRow("crlf") << LineEnding::CrLf << "ab\r\nxy\r\n"_ba;
}

void TestLineEndings::encodes_the_ending_it_is_given()
{
    QFETCH(LineEnding, ending);
    QFETCH(QByteArray, bytes);

    QCOMPARE(TextFileFormat::encode("ab\nxy\n", ending), bytes);
}

void TestLineEndings::save_writes_the_native_ending()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"note.txt"_s);

    // The document's lines; the last line end written is its closing one.
    const WriteResult written = DocumentFile::write(path, "ab\nxy");
    QVERIFY2(written.ok, qPrintable(written.error));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
#ifdef Q_OS_WIN
    QCOMPARE(file.readAll(), "ab\r\nxy\r\n"_ba);
#else
    QCOMPARE(file.readAll(), "ab\nxy\n"_ba);
#endif
}

QTEST_GUILESS_MAIN(TestLineEndings)
#include "test_line_endings.moc"
