#pragma once

#include "app/text_editor.h"
#include "support/scripted_dialogs.h"

#include <QTemporaryDir>

// A shown main window whose questions are answered by the test, and a folder for its files.
class EditorFixture {
public:
    EditorFixture();
    ~EditorFixture();
    EditorFixture(const EditorFixture &) = delete;
    EditorFixture &operator=(const EditorFixture &) = delete;

    TextEditor *editor = nullptr;
    ScriptedDialogs *answers = nullptr;
    QTemporaryDir folder;

    QString path(const QString &name) const { return folder.filePath(name); }
    // The title a person sees.
    QString title() const;
    // Types into the text area as a person would, and lets the queued notification arrive.
    void type(const QString &keys);
    // Key clicks for every character, accented ones and line ends included.
    static void type_into(QWidget *widget, const QString &keys);
    static QByteArray read_bytes(const QString &path);
    static void write_bytes(const QString &path, const QByteArray &bytes);
    // Turns autosave on through the settings dialog, as the window makes it, never shown.
    static void switch_autosave_on(TextEditor *editor);
};
