/*
 * Runs the new, open, save, quit and autosave commands on the editor's text, current file and
 * modified flag. Commands that discard the document go through maybe_save first; reading ends in
 * open_path and writing in save, and both keep the path and file stamp in `known`. The next save
 * compares that stamp with the disk to notice another program's change. Commands hold a Running
 * while they last, dialogs included, which keeps autosave from starting in the middle of one.
 */
#include "app/file_commands.h"

#include "app/text_editor.h"
#include "document/file/document_file.h"
#include "document/file/path_state.h"
#include "ui/dialogs.h"

#include <QApplication>
#include <QGuiApplication>
#include <utility>

namespace {

// A busy pointer while a long file operation holds the event loop.
class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

// Marks a file command as running for as long as it lasts, nested ones included.
class Running {
public:
    // `before` is read before the body raises the flag. When maybe_save calls save_file, the inner
    // object finds true and puts true back; the outermost one returns the flag to false.
    explicit Running(bool &flag) : running(flag), before(flag) { running = true; }
    ~Running() { running = before; }
    Running(const Running &) = delete;
    Running &operator=(const Running &) = delete;

private:
    bool &running;
    bool before;
};

const QString error_title = QStringLiteral("Erreur");

} // namespace

FileCommands::FileCommands(TextEditor &owner) : editor(owner) {}

void FileCommands::declare_unmodified()
{
    // The text area's own flag is cleared too, so the queued change notification of the
    // replacement refreshes the status line without marking the document modified.
    editor.text->set_modified_flag(false);
    editor.is_modified = false;
    editor.update_title();
}

bool FileCommands::maybe_save()
{
    const Running command(running);
    if (!editor.is_modified)
        return true;
    const Dialogs::Answer answer =
        editor.dialogs().ask_yes_no_cancel(&editor, QStringLiteral("Enregistrer ?"),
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
    // The save may stop short: dialog cancelled, overwriting refused or write failed. Each leaves
    // is_modified set, so the flag tells whether the pending command may go on.
    return !editor.is_modified;
}

void FileCommands::new_file()
{
    const Running command(running);
    if (!maybe_save())
        return;
    editor.text->remove(TextPos{1, 0}, editor.text->end_position());
    editor.current_file.reset();
    known.reset();
    declare_unmodified();
}

void FileCommands::open_file()
{
    const Running command(running);
    if (!maybe_save())
        return;
    const QString path = editor.dialogs().open_file_name(&editor);
    if (!path.isEmpty())
        open_path(path);
}

void FileCommands::open_dropped(const QString &path)
{
    const Running command(running);
    if (maybe_save())
        open_path(path);
}

void FileCommands::open_path(const QString &path)
{
    // Optional so that the busy pointer can go before the error box opens; otherwise it lasts
    // until return.
    std::optional<BusyCursor> busy(std::in_place);
    ReadResult read = DocumentFile::read(path);
    if (!read.ok) {
        busy.reset();
        editor.dialogs().show_error(&editor, error_title, read.error);
        return;
    }
    // When the replacement is refused, current_file, `known` and the modified flag must go on
    // describing the old text.
    if (!editor.text->replace_all(std::move(read.text)))
        return;
    editor.current_file = path;
    known = KnownFile{path, read.stamp};
    declare_unmodified();
}

void FileCommands::save_file()
{
    const Running command(running);
    save(ChangedFile::Ask);
}

void FileCommands::autosave()
{
    // `running` is tested before this call raises it itself. Requiring a current file keeps save
    // from turning to save_as, which would open a dialog.
    if (running || !editor.settings.autosave || !editor.current_file || !editor.is_modified)
        return;
    const Running command(running);
    save(ChangedFile::Keep);
}

QString FileCommands::change_on_disk() const
{
    // Needs current_file to be set, which save checks first. A path with no known stamp has
    // nothing to compare, so no question arises.
    if (!known || known->path != *editor.current_file)
        return {};
    const QString &path = known->path;
    const PathState now = PathState::of(path);
    if (now.kind == PathState::Kind::Missing)
        return QStringLiteral("Le fichier « %1 » a été supprimé par un autre programme depuis que Velmor "
                              "l'a ouvert ou enregistré.\nVoulez-vous l'enregistrer de nouveau ?")
            .arg(path);
    // A folder in its place refuses the save itself.
    if (now.kind != PathState::Kind::File || now.stamp == known->stamp)
        return {};
    // Saving writes through the link, into that other file.
    if (!now.link_target.isEmpty() && !now.stamp.same_file(known->stamp))
        return QStringLiteral("Le fichier « %1 » est devenu un lien vers un autre fichier, « %2 », depuis que "
                              "Velmor l'a ouvert ou enregistré.\nVoulez-vous remplacer le contenu de « %2 » par "
                              "le document ? Ce qu'il contient sera perdu.")
            .arg(path, now.link_target);
    // Also reached when a plain file has taken the old one's place: with no link target it counts
    // as modified.
    return QStringLiteral("Le fichier « %1 » a été modifié par un autre programme depuis que Velmor "
                          "l'a ouvert ou enregistré.\nVoulez-vous le remplacer par le document ? "
                          "Les modifications de l'autre programme seront perdues.")
        .arg(path);
}

void FileCommands::save(ChangedFile changed_file)
{
    if (!editor.current_file) {
        save_as();
        return;
    }
    const QString path = *editor.current_file;
    if (const QString change = change_on_disk(); !change.isEmpty()) {
        // Autosave asks nothing and leaves is_modified set, so a later save by the user puts the
        // question.
        if (changed_file == ChangedFile::Keep)
            return;
        if (!editor.dialogs().ask_yes_no(&editor, QStringLiteral("Fichier modifié"), change))
            return;
    }
    std::optional<BusyCursor> busy(std::in_place);
    const WriteResult written = DocumentFile::write(path, editor.text->document().view());
    busy.reset();
    if (!written.ok) {
        editor.dialogs().show_error(&editor, error_title, written.error);
        return;
    }
    // The stamp of this write replaces the old one; otherwise the next save would take it for
    // another program's change.
    known = KnownFile{path, written.stamp};
    editor.is_modified = false;
    editor.update_title();
}

void FileCommands::save_as()
{
    const Running command(running);
    const QString path = editor.dialogs().save_file_name(&editor);
    if (path.isEmpty())
        return;
    // The save dialog has already asked before replacing a file, but not a link to nothing,
    // which the save follows.
    if (const PathState there = PathState::of(path);
        there.kind == PathState::Kind::Missing && !there.link_target.isEmpty()) {
        const bool through = editor.dialogs().ask_yes_no(
            &editor, QStringLiteral("Fichier existant"),
            QStringLiteral("« %1 » existe déjà : c'est un lien vers « %2 », qui n'existe pas.\nVoulez-vous "
                           "enregistrer le document dans « %2 » ?")
                .arg(path, there.link_target));
        if (!through)
            return;
    }
    editor.current_file = path;
    // Even when the same path is chosen again the old stamp must go: the dialog has already asked
    // about replacing, and change_on_disk could ask once more.
    known.reset();
    save(ChangedFile::Ask);
}

void FileCommands::on_quit()
{
    const Running command(running);
    if (!maybe_save())
        return;
    // Deletion waits for the event loop, since this call may come from the window's own close
    // event and Running still has to write its flag back.
    editor.hide();
    editor.deleteLater();
}
