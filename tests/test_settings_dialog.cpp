/*
 * Exercises the settings window of a real TextEditor with mouse clicks and checks what reaches the
 * editor. Each test starts from a new editor, gets the window from open(), changes controls with
 * click(), then leaves by save, cancel or close. The results are read from editor->settings and
 * from whether the text area has its FocusOut event bound. A window that has been left must be
 * destroyed before the next open(), so tests that leave it hold it in a QPointer and wait for that
 * to become null.
 */
#include "app/text_editor.h"
#include "support/scripted_dialogs.h"
#include "ui/settings_dialog.h"

#include <QCheckBox>
#include <QFile>
#include <QFocusEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestSettingsDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() before and cleanup() after each test function, once per data row, so
    // settings saved in one row cannot reach the next.
    void init();
    void cleanup();

    void first_opening_shows_defaults();
    void controls_show_settings_data();
    void controls_show_settings();
    void leaving_without_saving_keeps_settings_data();
    void leaving_without_saving_keeps_settings();
    void save_hands_every_value_to_editor();
    void saves_bind_focus_loss_once_with_autosave();
    void bound_focus_loss_saves_open_file();

private:
    // Opens the window the way the menu does and waits until it shows.
    SettingsDialog *open();
    // Uses press and release events rather than setChecked(), so the control's own click handling
    // and the exclusivity of the radio buttons take part.
    static void click(QWidget *control);

    // Owned by the fixture: created in init() and deleted in cleanup(), which also runs after a
    // failed check.
    TextEditor *editor = nullptr;
};

void TestSettingsDialog::init()
{
    editor = new TextEditor(std::make_unique<ScriptedDialogs>());
}

void TestSettingsDialog::cleanup()
{
    delete editor;
    editor = nullptr;
}

SettingsDialog *TestSettingsDialog::open()
{
    editor->open_settings();
    const auto windows = editor->findChildren<SettingsDialog *>();
    // Exactly one window may exist among the editor's descendants. One left over from an earlier
    // opening makes the count 2 and gives null, as does a window that was never created.
    if (windows.size() != 1)
        return nullptr;
    SettingsDialog *dialog = windows.first();
    // A window that does not show in time also gives null, so the caller's single QVERIFY covers
    // both failures.
    return QTest::qWaitForWindowExposed(dialog) ? dialog : nullptr;
}

void TestSettingsDialog::click(QWidget *control)
{
    QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
}

void TestSettingsDialog::first_opening_shows_defaults()
{
    SettingsDialog *dialog = open();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), u"Param\u00e8tres"_s);
    // The window is found among the editor's children, so this check tells a top-level window from
    // a widget embedded in the editor.
    QVERIFY(dialog->isWindow());
    QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
    QVERIFY(dialog->light_radio->isChecked());
    QVERIFY(!dialog->dark_radio->isChecked());
    QVERIFY(!dialog->autosave_check->isChecked());
    QVERIFY(dialog->show_position_check->isChecked());
    QVERIFY(dialog->show_words_check->isChecked());
    QCOMPARE(dialog->light_radio->text(), u"Clair"_s);
    QCOMPARE(dialog->dark_radio->text(), u"Sombre"_s);
    QCOMPARE(dialog->autosave_check->text(), u"Autosave (enregistrer automatiquement si un fichier est ouvert)"_s);
    QCOMPARE(dialog->show_position_check->text(), u"Afficher la position (ligne, colonne)"_s);
    QCOMPARE(dialog->show_words_check->text(), u"Afficher le nombre de mots"_s);
    QCOMPARE(dialog->save_button->text(), u"Enregistrer"_s);
    QCOMPARE(dialog->cancel_button->text(), u"Annuler"_s);
    // Not resizable.
    QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
}

void TestSettingsDialog::controls_show_settings_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<bool>("flags");

    QTest::newRow("dark, all on") << u"dark"_s << true;
    QTest::newRow("light, all off") << u"light"_s << false;
    // "sepia" equals neither known name, so both comparisons in the test expect false: neither
    // radio button may be checked.
    QTest::newRow("unknown theme") << u"sepia"_s << true;
}

void TestSettingsDialog::controls_show_settings()
{
    QFETCH(QString, theme);
    QFETCH(bool, flags);

    // The settings must be in place before open(), since the controls are expected to show them at
    // opening. The three flags share one value, so their order does not matter here.
    editor->settings = Settings{theme, flags, flags, flags};
    SettingsDialog *dialog = open();
    QVERIFY(dialog);
    QCOMPARE(dialog->light_radio->isChecked(), theme == u"light"_s);
    QCOMPARE(dialog->dark_radio->isChecked(), theme == u"dark"_s);
    QCOMPARE(dialog->autosave_check->isChecked(), flags);
    QCOMPARE(dialog->show_position_check->isChecked(), flags);
    QCOMPARE(dialog->show_words_check->isChecked(), flags);
}

void TestSettingsDialog::leaving_without_saving_keeps_settings_data()
{
    QTest::addColumn<bool>("by_button");

    QTest::newRow("Annuler") << true;
    QTest::newRow("window closed") << false;
}

void TestSettingsDialog::leaving_without_saving_keeps_settings()
{
    QFETCH(bool, by_button);

    QPointer<SettingsDialog> dialog = open();
    QVERIFY(dialog);
    // Moves each control away from its default, so that any value wrongly written to the settings
    // shows up below.
    click(dialog->dark_radio);
    click(dialog->autosave_check);
    click(dialog->show_position_check);
    click(dialog->show_words_check);
    QVERIFY(dialog->dark_radio->isChecked());
    QVERIFY(!dialog->light_radio->isChecked());
    QVERIFY(dialog->autosave_check->isChecked());
    if (by_button)
        click(dialog->cancel_button);
    else
        QVERIFY(dialog->close());
    // The macro keeps processing events while it waits, which lets a deferred deletion of the
    // window happen. Checking at once could still find the object alive.
    QTRY_VERIFY(dialog.isNull());

    QCOMPARE(editor->settings.theme, u"light"_s);
    QVERIFY(!editor->settings.autosave);
    QVERIFY(editor->settings.show_position);
    QVERIFY(editor->settings.show_words);
    // Autosave was ticked but not saved, so the click alone must not have bound the event.
    QVERIFY(!editor->text->is_bound(TextArea::Event::FocusOut));

    // A second window has to take its state from the settings, not from the abandoned clicks.
    dialog = open();
    QVERIFY(dialog);
    QVERIFY(dialog->light_radio->isChecked());
    QVERIFY(!dialog->dark_radio->isChecked());
    QVERIFY(!dialog->autosave_check->isChecked());
    QVERIFY(dialog->show_position_check->isChecked());
    QVERIFY(dialog->show_words_check->isChecked());
}

void TestSettingsDialog::save_hands_every_value_to_editor()
{
    QPointer<SettingsDialog> dialog = open();
    QVERIFY(dialog);
    click(dialog->dark_radio);
    click(dialog->show_position_check);
    click(dialog->show_words_check);
    click(dialog->save_button);
    QTRY_VERIFY(dialog.isNull());

    QCOMPARE(editor->settings.theme, u"dark"_s);
    QVERIFY(!editor->settings.autosave);
    QVERIFY(!editor->settings.show_position);
    QVERIFY(!editor->settings.show_words);

    dialog = open();
    QVERIFY(dialog);
    QVERIFY(dialog->dark_radio->isChecked());
    QVERIFY(!dialog->light_radio->isChecked());
    QVERIFY(!dialog->show_position_check->isChecked());
    QVERIFY(!dialog->show_words_check->isChecked());
    // Saves the way back as well: the first save went from light to dark, this one from dark to
    // light.
    click(dialog->light_radio);
    click(dialog->save_button);
    QTRY_VERIFY(dialog.isNull());
    QCOMPARE(editor->settings.theme, u"light"_s);
}

void TestSettingsDialog::saves_bind_focus_loss_once_with_autosave()
{
    QPointer<SettingsDialog> dialog = open();
    QVERIFY(dialog);
    click(dialog->autosave_check);
    click(dialog->save_button);
    QTRY_VERIFY(dialog.isNull());
    QVERIFY(editor->settings.autosave);
    QVERIFY(editor->text->is_bound(TextArea::Event::FocusOut));

    // Saves twice more with autosave already on. Each save must leave the event bound, and the one
    // save with autosave off further down must be enough to unbind it, however many saves came
    // before.
    for (int again = 0; again < 2; ++again) {
        dialog = open();
        QVERIFY(dialog);
        QVERIFY(dialog->autosave_check->isChecked());
        click(dialog->save_button);
        QTRY_VERIFY(dialog.isNull());
        QVERIFY(editor->text->is_bound(TextArea::Event::FocusOut));
    }

    dialog = open();
    QVERIFY(dialog);
    click(dialog->autosave_check);
    click(dialog->save_button);
    QTRY_VERIFY(dialog.isNull());
    QVERIFY(!editor->settings.autosave);
    QVERIFY(!editor->text->is_bound(TextArea::Event::FocusOut));
}

void TestSettingsDialog::bound_focus_loss_saves_open_file()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"note.txt"_s);
    // Only the path is set and no file exists there yet, so finding one later proves that a save
    // took place.
    editor->current_file = path;
    editor->text->insert(TextPos{1, 0}, u"abc"_s);
    QTRY_VERIFY(editor->is_modified);

    QPointer<SettingsDialog> dialog = open();
    QVERIFY(dialog);
    click(dialog->autosave_check);
    click(dialog->save_button);
    QTRY_VERIFY(dialog.isNull());
    // Saving the settings must not write the document itself. This also makes sure that the file
    // found below comes from the focus loss.
    QVERIFY(!QFile::exists(path));

    QFocusEvent focus_out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    // sendEvent() delivers the event before it returns, so the save has to be complete by the next
    // line and no waiting is needed. It does not take ownership, which allows the event to live on
    // the stack.
    QCoreApplication::sendEvent(editor->text, &focus_out);
    QVERIFY(QFile::exists(path));
    QVERIFY(!editor->is_modified);
}

QTEST_MAIN(TestSettingsDialog)
#include "test_settings_dialog.moc"
