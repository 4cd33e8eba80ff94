#pragma once

#include "app/settings.h"

#include <QWidget>

class QCheckBox;
class QPushButton;
class QRadioButton;
class TextEditor;

// The settings window: its controls change working copies of the settings, which only
// Enregistrer hands to the editor.
class SettingsDialog : public QWidget {
    Q_OBJECT

public:
    explicit SettingsDialog(TextEditor &editor);

    void save_settings();
    void cancel();

    QRadioButton *light_radio = nullptr;
    QRadioButton *dark_radio = nullptr;
    QCheckBox *autosave_check = nullptr;
    QCheckBox *show_position_check = nullptr;
    QCheckBox *show_words_check = nullptr;
    QPushButton *save_button = nullptr;
    QPushButton *cancel_button = nullptr;

private:
    TextEditor &editor;
    Settings working;
};
