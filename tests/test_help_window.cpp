/*
 * Checks the help window as the editor opens it: its look, its text, its refusal of edits and its
 * closing. Before each test, init builds a new TextEditor with scripted dialogs, opens the help
 * and keeps the one HelpWindow found among the editor's descendants; cleanup deletes the editor.
 * The keys and symbols named in the text are compared with the editor's real shortcuts and
 * buttons, so changing either side alone can fail the test.
 */
#include "app/text_editor.h"
#include "support/scripted_dialogs.h"
#include "ui/help_window.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTest>
#include <QTestEventList>

using namespace Qt::StringLiterals;

namespace {

// The texts of the toolbar's buttons, in their order on the toolbar.
QStringList button_texts(const TextEditor &editor)
{
    QStringList texts;
    // The search takes in every push button below the editor at any depth, so test the result for
    // a symbol's presence, not for its place.
    const auto buttons = editor.findChildren<QPushButton *>();
    for (const QPushButton *button : buttons)
        texts << button->text();
    return texts;
}

} // namespace

class TestHelpWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void opens_with_title_size_and_text();
    void text_cannot_be_edited_data();
    void text_cannot_be_edited();
    void close_button_closes_and_deletes();

private:
    // Owned by the test object: made in init and deleted in cleanup, so no test works on a window
    // another one has used.
    TextEditor *editor = nullptr;
    // Belongs to the editor and must not be deleted here. Once the close button has destroyed the
    // window, this pointer dangles until cleanup resets it.
    HelpWindow *help = nullptr;
};

void TestHelpWindow::init()
{
    editor = new TextEditor(std::make_unique<ScriptedDialogs>());
    editor->open_help();
    const auto windows = editor->findChildren<HelpWindow *>();
    QCOMPARE(windows.size(), 1);
    help = windows.first();
    // Key and mouse events are sent to this window later, so it has to be on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(help));
}

void TestHelpWindow::cleanup()
{
    // Takes the help window along, if it still exists, as a descendant of the editor.
    delete editor;
    editor = nullptr;
    help = nullptr;
}

void TestHelpWindow::opens_with_title_size_and_text()
{
    QCOMPARE(help->windowTitle(), u"Aide - Velmor"_s);
    QVERIFY(help->isWindow());
    QCOMPARE(help->windowModality(), Qt::ApplicationModal);
    QCOMPARE(help->size(), QSize(600, 400));
    // A window of fixed size would have equal minimum and maximum sizes.
    QVERIFY(help->minimumSize() != help->maximumSize());
    // Seventeen lines, each ended by a line end: headings, bullets and empty lines in place.
    const QStringList lines = help->help_text->toPlainText().split(u'\n');
    // Splitting leaves an empty piece after the last line end, so 17 lines give 18 pieces. The
    // fixed line numbers below rest on this layout.
    QCOMPARE(lines.size(), 18);
    QVERIFY(lines.last().isEmpty());
    QCOMPARE(lines.at(0), u"Raccourcis clavier:"_s);
    QCOMPARE(lines.at(6), u"Barre d'outils :"_s);
    QCOMPARE(lines.at(12), u"Conseils :"_s);
    for (const int empty : {5, 11, 15})
        QVERIFY2(lines.at(empty).isEmpty(), qPrintable(lines.at(empty)));
    for (const int bullet : {1, 2, 3, 4, 7, 8, 9, 10, 13, 14})
        QVERIFY2(lines.at(bullet).startsWith(u"  \u2022 "_s), qPrintable(lines.at(bullet)));
    // The shortcuts listed are the window's own, in the order of the file menu and Find.
    QStringList keys;
    for (int line = 1; line <= 4; ++line)
        keys << lines.at(line).sliced(4).section(u" : "_s, 0, 0);
    QCOMPARE(keys, (QStringList{u"Ctrl+N"_s, u"Ctrl+O"_s, u"Ctrl+S"_s, u"Ctrl+F"_s}));
    QStringList bound;
    const auto shortcuts = editor->findChildren<QShortcut *>();
    // QKeySequence::toString gives the portable form by default, so the names do not change with
    // the system's language.
    for (const QShortcut *shortcut : shortcuts)
        bound << shortcut->key().toString();
    for (const QString &key : keys)
        QVERIFY2(bound.contains(key), qPrintable(key));
    // The buttons named are the toolbar's, with the very same symbols.
    const QStringList buttons = button_texts(*editor);
    for (const QString &symbol : lines.at(8).sliced(4).section(u" : "_s, 0, 0).split(u' '))
        QVERIFY2(buttons.contains(symbol), qPrintable(symbol));
    for (const QString &symbol : lines.at(10).sliced(4).section(u" : "_s, 0, 0).split(u" / "_s))
        QVERIFY2(buttons.contains(symbol), qPrintable(symbol));
    QVERIFY(lines.at(13).contains(u"tags Qt;"_s));
    QVERIFY(lines.at(16).startsWith(u"Pour tout probl\u00e8mes, contactez "_s));
    QVERIFY(lines.at(16).contains(u'@'));
    QVERIFY(lines.at(16).endsWith(u'.'));
    QVERIFY(help->help_text->isReadOnly());
    QCOMPARE(help->help_text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(help->help_text->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(help->help_text->wordWrapMode(), QTextOption::WordWrap);
    QCOMPARE(help->close_button->text(), u"Fermer"_s);

    bool heading_found = false;
    const auto labels = help->findChildren<QLabel *>();
    for (const QLabel *label : labels) {
        if (label->text() == u"Aide \u2014 Velmor"_s) {
            heading_found = true;
            QVERIFY(label->font().bold());
            QCOMPARE(label->font().pointSize(), 14);
        }
    }
    // Without this flag the loop would pass when no label had the heading's text.
    QVERIFY(heading_found);
}

void TestHelpWindow::text_cannot_be_edited_data()
{
    QTest::addColumn<QTestEventList>("input");

    QTestEventList typing;
    // The cursor goes to the end first, so that in an editable field the keys would have a visible
    // effect; the deleting row likewise uses Backspace at the end and Delete at the start.
    typing.addKeyClick(Qt::Key_End, Qt::ControlModifier);
    typing.addKeyClicks(u"abc"_s);
    typing.addKeyClick(Qt::Key_Return);
    QTest::newRow("typing") << typing;

    QTestEventList deleting;
    deleting.addKeyClick(Qt::Key_End, Qt::ControlModifier);
    deleting.addKeyClick(Qt::Key_Backspace);
    deleting.addKeyClick(Qt::Key_Home, Qt::ControlModifier);
    deleting.addKeyClick(Qt::Key_Delete);
    QTest::newRow("Backspace and Delete") << deleting;

    QTestEventList pasting;
    pasting.addKeyClick(Qt::Key_End, Qt::ControlModifier);
    pasting.addKeyClick(Qt::Key_V, Qt::ControlModifier);
    pasting.addKeyClick(Qt::Key_Insert, Qt::ShiftModifier);
    QTest::newRow("paste") << pasting;

    QTestEventList cutting;
    cutting.addKeyClick(Qt::Key_A, Qt::ControlModifier);
    cutting.addKeyClick(Qt::Key_X, Qt::ControlModifier);
    cutting.addKeyClick(Qt::Key_Z, Qt::ControlModifier);
    QTest::newRow("select all and cut") << cutting;
}

void TestHelpWindow::text_cannot_be_edited()
{
    QFETCH(QTestEventList, input);

    const QString shown = help->help_text->toPlainText();
    QVERIFY(!shown.isEmpty());
    // With an empty clipboard a paste would change nothing and prove nothing.
    QGuiApplication::clipboard()->setText(u"coll\u00e9"_s);
    help->help_text->setFocus();
    input.simulate(help->help_text);
    // Calls the slot directly, in every row, so that pasting is also tried without going through
    // the key handling.
    help->help_text->paste();
    QCOMPARE(help->help_text->toPlainText(), shown);
}

void TestHelpWindow::close_button_closes_and_deletes()
{
    // A QPointer turns null when its object is destroyed, which the plain help pointer cannot
    // show.
    const QPointer<HelpWindow> window = help;
    QTest::mouseClick(help->close_button, Qt::LeftButton);
    // Keeps the event loop running while it waits, so a deletion deferred to that loop can take
    // place.
    QTRY_VERIFY(window.isNull());
    QVERIFY(editor->findChildren<HelpWindow *>().isEmpty());
}

QTEST_MAIN(TestHelpWindow)
#include "test_help_window.moc"
