/*
 * Puts a real main window on screen and drives it with key events, while its questions go to a
 * scripted set of answers. The window takes ownership of that set, so `answers` is valid only as
 * long as `editor` is. Of the file helpers, reading gives empty bytes when the file cannot be
 * opened, while writing ends the test program.
 */
#include "support/editor_fixture.h"

#include "ui/settings_dialog.h"

#include <QCheckBox>
#include <QFile>
#include <QTest>
#include <QWindow>

EditorFixture::EditorFixture()
{
    auto dialogs = std::make_unique<ScriptedDialogs>();
    answers = dialogs.get();
    editor = new TextEditor(std::move(dialogs));
    editor->show();
    if (!QTest::qWaitForWindowExposed(editor))
        qFatal("the main window never showed");
    editor->activateWindow();
    editor->text->setFocus();
}

EditorFixture::~EditorFixture()
{
    delete editor;
}

QString EditorFixture::title() const
{
    // The native window's title has Qt's [*] placeholder already resolved, which windowTitle()
    // would still contain; until a native window exists, only the latter is there.
    return editor->windowHandle() ? editor->windowHandle()->title() : editor->windowTitle();
}

void EditorFixture::type(const QString &keys)
{
    type_into(editor->text, keys);
    QCoreApplication::processEvents();
}

void EditorFixture::type_into(QWidget *widget, const QString &keys)
{
    for (const QChar c : keys) {
        if (c == u'\n')
            QTest::keyClick(widget, Qt::Key_Return);
        else if (c.unicode() < 0x80)
            QTest::keyClick(widget, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void EditorFixture::switch_autosave_on(TextEditor *editor)
{
    SettingsDialog settings(
        editor->settings, [editor](const Settings &chosen) { editor->save_settings(chosen); }, editor);
    settings.autosave_check->setChecked(true);
    settings.save_settings();
}

QByteArray EditorFixture::read_bytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void EditorFixture::write_bytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as a failure too, so a test never goes on with half a file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the test file");
}
