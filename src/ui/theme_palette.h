#pragma once

#include <QString>

// The ten colours of a theme.
struct ThemePalette {
    QString bg;
    QString text_bg;
    QString fg;
    QString select_bg;
    QString select_fg;
    QString insertion_bg;
    QString frame_bg;
    QString found_bg;
    QString scrollbar_bg;
    QString scrollbar_fg;

    static const ThemePalette &light();
    static const ThemePalette &dark();
    // "dark" gives the dark palette, anything else the light one.
    static const ThemePalette &for_theme(const QString &theme);
};
