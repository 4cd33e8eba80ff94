#pragma once

#include <QString>

class TextEditor;

// Character formatting, the base font and line alignment: display state only, never an edit.
class Formatter {
public:
    explicit Formatter(TextEditor &editor);

    void toggle_bold();
    void toggle_italic();
    void toggle_underline();
    void toggle_strikethrough();
    void set_script(const QString &script_type);
    void choose_color();
    void toggle_highlight();
    void apply_font();
    void set_alignment(const QString &align);

private:
    void colour_selection(const QString &tag, const QString &dialog_title, bool background);

    TextEditor &editor;
};
