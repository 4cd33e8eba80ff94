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
#include <QTest>
#include <QTestEventList>

using namespace Qt::StringLiterals;

namespace {

const QString expected_help = QStringLiteral(
    "Raccourcis clavier:\n"
    "  \u2022 Ctrl+N : Nouveau fichier\n"
    "  \u2022 Ctrl+O : Ouvrir un fichier\n"
    "  \u2022 Ctrl+S : Enregistrer\n"
    "  \u2022 Ctrl+F : Trouver / Remplacer\n"
    "\n"
    "Barre d'outils :\n"
    "  \u2022 B / I / U : Gras, Italique, Soulign\u00e9 (s\u00e9lectionner le texte d'abord)\n"
    "  \u2022 \u2190 \u2194 \u2192 \u2261 : Alignement (s\u00e9lection ou ligne courante)\n"
    "  \u2022 Couleur : Choisir la couleur du texte s\u00e9lectionn\u00e9\n"
    "  \u2022 abc\u0336 / x\u00b2 / x\u2082 / H : Barr\u00e9, Exposant, Indice, Surlignage\n"
    "\n"
    "Conseils :\n"
    "  \u2022 Beaucoup de fonctionnalit\u00e9s utilisent des tags Qt; appliquer un nouveau style "
    "remplacera certains attributs seulement (par ex. la couleur n'affecte pas la police).\n"
    "  \u2022 Pour tout bug, relancer l'application et v\u00e9rifier la console pour les messages "
    "d'erreur.\n"
    "\n"
    "Pour tout probl\u00e8mes, contactez support@velmor.app.\n");

} // namespace

class TestHelpWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void opens_with_title_size_and_text();
    void text_cannot_be_edited_data();
    void text_cannot_be_edited();
    void close_button_closes_and_deletes();

private:
    TextEditor *editor = nullptr;
    HelpWindow *help = nullptr;
};

void TestHelpWindow::init()
{
    editor = new TextEditor(std::make_unique<ScriptedDialogs>());
    editor->open_help();
    const auto windows = editor->findChildren<HelpWindow *>();
    QCOMPARE(windows.size(), 1);
    help = windows.first();
    QVERIFY(QTest::qWaitForWindowExposed(help));
}

void TestHelpWindow::cleanup()
{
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
    QVERIFY(help->minimumSize() != help->maximumSize());
    QCOMPARE(help->help_text->toPlainText(), expected_help);
    QCOMPARE(help->help_text->toPlainText().count(u'\n'), 17);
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
    QVERIFY(heading_found);
}

void TestHelpWindow::text_cannot_be_edited_data()
{
    QTest::addColumn<QTestEventList>("input");

    QTestEventList typing;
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

    QGuiApplication::clipboard()->setText(u"coll\u00e9"_s);
    help->help_text->setFocus();
    input.simulate(help->help_text);
    help->help_text->paste();
    QCOMPARE(help->help_text->toPlainText(), expected_help);
}

void TestHelpWindow::close_button_closes_and_deletes()
{
    const QPointer<HelpWindow> window = help;
    QTest::mouseClick(help->close_button, Qt::LeftButton);
    QTRY_VERIFY(window.isNull());
    QVERIFY(editor->findChildren<HelpWindow *>().isEmpty());
}

QTEST_MAIN(TestHelpWindow)
#include "test_help_window.moc"
