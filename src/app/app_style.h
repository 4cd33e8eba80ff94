#pragma once

#include "ui/style_registry.h"

class TextEditor;

// The application's look: the flat widget theme, the default UI font, the named styles and
// the light and dark palettes.
class AppStyle {
public:
    void create_style();
    // Never lets a failure out: it is written as one line on standard output.
    void apply_theme(TextEditor &editor);

private:
    void publish();

    StyleRegistry styles;
    QString window_background;
};
