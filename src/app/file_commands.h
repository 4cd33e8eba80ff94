#pragma once

#include "system/file_stamp.h"

#include <QString>
#include <optional>

class TextEditor;

// The file commands, the unsaved-changes question and autosave.
class FileCommands {
public:
    explicit FileCommands(TextEditor &editor);

    void new_file();
    void open_file();
    // Open without the file dialog, for a file dropped on the window.
    void open_dropped(const QString &path);
    void save_file();
    void save_as();
    void on_quit();
    // True when the pending command may go ahead.
    bool maybe_save();
    // Saves a modified document that has a file, when autosave is on. Never while a file
    // command is running: the focus it loses then goes to that command's own question, dialog
    // or error box, and the user has not answered yet. Never over a file another program
    // changed or deleted: the document stays modified.
    void autosave();

private:
    enum class ChangedFile { Ask, Keep };

    void open_path(const QString &path);
    void save(ChangedFile changed_file);
    // The question to ask before saving over what another program did to the file since
    // Velmor last read or wrote it (changed, deleted, or now a link to another file); empty
    // when nothing happened to it.
    QString change_on_disk() const;
    void declare_unmodified();

    // The file as Velmor last read or wrote it.
    struct KnownFile {
        QString path;
        FileStamp stamp;
    };

    TextEditor &editor;
    std::optional<KnownFile> known;
    bool running = false;
};
