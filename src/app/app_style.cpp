#include "app/app_style.h"

#include "app/text_editor.h"
#include "app/toolbar.h"
#include "ui/document_scroll_bar.h"
#include "ui/style_registry.h"
#include "ui/theme_palette.h"
#include "ui/widget_palette.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStyleFactory>
#include <iostream>
#include <stdexcept>

namespace {

template <typename T>
T &require(T *widget, const char *what)
{
    if (!widget)
        throw std::runtime_error(std::string("widget absent: ") + what);
    return *widget;
}

QString checked_colour(const QString &name)
{
    if (!QColor::isValidColorName(name))
        throw std::runtime_error("unknown colour name \"" + name.toStdString() + '"');
    return name;
}

// Gives `widget` and everything inside it, its popups included, the palette. Under a style
// sheet Qt passes a palette on to no child, and polishing a widget puts back the palette it had
// before: each is polished first, then given the palette.
void follow_palette(QWidget *widget, const QPalette &palette)
{
    if (auto *box = qobject_cast<QComboBox *>(widget))
        box->view(); // makes the list that opens under the box
    QList<QWidget *> widgets = widget->findChildren<QWidget *>();
    widgets.prepend(widget);
    for (QWidget *w : std::as_const(widgets)) {
        w->ensurePolished();
        w->setPalette(palette);
    }
}

} // namespace

void AppStyle::create_style()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Qt's own colours rather than the desktop's, which Fusion would otherwise take up.
    QApplication::setPalette(WidgetPalette::toolkit());
    try {
        QApplication::setFont(QFont(QStringLiteral("Segoe UI"), 10));
    } catch (...) {
        // A missing font is no reason to stop the start-up.
    }
    try {
        styles.configure(QStringLiteral("toolbar.frame"), QStringLiteral("background-color"),
                         QStringLiteral("#f5f5f5"));
        styles.configure(QStringLiteral("tool.button"), QStringLiteral("border"), QStringLiteral("none"));
        styles.configure(QStringLiteral("tool.button"), QStringLiteral("padding"), QStringLiteral("4px 6px"));
        styles.configure(QStringLiteral("tool.button"), QStringLiteral("background-color"), QStringLiteral("#f5f5f5"));
        styles.map(QStringLiteral("tool.button"), QStringLiteral("hover"), QStringLiteral("background-color"),
                   QStringLiteral("#e6e6e6"));
        styles.configure(QStringLiteral("status.label"), QStringLiteral("padding"), QStringLiteral("2px 6px"));
        // A label with a frame or padding indents its text by half an "x" more: the padding
        // alone keeps the text off the edge.
        styles.configure(QStringLiteral("status.label"), QStringLiteral("qproperty-indent"), QStringLiteral("0"));
        publish();
    } catch (...) {
        // Without these looks the widgets keep the theme's own.
    }
}

void AppStyle::publish()
{
    QString sheet = styles.stylesheet();
    if (!window_background.isEmpty())
        sheet += QStringLiteral("\nTextEditor { background-color: %1; }").arg(window_background);
    qApp->setStyleSheet(sheet);
}

void AppStyle::apply_theme(TextEditor &editor)
{
    const ThemePalette &p = ThemePalette::for_theme(editor.settings.theme);
    try {
        window_background = checked_colour(p.bg);
        styles.configure(QStringLiteral("frame"), QStringLiteral("background-color"), checked_colour(p.bg));
        styles.configure(QStringLiteral("label"), QStringLiteral("background-color"), p.bg);
        styles.configure(QStringLiteral("label"), QStringLiteral("color"), checked_colour(p.fg));
        styles.configure(QStringLiteral("button"), QStringLiteral("background-color"), p.bg);
        styles.configure(QStringLiteral("button"), QStringLiteral("color"), p.fg);
        styles.configure(QStringLiteral("button"), QStringLiteral("border"),
                         QStringLiteral("1px solid %1").arg(p.scrollbar_fg));
        styles.configure(QStringLiteral("button"), QStringLiteral("padding"), QStringLiteral("4px 12px"));
        // The toolbar keeps its start-up look in the light theme; in the dark one it darkens
        // too, or the buttons' light text would vanish on a light background.
        const bool dark = &p == &ThemePalette::dark();
        const QString strip = dark ? p.bg : QStringLiteral("#f5f5f5");
        styles.configure(QStringLiteral("toolbar.frame"), QStringLiteral("background-color"), strip);
        styles.configure(QStringLiteral("tool.button"), QStringLiteral("background-color"), strip);
        styles.map(QStringLiteral("tool.button"), QStringLiteral("hover"), QStringLiteral("background-color"),
                   dark ? QStringLiteral("#3c3c3c") : QStringLiteral("#e6e6e6"));
        styles.configure(QStringLiteral("text_area.frame"), QStringLiteral("background-color"),
                         checked_colour(p.frame_bg));
        styles.configure(QStringLiteral("text_area.frame"), QStringLiteral("border"),
                         QStringLiteral("1px solid %1").arg(p.scrollbar_fg));
        publish();

        // What no named style colours follows the theme too; the dialogs keep Qt's own colours.
        const QPalette widgets = WidgetPalette::for_theme(p);
        QApplication::setPalette(widgets, "QMenu");
        follow_palette(&require(editor.menuBar(), "menu bar"), widgets);
        const auto *toolbar = &require(editor.findChild<Toolbar *>(), "toolbar");
        for (QWidget *control : toolbar->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (!control->property(StyleRegistry::style_property).isValid())
                follow_palette(control, widgets);
        }

        // Background, border and trough in one colour, the arrows in the other.
        require(qobject_cast<DocumentScrollBar *>(editor.scroll_y), "scroll_y")
            .set_colours(QColor(checked_colour(p.scrollbar_bg)), QColor(checked_colour(p.scrollbar_fg)));

        TextArea &text = require(editor.text, "text");
        text.set_colours(TextArea::Colours{checked_colour(p.text_bg), p.fg, checked_colour(p.insertion_bg),
                                           checked_colour(p.select_bg), checked_colour(p.select_fg)});
        text.setFocusPolicy(Qt::StrongFocus);

        TagOptions found;
        found.background = checked_colour(p.found_bg);
        text.tag_configure(QStringLiteral("found"), found);

        // Set on the labels themselves, these colours win over their style.
        const QString label_colours = QStringLiteral("background-color: %1; color: %2;").arg(p.bg, p.fg);
        require(editor.status, "status").setStyleSheet(label_colours);
        require(editor.copyright, "copyright").setStyleSheet(label_colours);
    } catch (const std::exception &error) {
        publish();
        std::cout << "Erreur lors de l'application du thème: " << error.what() << std::endl;
    }
}
