/*
 * Checks the French shown by Qt's message boxes, edit menus and file dialogs once QtFrench is
 * installed on the application. initTestCase installs it once, and the tests that build widgets or
 * look texts up through the application depend on that. Two tests stand apart: one loads
 * catalogues from a temporary folder, the other asks a QtFrench that is not installed. A slot
 * ending in _data fills a table, and the test of the same name runs once for each row, fetching
 * the columns by name.
 */
#include "ui/qt_dialogs.h"
#include "ui/qt_french.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <memory>

using namespace Qt::StringLiterals;

// Qt's own dialogs and menus speak French once the program has installed Qt's catalogue and
// what it lacks.
class TestFrench : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void catalogue_found_data();
    void catalogue_found();
    void question_buttons_data();
    void question_buttons();
    void file_dialog_types_data();
    void file_dialog_types();
    void folder_type_in_file_dialogs();
    void field_context_menu();
    void only_missing_texts_are_supplied();
    void file_dialog_sizes_and_dates();
};

void TestFrench::initTestCase()
{
    // A failure here makes Qt Test skip the test functions, so a missing catalogue gives one clear
    // message instead of a mismatch in each test.
    QVERIFY2(QtFrench::install(*qApp), "Qt's French catalogue (qtbase_fr) was not found");
}

void TestFrench::catalogue_found_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("found");

    // Qt's deployment tool merges every module's catalogue into qt_fr and leaves no qtbase_fr.
    QTest::newRow("merged qt_fr only") << QStringList{u"qt_fr.qm"_s} << true;
    QTest::newRow("qtbase_fr only") << QStringList{u"qtbase_fr.qm"_s} << true;
    QTest::newRow("both") << QStringList{u"qt_fr.qm"_s, u"qtbase_fr.qm"_s} << true;
    QTest::newRow("none") << QStringList{} << false;
}

void TestFrench::catalogue_found()
{
    QFETCH(QStringList, files);
    QFETCH(bool, found);

    // Qt's own qtbase_fr stands in for each file: a merged catalogue holds the same texts.
    const QString qtbase = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + u"/qtbase_fr.qm"_s;
    // Each row gets a folder of its own, so a catalogue copied for one row cannot be found by the
    // next.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    for (const QString &file : files)
        QVERIFY(QFile::copy(qtbase, folder.filePath(file)));

    QObject owner;
    const QTranslator *catalogue = QtFrench::load_catalogue(folder.path(), &owner);
    QCOMPARE(catalogue != nullptr, found);
    // The "none" row ends here with a null pointer. For the others a known text is looked up,
    // because a non-null translator alone would not show that its texts were loaded.
    if (catalogue)
        QCOMPARE(catalogue->translate("QPlatformTheme", "&Yes"), u"&Oui"_s);
}

void TestFrench::question_buttons_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("button");
    QTest::addColumn<QString>("label");

    QTest::newRow("yes") << QMessageBox::Yes << u"&Oui"_s;
    QTest::newRow("no") << QMessageBox::No << u"&Non"_s;
    QTest::newRow("cancel") << QMessageBox::Cancel << u"Annuler"_s;
}

void TestFrench::question_buttons()
{
    QFETCH(QMessageBox::StandardButton, button);
    QFETCH(QString, label);

    QMessageBox box(QMessageBox::Question, u"Enregistrer ?"_s, u"Le document a \u00e9t\u00e9 modifi\u00e9."_s,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // QMessageBox::button returns null for a button the box does not have, so a button added to
    // the table must also be added to the set above.
    QCOMPARE(box.button(button)->text(), label);
}

void TestFrench::file_dialog_types_data()
{
    QTest::addColumn<QByteArray>("english");
    QTest::addColumn<QString>("french");

    QTest::newRow("folder") << "Folder"_ba << u"Dossier"_s;
    QTest::newRow("windows folder") << "File Folder"_ba << u"Dossier de fichiers"_s;
    QTest::newRow("drive") << "Drive"_ba << u"Lecteur"_s;
    QTest::newRow("shortcut") << "Shortcut"_ba << u"Raccourci"_s;
}

void TestFrench::file_dialog_types()
{
    QFETCH(QByteArray, english);
    QFETCH(QString, french);

    // When no installed translator knows a text, translate returns the source text, so a missing
    // entry shows up as the English word in the failure message.
    QCOMPARE(QCoreApplication::translate("QAbstractFileIconProvider", english.constData()), french);
}

void TestFrench::folder_type_in_file_dialogs()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Windows calls a folder a file folder.
#ifdef Q_OS_WIN
    QCOMPARE(QFileIconProvider().type(QFileInfo(dir.path())), u"Dossier de fichiers"_s);
#else
    QCOMPARE(QFileIconProvider().type(QFileInfo(dir.path())), u"Dossier"_s);
#endif
}

void TestFrench::field_context_menu()
{
    // The editing menu of every one-line field, the find window's and the font boxes' included.
    QLineEdit field;
    // The caller owns the menu that createStandardContextMenu returns, hence the unique_ptr.
    const std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    QStringList labels;
    // An action's text may carry a mnemonic and, after a tab, its shortcut: "&Copier\tCtrl+C" is
    // reduced to "Copier".
    for (const QAction *action : menu->actions()) {
        if (!action->isSeparator())
            labels.append(action->text().section(u'\t', 0, 0).remove(u'&'));
    }
    QCOMPARE(labels,
             (QStringList{u"Annuler"_s, u"R\u00e9tablir"_s, u"Couper"_s, u"Copier"_s, u"Coller"_s, u"Supprimer"_s,
                          u"Tout s\u00e9lectionner"_s}));
}

void TestFrench::only_missing_texts_are_supplied()
{
    // Everything else is left to Qt's catalogue.
    const QtFrench supplement(nullptr);
    QVERIFY(supplement.translate("QPlatformTheme", "&Yes", nullptr, -1).isEmpty());
    QVERIFY(supplement.translate("QAbstractFileIconProvider", "Unknown", nullptr, -1).isEmpty());
    // This lookup carries a disambiguation while file_dialog_types passes none; both must give the
    // same word.
    QCOMPARE(supplement.translate("QAbstractFileIconProvider", "Folder", "All other platforms", -1), u"Dossier"_s);
}

void TestFrench::file_dialog_sizes_and_dates()
{
    // The tests run under the C locale: Qt's file model alone would write "700 bytes" and
    // "5 Mar 2026 14:07:00".
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QFile file(folder.filePath(u"essai.txt"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(QByteArray(700, 'a')), 700);
    // The bytes must be on disk before the time is set: a write still buffered would go out at
    // close and move the modification time to the present.
    QVERIFY(file.flush());
    QVERIFY(file.setFileTime(QDateTime(QDate(2026, 3, 5), QTime(14, 7)), QFileDevice::FileModificationTime));
    file.close();

    QString size;
    QString date;
    // Queued before the dialog opens, because open_file_name blocks until the dialog is closed;
    // the lambda runs in the dialog's event loop, while the captured locals are still alive.
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialog->setDirectory(folder.path());
        auto *list = dialog->findChild<QTreeView *>(u"treeView"_s);
        // Finds the row by name and gives -1 while the file is not listed, since the file model
        // fills in its rows asynchronously.
        const auto row = [&]() -> int {
            const QAbstractItemModel *model = list->model();
            for (int r = 0; r < model->rowCount(list->rootIndex()); ++r) {
                if (model->index(r, 0, list->rootIndex()).data() == u"essai.txt"_s)
                    return r;
            }
            return -1;
        };
        // list is tested first because row() dereferences it. qWaitFor keeps handling events,
        // which the model needs to deliver its rows.
        if (list && QTest::qWaitFor([&] { return row() >= 0; })) {
            size = list->model()->index(row(), 1, list->rootIndex()).data().toString();
            date = list->model()->index(row(), 3, list->rootIndex()).data().toString();
        }
        // Reached even if the file never appeared: both strings then stay empty and the
        // comparisons below fail, rather than the dialog staying open.
        dialog->reject();
    });
    QtDialogs().open_file_name(nullptr);

    QCOMPARE(size, u"700 octets"_s);
    QCOMPARE(date, u"05/03/2026 14:07"_s);
}

QTEST_MAIN(TestFrench)
#include "test_french.moc"
