/*
 * Holds two fixed palettes, each built at its first use and then shared by reference for the rest
 * of the run.
 */
#include "ui/theme_palette.h"

const ThemePalette &ThemePalette::light()
{
    // Colours are given by position and are all strings, so a swapped pair would still compile;
    // both palettes must keep the same order.
    static const ThemePalette palette{
        QStringLiteral("#f5f5f5"), QStringLiteral("#ffffff"), QStringLiteral("#2c2c2c"), QStringLiteral("#b168fa"),
        QStringLiteral("#000000"), QStringLiteral("#000000"), QStringLiteral("#ffffff"), QStringLiteral("#fff2cc"),
        QStringLiteral("#f0f0f0"), QStringLiteral("#c1c1c1"),
    };
    return palette;
}

const ThemePalette &ThemePalette::dark()
{
    static const ThemePalette palette{
        QStringLiteral("#2b2b2b"), QStringLiteral("#1e1e1e"), QStringLiteral("#e0e0e0"), QStringLiteral("#b168fa"),
        QStringLiteral("#ffffff"), QStringLiteral("#ffffff"), QStringLiteral("#252526"), QStringLiteral("#44475a"),
        QStringLiteral("#2b2b2b"), QStringLiteral("#686868"),
    };
    return palette;
}

const ThemePalette &ThemePalette::for_theme(const QString &theme)
{
    // Only the exact text "dark" selects the dark palette; an unknown or empty name gets the light
    // one.
    return theme == u"dark" ? dark() : light();
}
