#pragma once

#include "ui/settings.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QPushButton;
class QRadioButton;

// The settings window: its controls change working copies of the settings, which only
// Enregistrer hands on, to `save`.
class SettingsDialog : public QWidget {
    Q_OBJECT

public:
    SettingsDialog(const Settings &settings, std::function<void(const Settings &)> save, QWidget *parent);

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
    std::function<void(const Settings &)> save;
    Settings working;
};
