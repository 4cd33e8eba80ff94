/*
 * Runs the new, open, save and quit commands for the editor window and keeps its modified flag,
 * current path and title in step. New, open and quit first pass through maybe_save, which can stop
 * them. Saving without a path goes through the file name dialog and comes back to save_file.
 * Reading and writing are left to DocumentFile, whose errors are shown in a dialog.
 */
#include "document/file_controller.h"

#include "app/text_editor.h"
#include "document/document_file.h"
#include "ui/dialogs.h"

#include <QApplication>
#include <QGuiApplication>
#include <optional>

namespace {

// A busy pointer while a long file operation holds the event loop.
class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    // Each override set must be matched by one restore; a copy would restore twice.
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

const QString error_title = QStringLiteral("Erreur");

} // namespace

FileController::FileController(TextEditor &owner) : editor(owner)
{
}

void FileController::declare_unmodified()
{
    // The text area's own flag is cleared too, so the queued change notification of the
    // replacement refreshes the status line without marking the document modified.
    editor.text->set_edit_modified(false);
    editor.is_modified = false;
    editor.update_title();
}

bool FileController::maybe_save()
{
    if (!editor.is_modified)
        return true;
    const Dialogs::Answer answer = editor.dialogs().ask_yes_no_cancel(
        &editor, QStringLiteral("Enregistrer ?"),
        QStringLiteral("Le document a été modifié. Voulez-vous enregistrer ?"));
    switch (answer) {
    case Dialogs::Answer::Cancel:
        return false;
    case Dialogs::Answer::No:
        return true;
    case Dialogs::Answer::Yes:
        break;
    }
    save_file();
    // A failed write or a cancelled file name dialog leaves the flag set, so the pending command
    // is stopped and the text stays.
    return !editor.is_modified;
}

void FileController::new_file()
{
    if (!maybe_save())
        return;
    editor.text->remove(TextPos{1, 0}, editor.text->index_end());
    editor.current_file.reset();
    declare_unmodified();
}

void FileController::open_file()
{
    if (!maybe_save())
        return;
    const QString path = editor.dialogs().open_file_name(&editor);
    if (path.isEmpty())
        return;
    auto busy = std::make_optional<BusyCursor>();
    // The file is read before the editor is touched: on failure the old text, path and modified
    // flag remain.
    const ReadResult read = DocumentFile::read(path);
    if (!read.ok) {
        // The normal pointer must be back before the dialog waits for the user.
        busy.reset();
        editor.dialogs().show_error(&editor, error_title, read.error);
        return;
    }
    editor.text->replace_all(read.text);
    editor.current_file = path;
    declare_unmodified();
}

void FileController::save_file()
{
    if (!editor.current_file) {
        save_as();
        return;
    }
    auto busy = std::make_optional<BusyCursor>();
    // The text and its closing line end, written straight from the text area.
    const WriteResult written = DocumentFile::write(*editor.current_file, {editor.text->document().view(), "\n"});
    busy.reset();
    if (!written.ok) {
        editor.dialogs().show_error(&editor, error_title, written.error);
        return;
    }
    editor.is_modified = false;
    editor.update_title();
}

void FileController::save_as()
{
    const QString path = editor.dialogs().save_file_name(&editor);
    if (path.isEmpty())
        return;
    // Set before the call, or save_file would find no path and come straight back here.
    editor.current_file = path;
    save_file();
}

void FileController::on_quit()
{
    if (!maybe_save())
        return;
    editor.hide();
    editor.deleteLater();
}
