/*
 * Checks the editor's menu bar through its QAction objects: which menus and entries stand there,
 * in what order, and what happens when an entry is triggered. init() and cleanup() give each test
 * function and each data row its own TextEditor, with the ScriptedDialogs kept in answers to read
 * back the boxes shown. Tests find entries through action(), which relies on menu(), by exact
 * label, so a renamed entry yields null and stops the test at its QVERIFY. Tests that need
 * keyboard focus call show_editor() first.
 */
#include "app/text_editor.h"
#include "support/scripted_dialogs.h"
#include "support/text_area_probe.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

// Qt Test runs the private slots as tests; a slot ending in _data fills the table for the slot of
// the same name without that ending, and init() and cleanup() surround each row.
class TestMenus : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void menus_in_order();
    void entries_data();
    void entries();
    void no_key_bound_and_all_enabled();
    void undo_reaches_text_from_elsewhere();
    void clipboard_entries_work_from_elsewhere_data();
    void clipboard_entries_work_from_elsewhere();
    void windows_open_from_menus_data();
    void windows_open_from_menus();
    void about_box();

private:
    QMenu *menu(const QString &title) const;
    QAction *action(const QString &menu_title, const QString &text) const;
    void show_editor();

    TextEditor *editor = nullptr;
    ScriptedDialogs *answers = nullptr;
};

void TestMenus::init()
{
    auto dialogs = std::make_unique<ScriptedDialogs>();
    // The raw pointer has to be read before the move, which leaves dialogs empty.
    answers = dialogs.get();
    editor = new TextEditor(std::move(dialogs));
}

void TestMenus::cleanup()
{
    delete editor;
    editor = nullptr;
    answers = nullptr;
}

QMenu *TestMenus::menu(const QString &title) const
{
    for (QAction *a : editor->menuBar()->actions()) {
        // The label must match to the letter, accents included; an action without a submenu is
        // passed over.
        if (a->menu() && a->text() == title)
            return a->menu();
    }
    return nullptr;
}

QAction *TestMenus::action(const QString &menu_title, const QString &text) const
{
    QMenu *m = menu(menu_title);
    if (!m)
        return nullptr;
    for (QAction *a : m->actions()) {
        // The label includes what follows the tab, so callers pass the entry's name and its key
        // together, not the name alone.
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

void TestMenus::show_editor()
{
    // A widget reports hasFocus() only in the active window, so the focus checks in the callers
    // depend on the wait that follows.
    editor->show();
    QVERIFY(QTest::qWaitForWindowActive(editor));
}

void TestMenus::menus_in_order()
{
    QStringList titles;
    for (QAction *a : editor->menuBar()->actions()) {
        QVERIFY(a->menu());
        titles.append(a->text());
    }
    QCOMPARE(titles, (QStringList{QStringLiteral("Fichier"), QStringLiteral("Édition"), QStringLiteral("Aide")}));
}

void TestMenus::entries_data()
{
    const QString sep = QStringLiteral("---");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("expected"); // "---" stands for a separator
    QTest::newRow("Fichier") << QStringLiteral("Fichier")
                             << QStringList{QStringLiteral("Nouveau\tCtrl+N"),
                                            QStringLiteral("Ouvrir...\tCtrl+O"),
                                            sep,
                                            QStringLiteral("Enregistrer\tCtrl+S"),
                                            QStringLiteral("Enregistrer sous..."),
                                            sep,
                                            QStringLiteral("Paramètres..."),
                                            sep,
                                            QStringLiteral("Quitter")};
    QTest::newRow("Édition") << QStringLiteral("Édition")
                             << QStringList{QStringLiteral("Annuler\tCtrl+Z"),
                                            QStringLiteral("Rétablir\tCtrl+Y"),
                                            sep,
                                            QStringLiteral("Couper\tCtrl+X"),
                                            QStringLiteral("Copier\tCtrl+C"),
                                            QStringLiteral("Coller\tCtrl+V"),
                                            sep,
                                            QStringLiteral("Trouver / Remplacer\tCtrl+F")};
    QTest::newRow("Aide") << QStringLiteral("Aide")
                          << QStringList{QStringLiteral("Aide..."), sep, QStringLiteral("À propos")};
}

void TestMenus::entries()
{
    QFETCH(QString, title);
    QFETCH(QStringList, expected);
    QMenu *m = menu(title);
    QVERIFY(m);
    QStringList shown;
    for (QAction *a : m->actions()) {
        // A separator can carry a text, which the "---" written for it below would hide, so that
        // is ruled out first.
        QVERIFY(!a->isSeparator() || a->text().isEmpty());
        shown.append(a->isSeparator() ? QStringLiteral("---") : a->text());
    }
    QCOMPARE(shown, expected);
}

void TestMenus::no_key_bound_and_all_enabled()
{
    int entries = 0;
    for (QAction *top : editor->menuBar()->actions()) {
        QVERIFY(top->isEnabled());
        for (QAction *a : top->menu()->actions()) {
            if (a->isSeparator())
                continue;
            ++entries;
            // Qt shows what follows the tab of a label in the shortcut column without binding it.
            // The key named there must not be bound to the action as well.
            QVERIFY2(a->shortcut().isEmpty(), qPrintable(a->text()));
            QVERIFY2(a->shortcuts().isEmpty(), qPrintable(a->text()));
            QVERIFY2(a->isEnabled(), qPrintable(a->text()));
        }
    }
    // Six entries in Fichier, six in Édition and two in Aide, separators left out: 6 + 6 + 2 = 14.
    // The count also keeps the loop from passing on empty menus.
    QCOMPARE(entries, 14);
}

void TestMenus::undo_reaches_text_from_elsewhere()
{
    show_editor();
    editor->text->setFocus();
    QTRY_VERIFY(editor->text->hasFocus());
    QTest::keyClicks(editor->text, QStringLiteral("abc"));
    QTest::keyClick(editor->text, Qt::Key_Return);
    QTest::keyClicks(editor->text, QStringLiteral("def"));
    QCOMPARE(TextAreaProbe::full_text(*editor->text), QStringLiteral("abc\ndef\n"));

    // The font field is an editable line with an undo of its own, so with the focus there the menu
    // entry has to act on the text area and not on the focused widget.
    editor->font_box->lineEdit()->setFocus();
    QTRY_VERIFY(editor->font_box->lineEdit()->hasFocus());
    QAction *undo = action(QStringLiteral("Édition"), QStringLiteral("Annuler\tCtrl+Z"));
    QVERIFY(undo);
    undo->trigger();

    // One undo step takes back "def" alone: the line break typed before it stays, and the last one
    // is the document's closing line end, there without being typed.
    QCOMPARE(TextAreaProbe::full_text(*editor->text), QStringLiteral("abc\n\n"));
    QCOMPARE(editor->font_box->currentText(), QStringLiteral("Arial"));
    QAction *redo = action(QStringLiteral("Édition"), QStringLiteral("Rétablir\tCtrl+Y"));
    QVERIFY(redo);
    redo->trigger();
    QCOMPARE(TextAreaProbe::full_text(*editor->text), QStringLiteral("abc\ndef\n"));
}

void TestMenus::clipboard_entries_work_from_elsewhere_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("clipboard_before");
    QTest::addColumn<QString>("text_after");
    QTest::addColumn<QString>("clipboard_after");
    QTest::newRow("Couper") << QStringLiteral("Couper\tCtrl+X") << QStringLiteral("old") << QStringLiteral("hello !\n")
                            << QStringLiteral("world");
    QTest::newRow("Copier") << QStringLiteral("Copier\tCtrl+C") << QStringLiteral("old")
                            << QStringLiteral("hello world!\n") << QStringLiteral("world");
    QTest::newRow("Coller") << QStringLiteral("Coller\tCtrl+V") << QStringLiteral("there")
                            << QStringLiteral("hello there!\n") << QStringLiteral("there");
}

void TestMenus::clipboard_entries_work_from_elsewhere()
{
    QFETCH(QString, entry);
    QFETCH(QString, clipboard_before);
    QFETCH(QString, text_after);
    QFETCH(QString, clipboard_after);
    show_editor();
    QGuiApplication::clipboard()->setText(clipboard_before);
    editor->text->insert(TextPos{1, 0}, QStringLiteral("hello world!"));
    // Offsets 6 to 11 of "hello world!" cover "world", so cutting leaves "hello !" and pasting
    // "there" gives "hello there!".
    editor->text->set_cursor(11, 6);
    editor->size_box->lineEdit()->setFocus();
    QTRY_VERIFY(editor->size_box->lineEdit()->hasFocus());

    QAction *a = action(QStringLiteral("Édition"), entry);
    QVERIFY(a);
    a->trigger();

    QCOMPARE(TextAreaProbe::full_text(*editor->text), text_after);
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboard_after);
    QCOMPARE(editor->size_box->currentText(), QStringLiteral("12"));
}

void TestMenus::windows_open_from_menus_data()
{
    QTest::addColumn<QString>("menu_title");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("window_class");
    QTest::newRow("Paramètres") << QStringLiteral("Fichier") << QStringLiteral("Paramètres...")
                                << QStringLiteral("SettingsDialog");
    QTest::newRow("Trouver / Remplacer") << QStringLiteral("Édition") << QStringLiteral("Trouver / Remplacer\tCtrl+F")
                                         << QStringLiteral("FindReplaceDialog");
    QTest::newRow("Aide") << QStringLiteral("Aide") << QStringLiteral("Aide...") << QStringLiteral("HelpWindow");
}

void TestMenus::windows_open_from_menus()
{
    QFETCH(QString, menu_title);
    QFETCH(QString, entry);
    QFETCH(QString, window_class);
    QAction *a = action(menu_title, entry);
    QVERIFY(a);
    a->trigger();

    QStringList opened;
    // findChildren() goes through all descendants but not the editor itself. Menus are windows
    // too, but trigger() does not pop them up, so isVisible() leaves them out.
    for (QWidget *w : editor->findChildren<QWidget *>()) {
        if (w->isWindow() && w->isVisible())
            opened.append(QString::fromLatin1(w->metaObject()->className()));
    }
    QCOMPARE(opened, QStringList{window_class});
}

void TestMenus::about_box()
{
    QAction *about = action(QStringLiteral("Aide"), QStringLiteral("À propos"));
    QVERIFY(about);
    about->trigger();

    QCOMPARE(answers->shown.size(), 1);
    const ScriptedDialogs::Shown &box = answers->shown.first();
    QCOMPARE(box.kind, QStringLiteral("info"));
    QCOMPARE(box.title, QStringLiteral("À propos"));
    const QString head = QStringLiteral("Velmor — éditeur minimal. \n");
    // Only the start is compared in full; the rest, from head.size() on, must be one line that is
    // not blank, whatever its wording.
    QVERIFY2(box.message.startsWith(head), qPrintable(box.message));
    const QString rights = box.message.mid(head.size());
    QVERIFY(!rights.trimmed().isEmpty());
    QVERIFY(!rights.contains(u'\n'));
}

// The class with Q_OBJECT is declared in this .cpp file, so the moc output has to be included here
// for the link to succeed.
QTEST_MAIN(TestMenus)
#include "test_menus.moc"
