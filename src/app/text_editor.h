#pragma once

#include "document/view/text_area.h"
#include "ui/dialogs.h"
#include "ui/settings.h"

#include <QMainWindow>
#include <memory>
#include <optional>

class AppStyle;
class FileCommands;
class Formatter;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollBar;
class QVBoxLayout;

// The one main window: it holds the editor state and every widget, and each command of the
// program is one of its methods. The work itself lives in the parts it wires together.
class TextEditor : public QMainWindow {
    Q_OBJECT

public:
    // Without `dialogs` the standard Qt dialogs are used.
    explicit TextEditor(std::unique_ptr<Dialogs> dialogs = nullptr);
    ~TextEditor() override;

    // Editor state.
    std::optional<QString> current_file;
    bool is_modified = false;
    Settings settings;
    QString current_font = QStringLiteral("Arial");
    QString current_size = QStringLiteral("12");

    // The document, and the widgets: the text area shows the document.
    std::unique_ptr<TextDocument> document;
    TextArea *text = nullptr;
    QScrollBar *scroll_y = nullptr;
    QLabel *status = nullptr;
    QLabel *copyright = nullptr;
    QPushButton *bold_btn = nullptr;
    QPushButton *italic_btn = nullptr;
    QPushButton *underline_btn = nullptr;
    QPushButton *align_left_btn = nullptr;
    QPushButton *align_center_btn = nullptr;
    QPushButton *align_right_btn = nullptr;
    QPushButton *align_justify_btn = nullptr;
    QComboBox *font_box = nullptr;
    QComboBox *size_box = nullptr;

    void update_title();
    void update_status();

    // Files.
    void new_file();
    void open_file();
    // Open for a file dropped on the window: the unsaved-changes question, then `path`.
    void open_dropped(const QString &path);
    void save_file();
    void save_as();
    void on_quit();

    // Formatting.
    void toggle_bold();
    void toggle_italic();
    void toggle_underline();
    void toggle_strikethrough();
    void set_script(const QString &script_type);
    void choose_color();
    void toggle_highlight();
    void apply_font();
    void set_alignment(const QString &align);

    // Windows and looks.
    void find_replace();
    void open_settings();
    void open_help();
    void show_about();
    void apply_theme();
    // What the settings dialog's Enregistrer does: the new settings, their theme and autosave.
    void save_settings(const Settings &chosen);

    Dialogs &dialogs() { return *dialog_seam; }
    static QString rights_notice();

private:
    void _create_style();
    void _create_menu();
    void _create_toolbar();
    void _create_text_widget();
    void _create_statusbar();
    void _bind_shortcuts();

    void _on_modified();
    bool _maybe_save();
    std::optional<TextArea::Selection> _get_selection() const;
    void _autosave_on_focusout();

    friend struct TextEditorProbe;
    // Asks about unsaved changes when the desktop session ends.
    friend class TerminationGuard;

    std::unique_ptr<Dialogs> dialog_seam;
    std::unique_ptr<AppStyle> style;
    std::unique_ptr<FileCommands> files;
    std::unique_ptr<Formatter> formatter;
    QVBoxLayout *areas = nullptr;
    bool refusal_waiting = false;
};
