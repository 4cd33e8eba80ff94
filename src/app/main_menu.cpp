/*
 * Builds the menu bar, whose entries call the editor's methods or the text area's editing ones.
 * TextEditor's constructor installs it before the toolbar and text area exist, so build keeps just
 * the editor's address for the entries to use later.
 */
#include "app/main_menu.h"

#include "app/text_editor.h"

#include <QMenu>
#include <QMenuBar>

namespace {

// The text after a tab shows at the right of the entry, without binding any key.
QString entry(const QString &label, const QString &keys = {})
{
    // With "Nouveau" and "Ctrl+N" the result is "Nouveau", a tab, then "Ctrl+N"; without keys the
    // label stays bare.
    return keys.isEmpty() ? label : label + u'\t' + keys;
}

} // namespace

QMenuBar *MainMenu::build(TextEditor &editor)
{
    auto *bar = new QMenuBar(&editor);
    // The entries outlive this call, so they copy this pointer. Passing it as context too makes Qt
    // drop the connections when the editor is destroyed.
    TextEditor *e = &editor;

    QMenu *file = bar->addMenu(QStringLiteral("Fichier"));
    // A real shortcut here would clash with the Ctrl+N made in _bind_shortcuts: Qt finds the two
    // ambiguous and runs neither command.
    file->addAction(entry(QStringLiteral("Nouveau"), QStringLiteral("Ctrl+N")), e, [e] { e->new_file(); });
    file->addAction(entry(QStringLiteral("Ouvrir..."), QStringLiteral("Ctrl+O")), e, [e] { e->open_file(); });
    file->addSeparator();
    file->addAction(entry(QStringLiteral("Enregistrer"), QStringLiteral("Ctrl+S")), e, [e] { e->save_file(); });
    file->addAction(entry(QStringLiteral("Enregistrer sous...")), e, [e] { e->save_as(); });
    file->addSeparator();
    file->addAction(entry(QStringLiteral("Paramètres...")), e, [e] { e->open_settings(); });
    file->addSeparator();
    // Same command as the window's close request, so the question about unsaved changes comes
    // first.
    file->addAction(entry(QStringLiteral("Quitter")), e, [e] { e->on_quit(); });

    // The editing entries reach the text area when chosen: it does not exist yet.
    QMenu *edit = bar->addMenu(QStringLiteral("Édition"));
    edit->addAction(entry(QStringLiteral("Annuler"), QStringLiteral("Ctrl+Z")), e, [e] { e->text->edit_undo(); });
    edit->addAction(entry(QStringLiteral("Rétablir"), QStringLiteral("Ctrl+Y")), e, [e] { e->text->edit_redo(); });
    edit->addSeparator();
    edit->addAction(entry(QStringLiteral("Couper"), QStringLiteral("Ctrl+X")), e, [e] { e->text->edit_cut(); });
    edit->addAction(entry(QStringLiteral("Copier"), QStringLiteral("Ctrl+C")), e, [e] { e->text->edit_copy(); });
    edit->addAction(entry(QStringLiteral("Coller"), QStringLiteral("Ctrl+V")), e, [e] { e->text->edit_paste(); });
    edit->addSeparator();
    edit->addAction(entry(QStringLiteral("Trouver / Remplacer"), QStringLiteral("Ctrl+F")), e,
                    [e] { e->find_replace(); });

    QMenu *help = bar->addMenu(QStringLiteral("Aide"));
    help->addAction(entry(QStringLiteral("Aide...")), e, [e] { e->open_help(); });
    help->addSeparator();
    help->addAction(entry(QStringLiteral("À propos")), e, [e] { e->show_about(); });

    // An opened menu is announced by its title.
    for (QMenu *menu : {file, edit, help})
        menu->setAccessibleName(menu->title());
    return bar;
}
