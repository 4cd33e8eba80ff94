#pragma once

class QMenuBar;
class TextEditor;

// The "Fichier", "Édition" and "Aide" menus. Entries only call commands; the keys shown
// beside some of them are bound elsewhere.
class MainMenu {
public:
    static QMenuBar *build(TextEditor &editor);
};
