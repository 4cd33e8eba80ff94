#pragma once

#include <QString>

// The user's settings, held in memory only: every launch starts from these defaults.
struct Settings {
    QString theme = QStringLiteral("light");
    bool autosave = false;
    bool show_position = true;
    bool show_words = true;
};
