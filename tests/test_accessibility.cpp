/*
 * Drives a TextEditor window and its dialogs with synthetic key presses and Qt's accessibility
 * interfaces, and compares what a screen reader would get with the expected French names. init()
 * gives each test a new editor; a test that types or moves the focus first calls show_editor(),
 * and one about a dialog then calls open(), which looks for it among the editor's descendants.
 * announced() turns a widget into a "Role: name" string, so that comparing two lists checks the
 * focus order, the roles and the names at once. walk() goes through a whole accessibility tree and
 * collects its faults instead of stopping at the first.
 */
#include "app/text_editor.h"
#include "app/toolbar.h"
#include "support/scripted_dialogs.h"
#include "support/text_area_probe.h"
#include "ui/settings_dialog.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMetaEnum>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

using Opener = void (TextEditor::*)();
// Qt Test stores the cells of a data table as QVariant, so the member pointer type must be
// registered, outside any namespace, before addColumn and QFETCH can carry it.
Q_DECLARE_METATYPE(Opener)

namespace {

// Gives the enumerator's name, such as "Button". A value without an enumerator gives a null key,
// and so an empty string.
QString role_name(QAccessible::Role role)
{
    return QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(role));
}

// "Role: name", as a screen reader would announce the widget.
QString announced(QObject *object)
{
    // The query accepts a null object and answers null. With no focus widget, the text is
    // therefore "<no interface>", which shows up in the compared list.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(object);
    if (!iface)
        return u"<no interface>"_s;
    return role_name(iface->role()) + u": "_s + iface->text(QAccessible::Name);
}

// What a screen reader must be able to name: every role that is not a mere container or line.
bool needs_a_name(QAccessible::Role role)
{
    // Containers are the listed exceptions. A role that is not listed falls to the default and
    // must have a name, so a new kind of control is checked without any change here.
    switch (role) {
    case QAccessible::Client:
    case QAccessible::Border:
    case QAccessible::Grouping:
    case QAccessible::Pane:
    case QAccessible::Separator:
    case QAccessible::Whitespace:
    case QAccessible::MenuBar:
        return false;
    default:
        return true;
    }
}

// Walks the accessibility tree as an assistive technology does, from `iface` down through
// what is shown: gathers the objects met, and lists every nameless control and every child
// that does not lead back to its parent.
void walk(QAccessibleInterface *iface, const QString &path, QSet<QObject *> &met, QStringList &faults)
{
    // The path grows with each level and tells where a fault is: child 2 of a dialog is "Dialog /
    // 2", and the first child of that one, if it is an unnamed group, is "Dialog / 2 (Grouping ) /
    // 0".
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface *child = iface->child(i);
        const QString here = path + u" / "_s + QString::number(i);
        // A missing child is a fault of its own. It has to be skipped here, since the checks below
        // dereference it.
        if (!child) {
            faults.append(here + u": no interface"_s);
            continue;
        }
        // Comparing pointers is enough because Qt caches interfaces and hands out the same one for
        // the same object. The check comes before the visibility test, so hidden children are held
        // to it too.
        if (child->parent() != iface)
            faults.append(here + u": its parent is not the one it was reached from"_s);
        // What is hidden is skipped with its whole subtree, so it needs no name and does not get
        // into `met`.
        if (child->state().invisible)
            continue;
        // A child that stands for no QObject adds a null pointer, which a search for a real widget
        // does not match.
        met.insert(child->object());
        const QString name = child->text(QAccessible::Name);
        if (child->role() == QAccessible::NoRole)
            faults.append(here + u": no role"_s);
        // The name is trimmed first, since one made of blanks would be read out as nothing.
        if (needs_a_name(child->role()) && name.trimmed().isEmpty())
            faults.append(here + u": nameless "_s + role_name(child->role()));
        walk(child, here + u" ("_s + role_name(child->role()) + u' ' + name + u')', met, faults);
    }
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// fills the table for the test of the same name, which then runs once per row.
class TestAccessibility : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void toolbar_buttons_say_what_they_do_data();
    void toolbar_buttons_say_what_they_do();
    void list_boxes_are_named_by_purpose_data();
    void list_boxes_are_named_by_purpose();
    void text_area_is_the_document();
    void status_line_is_a_status();
    void every_shown_control_is_named_data();
    void every_shown_control_is_named();
    void keyboard_reaches_every_toolbar_control();
    void keyboard_reaches_the_menus();
    void keyboard_reaches_every_dialog_control_data();
    void keyboard_reaches_every_dialog_control();
    void arrows_choose_the_theme();

private:
    void show_editor();
    QWidget *open(Opener opener);
    QPushButton *toolbar_button(const QString &label) const;

    // Owned by this class: made in init() and deleted in cleanup(), so it is null between two
    // tests.
    TextEditor *editor = nullptr;
};

void TestAccessibility::init()
{
    // The editor takes ownership of the scripted dialogs. It is built anew for each data row as
    // well, so no text, focus or open window passes from one row to the next.
    editor = new TextEditor(std::make_unique<ScriptedDialogs>());
}

void TestAccessibility::cleanup()
{
    // The dialogs that open() finds are descendants of the editor and are deleted along with it,
    // so a test need not close what it opened.
    delete editor;
    editor = nullptr;
}

// A failed check in here returns from this helper alone. The test is marked as failed, but its
// remaining lines still run.
void TestAccessibility::show_editor()
{
    editor->show();
    // The window has to be active first: in an inactive one setFocus() merely notes which widget
    // is to have the focus later, and hasFocus() stays false.
    QVERIFY(QTest::qWaitForWindowActive(editor));
    editor->text->setFocus();
    QTRY_VERIFY(editor->text->hasFocus());
}

// Opens a window the way its command does and waits until it has the focus.
QWidget *TestAccessibility::open(Opener opener)
{
    (editor->*opener)();
    // The opener returns nothing, so the dialog is looked for in the object tree. Asking for the
    // type Dialog rules out popup menus, which are windows too. A dialog that does not become
    // active in time gives null, just as one that was not found.
    for (QWidget *w : editor->findChildren<QWidget *>()) {
        // qWaitForWindowActive takes a dialog for active while its parent is: wait for the dialog.
        if (w->isWindow() && w->windowType() == Qt::Dialog)
            return QTest::qWaitFor([w] { return QApplication::activeWindow() == w; }) ? w : nullptr;
    }
    return nullptr;
}

// Finds a button by the exact text it shows, or returns null. The search starts at the toolbar
// because a label need not be unique in the program: the find dialog has a "Trouver" button as
// well.
QPushButton *TestAccessibility::toolbar_button(const QString &label) const
{
    for (auto *b : editor->findChild<Toolbar *>()->findChildren<QPushButton *>()) {
        if (b->text() == label)
            return b;
    }
    return nullptr;
}

// The label serves twice, as the key to find the button and as the name it must announce. The
// description puts into words what a bare letter or arrow leaves unsaid.
void TestAccessibility::toolbar_buttons_say_what_they_do_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("description");

    QTest::newRow("bold") << u"B"_s << u"Gras"_s;
    QTest::newRow("italic") << u"I"_s << u"Italique"_s;
    QTest::newRow("underline") << u"U"_s << u"Soulign\u00e9"_s;
    QTest::newRow("left") << u"\u2190"_s << u"Aligner \u00e0 gauche"_s;
    QTest::newRow("center") << u"\u2194"_s << u"Centrer"_s;
    QTest::newRow("right") << u"\u2192"_s << u"Aligner \u00e0 droite"_s;
    QTest::newRow("justify") << u"\u2261"_s << u"Justifier"_s;
    QTest::newRow("colour") << u"Couleur"_s << u"Couleur du texte"_s;
    // The label has four code units: the combining stroke U+0336 follows the c. Without it the
    // lookup would not match.
    QTest::newRow("strike") << u"abc\u0336"_s << u"Barr\u00e9"_s;
    QTest::newRow("super") << u"x\u00b2"_s << u"Exposant"_s;
    QTest::newRow("sub") << u"x\u2082"_s << u"Indice"_s;
    QTest::newRow("highlight") << u"H"_s << u"Surligner"_s;
    QTest::newRow("find") << u"Trouver"_s << u"Trouver / Remplacer"_s;
}

void TestAccessibility::toolbar_buttons_say_what_they_do()
{
    QFETCH(QString, label);
    QFETCH(QString, description);

    QPushButton *button = toolbar_button(label);
    QVERIFY(button);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(button);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::Button);
    QCOMPARE(iface->text(QAccessible::Name), label);
    QCOMPARE(iface->text(QAccessible::Description), description);
    // A screen reader announces the toolbar on entering it, so the button's direct parent has to
    // have that role, not a nameless container in between.
    QCOMPARE(iface->parent()->role(), QAccessible::ToolBar);
    // The description is for screen readers: nothing pops up over the toolbar.
    QVERIFY(button->toolTip().isEmpty());
}

void TestAccessibility::list_boxes_are_named_by_purpose_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("name");

    QTest::newRow("font") << u"font"_s << u"Police"_s;
    QTest::newRow("size") << u"size"_s << u"Taille"_s;
}

void TestAccessibility::list_boxes_are_named_by_purpose()
{
    QFETCH(QString, which);
    QFETCH(QString, name);

    // Any value but "font" selects the size box, so a new row needs a branch of its own here.
    QComboBox *box = which == u"font" ? editor->font_box : editor->size_box;
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(box);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::ComboBox);
    // Named by what it chooses, whatever it shows; what it shows is its value.
    QCOMPARE(iface->text(QAccessible::Name), name);
    QCOMPARE(iface->text(QAccessible::Value), box->currentText());
    // The same text goes into both boxes, although 13 is no font. What counts is that the value
    // follows the text while the name stays.
    box->setEditText(u"13"_s);
    QCOMPARE(iface->text(QAccessible::Name), name);
    QCOMPARE(iface->text(QAccessible::Value), u"13"_s);
    QVERIFY(!iface->text(QAccessible::Description).isEmpty());

    // The field is where the focus lands and the list is what opens: both carry the name.
    QCOMPARE(iface->childCount(), 2);
    // The order of the children is fixed by Qt for an editable box: the list is child 0 and the
    // field is child 1. A box that is not editable would have no field, and the count above would
    // be 1.
    QCOMPARE(iface->child(0)->object(), box->view());
    QCOMPARE(iface->child(0)->text(QAccessible::Name), name);
    QCOMPARE(iface->child(1)->object(), box->lineEdit());
    QCOMPARE(iface->child(1)->text(QAccessible::Name), name);
    QCOMPARE(iface->focusChild(), iface->child(1));

    QVERIFY(iface->actionInterface());
    QVERIFY(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
    QVERIFY(!iface->state().expanded);
    // The checks so far need no visible window, but the list can pop up only from one that is on
    // the screen.
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor));
    iface->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    QTRY_VERIFY(box->view()->isVisible());
    QVERIFY(iface->state().expanded);
    // The same action works as a switch: done a second time, it closes the list.
    iface->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    QTRY_VERIFY(!box->view()->isVisible());
}

void TestAccessibility::text_area_is_the_document()
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(editor->text);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::EditableText);
    QCOMPARE(iface->text(QAccessible::Name), u"Document"_s);
    // Through the text interface a screen reader gets at the lines, the caret and the selection.
    // The role alone would not give it those.
    QVERIFY(iface->textInterface());
    QVERIFY(iface->state().editable);
}

void TestAccessibility::status_line_is_a_status()
{
    show_editor();
    QAccessibleInterface *label = QAccessible::queryAccessibleInterface(editor->status);
    QVERIFY(label);
    QAccessibleInterface *status = label->parent();
    QCOMPARE(status->role(), QAccessible::StatusBar);
    QCOMPARE(status->text(QAccessible::Name), u"Barre d'\u00e9tat"_s);
    // The way down must match the way up: the bar has to list the label that named it as its
    // parent.
    QVERIFY(status->indexOfChild(label) >= 0);

    // The label reads out what it shows, as it changes.
    QTest::keyClicks(editor->text, u"deux mots"_s);
    // "deux mots" has nine characters, and the caret after them is in column 9, so columns count
    // from 0 while lines count from 1. The check retries, which leaves the status time to catch up
    // with the keys.
    QTRY_COMPARE(editor->status->text(), u"Ligne 1, Col 9 | Mots: 2"_s);
    QCOMPARE(label->text(QAccessible::Name), editor->status->text());
    QVERIFY(!label->text(QAccessible::Description).isEmpty());

    // Read, never typed into.
    QCOMPARE(editor->status->focusPolicy(), Qt::NoFocus);
    QVERIFY(!label->state().focusable);
}

void TestAccessibility::every_shown_control_is_named_data()
{
    QTest::addColumn<Opener>("opener");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name");

    // The null opener stands for the editor's own window, and the null name for whatever title
    // that window has at the time.
    QTest::newRow("main window") << Opener{} << QAccessible::Window << QString();
    QTest::newRow("settings") << Opener{&TextEditor::open_settings} << QAccessible::Dialog << u"Param\u00e8tres"_s;
    QTest::newRow("find") << Opener{&TextEditor::find_replace} << QAccessible::Dialog << u"Trouver / Remplacer"_s;
    QTest::newRow("help") << Opener{&TextEditor::open_help} << QAccessible::Dialog << u"Aide - Velmor"_s;
}

void TestAccessibility::every_shown_control_is_named()
{
    QFETCH(Opener, opener);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, name);

    show_editor();
    QWidget *window = opener ? open(opener) : editor;
    QVERIFY(window);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(window);
    QVERIFY(iface);
    QCOMPARE(iface->role(), role);
    // The test is isNull(), not isEmpty(): a row that gave an empty but non-null name would be
    // compared as it stands.
    QCOMPARE(iface->text(QAccessible::Name), name.isNull() ? window->windowTitle() : name);

    QSet<QObject *> met;
    QStringList faults;
    walk(iface, role_name(role), met, faults);
    // The faults are joined into one message, so a single run shows the whole list.
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));

    // Whatever can take the focus is in that tree, with a role of its own and a name.
    for (QWidget *w : window->findChildren<QWidget *>()) {
        // The editor's descendants include widgets of other windows, hence the comparison of
        // window(). TabFocus is one bit of the policy: StrongFocus (0xB) contains it and counts,
        // ClickFocus (0x2) does not.
        if (!w->isVisible() || w->window() != window || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        QVERIFY2(met.contains(w), qPrintable(announced(w)));
        QAccessibleInterface *control = QAccessible::queryAccessibleInterface(w);
        // Client is what Qt reports for a plain QWidget that was given no role, so it tells a user
        // nothing about the control.
        QVERIFY2(control->role() != QAccessible::Client, qPrintable(announced(w)));
        QVERIFY2(!control->text(QAccessible::Name).isEmpty(), qPrintable(announced(w)));
    }
}

void TestAccessibility::keyboard_reaches_every_toolbar_control()
{
    show_editor();
    // Tab types a tab in the text: Ctrl+Tab leaves it, then Tab goes round the window.
    QTest::keyClick(editor->text, Qt::Key_Tab, Qt::ControlModifier);
    QStringList reached{announced(QApplication::focusWidget())};
    // Ctrl+Tab gave the first entry and fifteen Tabs give the rest, which makes the 16 expected.
    // The bound of 20 ends the loop if the focus never comes back to the text.
    for (int i = 0; i < 20 && QApplication::focusWidget() != editor->text; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached.append(announced(QApplication::focusWidget()));
    }
    const QStringList expected{
        u"Button: B"_s,        u"Button: I"_s,       u"Button: U"_s,         u"Button: \u2190"_s,
        u"Button: \u2194"_s,   u"Button: \u2192"_s,  u"Button: \u2261"_s,    u"ComboBox: Police"_s,
        u"ComboBox: Taille"_s, u"Button: Couleur"_s, u"Button: abc\u0336"_s, u"Button: x\u00b2"_s,
        u"Button: x\u2082"_s,  u"Button: H"_s,       u"Button: Trouver"_s,   u"EditableText: Document"_s,
    };
    // The list boxes appear as "ComboBox", not as their inner field, because an editable QComboBox
    // is the focus proxy of its line edit.
    QCOMPARE(reached, expected);

    // Ctrl+Shift+Tab goes back the same way; the status line is never a stop.
    QTest::keyClick(editor->text, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(announced(QApplication::focusWidget()), u"Button: Trouver"_s);
    // Qt reports Shift+Tab as the key Backtab with the Shift modifier, so it is sent in that form.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(announced(QApplication::focusWidget()), u"Button: H"_s);
    // None of the Tab presses sent to the text area may have ended up in the document.
    QCOMPARE(TextAreaProbe::content(*editor->text), QString());
}

void TestAccessibility::keyboard_reaches_the_menus()
{
    show_editor();
    // Alt alone, pressed and released, takes the keyboard to the menu bar; the arrows go along.
    QTest::keyPress(editor->text, Qt::Key_Alt, Qt::AltModifier);
    // The menu bar reacts when Alt is released with no other key in between, so press and release
    // are sent separately.
    QTest::keyRelease(editor->text, Qt::Key_Alt);
    QTRY_VERIFY(editor->menuBar()->activeAction());
    QStringList titles{editor->menuBar()->activeAction()->text()};
    // Two steps to the right lead from the first title to the third. This also leaves "Aide"
    // active, and that is the menu opened below.
    for (int i = 0; i < 2; ++i) {
        QTest::keyClick(editor->menuBar(), Qt::Key_Right);
        titles.append(editor->menuBar()->activeAction()->text());
    }
    QCOMPARE(titles, (QStringList{u"Fichier"_s, u"\u00c9dition"_s, u"Aide"_s}));

    // Down opens the menu; it and its entries are named for a screen reader.
    QTest::keyClick(editor->menuBar(), Qt::Key_Down);
    QMenu *menu = editor->menuBar()->activeAction()->menu();
    QTRY_VERIFY(menu->isVisible());
    QAccessibleInterface *opened = QAccessible::queryAccessibleInterface(menu);
    QCOMPARE(opened->role(), QAccessible::PopupMenu);
    QCOMPARE(opened->text(QAccessible::Name), u"Aide"_s);
    QSet<QObject *> met;
    QStringList faults;
    // The walk starts at the bar, not at the menu, so that finding the menu in `met` proves it can
    // be reached from above. Closed menus are invisible and are passed over.
    walk(QAccessible::queryAccessibleInterface(editor->menuBar()), u"MenuBar"_s, met, faults);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    QVERIFY(met.contains(menu));

    // One Escape goes to the menu to close it and a second to the bar to give up its active title.
    QTest::keyClick(menu, Qt::Key_Escape);
    QTest::keyClick(editor->menuBar(), Qt::Key_Escape);
    QTRY_VERIFY(!editor->menuBar()->activeAction());
}

void TestAccessibility::keyboard_reaches_every_dialog_control_data()
{
    QTest::addColumn<Opener>("opener");
    // One full turn of the Tab key, beginning with what has the focus when the dialog opens.
    QTest::addColumn<QStringList>("round");

    // Tab stops once on each radio group, at its checked button; the arrows move within it.
    QTest::newRow("settings") << Opener{&TextEditor::open_settings}
                              << QStringList{
                                     u"RadioButton: Clair"_s,
                                     u"CheckBox: Autosave (enregistrer automatiquement si un fichier est ouvert)"_s,
                                     u"CheckBox: Afficher la position (ligne, colonne)"_s,
                                     u"CheckBox: Afficher le nombre de mots"_s,
                                     u"Button: Enregistrer"_s,
                                     u"Button: Annuler"_s,
                                 };
    // The window itself takes the focus on opening, so that neither field starts out active.
    QTest::newRow("find") << Opener{&TextEditor::find_replace}
                          << QStringList{
                                 u"Dialog: Trouver / Remplacer"_s, u"EditableText: Chercher"_s,
                                 u"EditableText: Remplacer par"_s, u"Button: Trouver"_s,
                                 u"Button: Remplacer"_s,
                             };
    // A plain Tab has to lead out of the help text, whereas in the document it types a tab.
    QTest::newRow("help") << Opener{&TextEditor::open_help}
                          << QStringList{
                                 u"EditableText: Texte de l'aide"_s,
                                 u"Button: Fermer"_s,
                             };
}

void TestAccessibility::keyboard_reaches_every_dialog_control()
{
    QFETCH(Opener, opener);
    QFETCH(QStringList, round);

    show_editor();
    QWidget *dialog = open(opener);
    QVERIFY(dialog);
    // From the focus on opening, Tab goes round every control once and comes back.
    QStringList reached{announced(QApplication::focusWidget())};
    // As many presses as there are stops give one entry more than `round`. For the help dialog,
    // two presses give the text, "Fermer" and the text again.
    for (qsizetype i = 0; i < round.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached.append(announced(QApplication::focusWidget()));
    }
    QCOMPARE(reached, round + QStringList{round.first()});
    // Shift+Tab goes round the other way.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(announced(QApplication::focusWidget()), round.last());
}

void TestAccessibility::arrows_choose_the_theme()
{
    show_editor();
    // The cast passes a null result on, so the next check covers both a dialog that did not open
    // and one of another class.
    auto *dialog = qobject_cast<SettingsDialog *>(open(&TextEditor::open_settings));
    QVERIFY(dialog);
    // This relies on the light theme being the checked one in a new editor, as Tab and the initial
    // focus go to the checked button.
    QCOMPARE(QApplication::focusWidget(), dialog->light_radio);
    QTest::keyClick(dialog->light_radio, Qt::Key_Right);
    // In an exclusive group an arrow key moves the focus and the check mark together, so both are
    // looked at after each press.
    QCOMPARE(QApplication::focusWidget(), dialog->dark_radio);
    QVERIFY(dialog->dark_radio->isChecked());
    QTest::keyClick(dialog->dark_radio, Qt::Key_Left);
    QCOMPARE(QApplication::focusWidget(), dialog->light_radio);
    QVERIFY(dialog->light_radio->isChecked());
}

// Widgets need a full QApplication, which this macro creates. The moc output is included below
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
