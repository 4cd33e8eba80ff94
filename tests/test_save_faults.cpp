#include "document/text_file_format.h"
#include "support/editor_fixture.h"
#include "support/fault_folder.h"
#include "ui/settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTest>

namespace {

QByteArray native(QByteArray lf_bytes)
{
    if (TextFileFormat::native_line_ending() == LineEnding::CrLf)
        lf_bytes.replace("\n", "\r\n");
    return lf_bytes;
}

// Lines of old text, about `kibibytes` long.
QByteArray old_text(int kibibytes)
{
    QByteArray bytes;
    for (int line = 0; bytes.size() < kibibytes * 1024; ++line)
        bytes += "Ligne " + QByteArray::number(line) + " du texte déjà enregistré.\n";
    return bytes;
}

void switch_autosave_on(TextEditor *editor)
{
    SettingsDialog settings(*editor);
    settings.autosave_check->setChecked(true);
    settings.save_settings();
}

// Saving as the person would: Ctrl+S, or autosave when the text area loses the focus.
void trigger_save(TextEditor *editor, const QString &trigger)
{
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

private slots:
    void failed_save_loses_nothing_data();
    void failed_save_loses_nothing();
};

void TestSaveFaults::failed_save_loses_nothing_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("old_kibibytes");
    QTest::addColumn<QString>("trigger");
    const struct {
        const char *fault;
        int old_kibibytes;
    } faults[] = {
        {"full file system", 1},
        {"no room for the new text", 40},
        {"read-only file system", 1},
        {"immutable folder", 1},
        {"folder without write permission", 1},
        {"path now a folder", 1},
        {"file mounted in place", 1},
    };
    for (const auto &f : faults) {
        for (const char *trigger : {"Ctrl+S", "autosave"})
            QTest::addRow("%s, %s", f.fault, trigger) << QString::fromLatin1(f.fault) << f.old_kibibytes
                                                     << QString::fromLatin1(trigger);
    }
}

void TestSaveFaults::failed_save_loses_nothing()
{
    QFETCH(QString, fault);
    QFETCH(int, old_kibibytes);
    QFETCH(QString, trigger);

    EditorFixture f;
    QVERIFY(QTest::qWaitForWindowActive(f.editor));
    FaultFolder place(f.path(QStringLiteral("place")));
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
    if (trigger == u"autosave")
        switch_autosave_on(f.editor);

    f.editor->text->setFocus();
    f.type(QStringLiteral("Ajouté : "));
    QTRY_VERIFY(f.editor->is_modified);
    const QString text = f.editor->text->content();
    QCOMPARE(text, QString::fromUtf8(old) + QStringLiteral("Ajouté : "));
    const QString title = f.title();
    QCOMPARE(title, QStringLiteral("note.txt* - Velmor bêta 2"));

    QString refused;
    if (fault == u"full file system") {
        refused = place.fill_up();
    } else if (fault == u"read-only file system") {
        refused = place.make_read_only();
    } else if (fault == u"immutable folder") {
        refused = place.make_immutable();
    } else if (fault == u"folder without write permission") {
        refused = place.refuse_writes_by_permission();
    } else if (fault == u"file mounted in place") {
        refused = place.mount_on_itself(target);
    } else if (fault == u"path now a folder") {
        if (!QFile::remove(target) || !QDir().mkdir(target))
            refused = QStringLiteral("cannot put a folder in place of the file");
    }
    if (!refused.isEmpty())
        QSKIP(qPrintable(QStringLiteral("This machine does not allow the fault (%1).").arg(refused)));
    const QStringList entries = place.entries();

    trigger_save(f.editor, trigger);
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
    QVERIFY2(shown.message.startsWith(QStringLiteral("Impossible d'enregistrer le fichier « %1 » : ").arg(target)),
             qPrintable(shown.message));
    QVERIFY(f.editor->is_modified);
    QCOMPARE(f.title(), title);
    QCOMPARE(f.editor->text->content(), text);
    QCOMPARE(f.editor->current_file, target);

    // Once the fault is gone, the same command saves the whole document.
    if (fault == u"path now a folder")
        QVERIFY(QDir().rmdir(target));
    trigger_save(f.editor, trigger);
    QCOMPARE(f.answers->count(QStringLiteral("error")), 1);
    QVERIFY(!f.editor->is_modified);
    QCOMPARE(f.title(), QStringLiteral("note.txt - Velmor bêta 2"));
    QCOMPARE(EditorFixture::read_bytes(target), native(text.toUtf8() + "\n"));
}

QTEST_MAIN(TestSaveFaults)
#include "test_save_faults.moc"
