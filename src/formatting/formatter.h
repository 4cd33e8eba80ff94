#pragma once

#include "document/model/tag_options.h"

#include <QString>
#include <functional>

class Dialogs;
class QFont;
class QWidget;
class TextArea;

// Character formatting, the base font and line alignment: display state only, never an edit.
// Each command works on the text area's selection; the colour commands ask through the dialog
// seam, over `parent`.
class Formatter {
public:
    Formatter(TextArea &text, Dialogs &dialogs, QWidget *parent);

    void toggle_bold();
    void toggle_italic();
    void toggle_underline();
    void toggle_strikethrough();
    void set_script(const QString &script_type);
    void choose_color();
    void toggle_highlight();
    // The base font from the family and size texts the toolbar holds.
    void apply_font(const QString &family, const QString &size);
    void set_alignment(const QString &align);

private:
    // Adds `tag` over the selection and sets its options, made from the base font as the
    // system actually shows it; nothing without a selection.
    void format_selection(const QString &tag, const std::function<TagOptions(const QFont &base)> &options);
    void colour_selection(const QString &tag, const QString &dialog_title, bool background);

    TextArea &text;
    Dialogs &dialogs;
    QWidget *parent;
};
