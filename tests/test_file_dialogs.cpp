#include "ui/qt_dialogs.h"
#include "ui/qt_french.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>

#ifdef Q_OS_LINUX
#include <sys/inotify.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

// The real Open and Save dialogs of the editor, run in a home folder of their own.
class TestFileDialogs : public QObject {
    Q_OBJECT

public:
    explicit TestFileDialogs(const QString &home_folder) : home(home_folder) {}

private Q_SLOTS:
    void initTestCase();
    void columns_read_whole_data();
    void columns_read_whole();
    void files_are_never_read_to_be_shown_data();
    void files_are_never_read_to_be_shown();
    void memory_lasts_for_the_run_only();

private:
    // Opens the Open or Save dialog, runs `act` on it once it shows, then dismisses it.
    void with_dialog(QtDialogs &dialogs, bool save, const std::function<void(QFileDialog &)> &act);
    // Every file and folder under the home folder, with its bytes.
    QMap<QString, QByteArray> home_contents() const;

    QString home;
    QTemporaryDir folder;
};

namespace {

QFileSystemModel *files_of(QFileDialog &dialog)
{
    return dialog.findChild<QFileSystemModel *>(u"qt_filesystem_model"_s);
}

// True once the dialog's model has listed `path`'s entries and given each its type.
bool listed_with_types(QFileDialog &dialog, const QString &path, int entries)
{
    QFileSystemModel *files = files_of(dialog);
    if (!files)
        return false;
    const QModelIndex parent = files->index(path);
    if (files->rowCount(parent) != entries)
        return false;
    for (int row = 0; row < entries; ++row) {
        if (files->index(row, 2, parent).data().toString().isEmpty())
            return false;
    }
    return true;
}

} // namespace

void TestFileDialogs::initTestCase()
{
    QVERIFY(QtFrench::install(*qApp));
    QVERIFY(folder.isValid());
    // A year's report, a file of over a megabyte (sparse: nothing is written), a folder, and a
    // file whose name says nothing about what it holds.
    QFile report(folder.filePath(u"rapport annuel.txt"_s));
    QVERIFY(report.open(QIODevice::WriteOnly));
    QCOMPARE(report.write(QByteArray(113, 'a')), 113);
    report.close();
    QFile big(folder.filePath(u"grand fichier.txt"_s));
    QVERIFY(big.open(QIODevice::WriteOnly));
    QVERIFY(big.resize(1'234'567));
    big.close();
    QVERIFY(QDir(folder.path()).mkdir(u"Dossier"_s));
    QFile notes(folder.filePath(u"notes"_s));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    QVERIFY(notes.write("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n") > 0);
    notes.close();
}

void TestFileDialogs::with_dialog(QtDialogs &dialogs, bool save, const std::function<void(QFileDialog &)> &act)
{
    bool ran = false;
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (dialog) {
            ran = true;
            act(*dialog);
            dialog->reject();
        }
    });
    if (save)
        dialogs.save_file_name(nullptr);
    else
        dialogs.open_file_name(nullptr);
    QVERIFY2(ran, "the file dialog did not show");
}

QMap<QString, QByteArray> TestFileDialogs::home_contents() const
{
    QMap<QString, QByteArray> contents;
    QDirIterator it(home, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry = it.nextFileInfo();
        QFile file(entry.filePath());
        contents.insert(entry.filePath(), entry.isFile() && file.open(QIODevice::ReadOnly) ? file.readAll() : "folder");
    }
    return contents;
}

void TestFileDialogs::columns_read_whole_data()
{
    QTest::addColumn<bool>("save");
    QTest::newRow("open") << false;
    QTest::newRow("save") << true;
}

void TestFileDialogs::columns_read_whole()
{
#ifdef Q_OS_WIN
    QSKIP("Under Wine's offscreen screen the list is narrower than Windows' longer type names and "
          "dates (\"Dossier de fichiers\") with a long name beside them: not checked on Windows.");
#endif
    QFETCH(bool, save);

    QtDialogs dialogs;
    with_dialog(dialogs, save, [&](QFileDialog &dialog) {
        // "Tous les fichiers", whatever its pattern on this system.
        QVERIFY(dialog.nameFilters().last().startsWith(u"Tous les fichiers ("_s));
        dialog.selectNameFilter(dialog.nameFilters().last());
        dialog.setDirectory(folder.path());
        QVERIFY(QTest::qWaitFor([&] { return listed_with_types(dialog, folder.path(), 4); }));
        auto *list = dialog.findChild<QTreeView *>(u"treeView"_s);
        QVERIFY(list && list->isVisible());
        QTRY_COMPARE(list->model()->rowCount(list->rootIndex()), 4);

        // Size, type and date as the item delegate needs them drawn, never cut to "113…ets".
        QStyleOptionViewItem option;
        option.initFrom(list);
        for (int row = 0; row < 4; ++row) {
            for (int column = 1; column <= 3; ++column) {
                const QModelIndex index = list->model()->index(row, column, list->rootIndex());
                const int needed = list->itemDelegate()->sizeHint(option, index).width();
                QVERIFY2(list->header()->sectionSize(column) >= needed,
                         qPrintable(index.data().toString() + u" needs "_s + QString::number(needed)));
            }
        }
        // The names have room beside them, and nothing runs past the list's right edge.
        QVERIFY(list->header()->sectionSize(0) >= 25 * list->fontMetrics().averageCharWidth());
        QVERIFY(list->header()->length() <= list->viewport()->width());
    });
}

void TestFileDialogs::files_are_never_read_to_be_shown_data()
{
    QTest::addColumn<bool>("typed");
    // The folder shown in the list, or typed into the name field ("/proc/" hung there).
    QTest::newRow("list") << false;
    QTest::newRow("name field") << true;
}

void TestFileDialogs::files_are_never_read_to_be_shown()
{
#ifndef Q_OS_LINUX
    QSKIP("Sees the files opened through inotify, which Linux alone has.");
#else
    QFETCH(bool, typed);
    const int watcher = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watcher >= 0);
    const auto close_watcher = qScopeGuard([watcher] { ::close(watcher); });
    QVERIFY(inotify_add_watch(watcher, QFile::encodeName(folder.path()).constData(), IN_OPEN | IN_ACCESS) >= 0);

    QtDialogs dialogs;
    QString notes_type;
    with_dialog(dialogs, false, [&](QFileDialog &dialog) {
        dialog.selectNameFilter(u"Tous les fichiers (*)"_s);
        if (typed) {
            auto *name = dialog.findChild<QLineEdit *>(u"fileNameEdit"_s);
            QVERIFY(name && name->completer());
            dialog.setDirectory(home);
            QVERIFY(QTest::qWaitForWindowActive(&dialog));
            QTRY_VERIFY(name->hasFocus());
            // The completion of what is typed lists the folder.
            QTest::keyClicks(name, folder.path() + u'/');
        } else {
            dialog.setDirectory(folder.path());
        }
        QVERIFY(QTest::qWaitFor([&] { return listed_with_types(dialog, folder.path(), 4); }));
        const QModelIndex notes = files_of(dialog)->index(folder.filePath(u"notes"_s), 2);
        notes_type = notes.data().toString();
        QVERIFY(!notes.siblingAtColumn(0).data(Qt::DecorationRole).value<QIcon>().isNull());
    });

    // Folders are listed, but no file is opened: its name and kind give its icon and type.
    QStringList opened;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; (got = ::read(watcher, buffer, sizeof buffer)) > 0;) {
        for (char *at = buffer; at < buffer + got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(at);
            if (event->len > 0 && !(event->mask & IN_ISDIR))
                opened.append(QFile::decodeName(event->name));
            at += sizeof(inotify_event) + event->len;
        }
    }
    QVERIFY2(opened.isEmpty(), qPrintable(opened.join(u", "_s)));
    QCOMPARE(notes_type, u"Fichier"_s);
#endif
}

void TestFileDialogs::memory_lasts_for_the_run_only()
{
#ifdef Q_OS_WIN
    QSKIP("Qt's file dialog keeps its history in Windows' registry, where the settings' paths do "
          "not reach: not yet kept from one run to the next there.");
#endif
    // What Qt's dialog wrote in an earlier run: a history and a last folder.
    const QString earlier = QDir(folder.path()).filePath(u"Dossier"_s);
    QVERIFY(QDir(home).mkpath(u".config"_s));
    QFile settings(home + u"/.config/QtProject.conf"_s);
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("[FileDialog]\nhistory=" + QUrl::fromLocalFile(earlier).toEncoded()
                   + "\nlastVisited=" + QUrl::fromLocalFile(earlier).toEncoded() + "\nviewMode=Detail\n");
    settings.close();
    const QMap<QString, QByteArray> before = home_contents();

    QtDialogs dialogs;
    QString first_folder;
    QStringList first_history;
    with_dialog(dialogs, false, [&](QFileDialog &dialog) {
        first_folder = dialog.directory().absolutePath();
        first_history = dialog.history();
        dialog.setDirectory(folder.path());
    });
    QVERIFY(first_folder != earlier);
    QVERIFY2(!first_history.contains(earlier), qPrintable(first_history.join(u", "_s)));

    // Within the run, the next dialog opens where the last one was and lists it as recent.
    with_dialog(dialogs, true, [&](QFileDialog &dialog) {
        QCOMPARE(dialog.directory().absolutePath(), QDir(folder.path()).absolutePath());
        QVERIFY(dialog.history().contains(QDir(folder.path()).absolutePath()));
    });

    QCOMPARE(home_contents(), before);
    // Nor where Qt keeps its settings on the system: Windows' registry among them.
    QCOMPARE(QSettings(QSettings::NativeFormat, QSettings::UserScope, u"QtProject"_s).allKeys(), QStringList());
}

int main(int argc, char *argv[])
{
    // Qt finds the user's settings through these when first asked: they point into a home
    // folder of the test's own before anything starts.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + u"/.config"_s));
    QApplication app(argc, argv);
    TestFileDialogs test(home.path());
    return QTest::qExec(&test, argc, argv);
}

#include "test_file_dialogs.moc"
