#pragma once

#include <QPalette>

struct ThemePalette;

// The colours Qt's widgets draw with, made here rather than taken from the desktop: a dark
// desktop theme must not darken a light editor, nor a light one lighten a dark editor.
class WidgetPalette {
public:
    // Qt's own light colours, the same under every desktop: the dialogs keep them in both themes.
    static QPalette toolkit();
    // The theme's colours, for the main window's widgets that no named style colours: the menu
    // bar and its menus, the list boxes and their lists, the separators.
    static QPalette for_theme(const ThemePalette &theme);
};
