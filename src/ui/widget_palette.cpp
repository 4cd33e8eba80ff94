#include "ui/widget_palette.h"

#include "ui/theme_palette.h"

namespace {

// Every role from a background, its text, a field's background and its text, and the
// selection's two colours; the bevels are shades of the background, as Qt's Fusion makes them.
QPalette palette_from(const QColor &window, const QColor &window_text, const QColor &base, const QColor &text,
                      const QColor &highlight, const QColor &highlighted_text)
{
    QPalette palette(window_text, window, window.lighter(150), window.darker(150), window.darker(130), text, base);
    palette.setColor(QPalette::Midlight, window.darker(130).lighter(110));
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, window_text);
    palette.setColor(QPalette::Shadow, window.darker(150).darker(135));
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, highlighted_text);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    QColor placeholder = text;
    placeholder.setAlpha(128);
    palette.setColor(QPalette::PlaceholderText, placeholder);
    // Greyed texts stand halfway between the text and its background.
    const auto halfway = [](const QColor &a, const QColor &b) {
        return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
    };
    palette.setColor(QPalette::Disabled, QPalette::WindowText, halfway(window_text, window));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, halfway(window_text, window));
    palette.setColor(QPalette::Disabled, QPalette::Text, halfway(text, base));
    palette.setColor(QPalette::Disabled, QPalette::Base, window);
    return palette;
}

} // namespace

QPalette WidgetPalette::toolkit()
{
    return palette_from(QColor(0xef, 0xef, 0xef), Qt::black, Qt::white, Qt::black, QColor(0x30, 0x8c, 0xc6), Qt::white);
}

QPalette WidgetPalette::for_theme(const ThemePalette &theme)
{
    return palette_from(QColor(theme.bg), QColor(theme.fg), QColor(theme.text_bg), QColor(theme.fg),
                        QColor(theme.select_bg), QColor(theme.select_fg));
}
