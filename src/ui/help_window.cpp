/*
 * Builds the whole help window in its constructor: one frame fills it, and a column inside holds
 * the heading, the text and the close button. Styled widgets only carry a style name, which the
 * application's style sheet matches to give them their looks. After that the window changes
 * nothing by itself, and its button closes it, which also deletes it.
 */
#include "ui/help_window.h"

#include "ui/accessibility.h"
#include "ui/help_text_view.h"
#include "ui/style_registry.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int help_lines = 15;

// Qt does not match style-sheet rules again when a dynamic property changes, so the name is set
// while the window is being built, before it is shown.
void set_style(QWidget *widget, const QString &style)
{
    widget->setProperty(StyleRegistry::style_property, style);
}

} // namespace

HelpWindow::HelpWindow(QWidget *parent) : QWidget(parent, Qt::Dialog)
{
    setWindowTitle(QStringLiteral("Aide - Velmor"));
    setWindowModality(Qt::ApplicationModal);
    // Closing destroys the window, so it must be created with new, and its public pointers must
    // not be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    Accessibility::set_role(this, QAccessible::Dialog);

    auto *frame = new QFrame(this);
    set_style(frame, QStringLiteral("frame"));
    auto *outer = new QVBoxLayout(this);
    // Without margins here the frame reaches the window's edges; the visible padding is the inner
    // column's.
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(frame);

    auto *heading = new QLabel(QStringLiteral("Aide \u2014 Velmor"), frame);
    set_style(heading, QStringLiteral("label"));
    // Takes the application's font family but a fixed size of 14 points, so the heading does not
    // grow with the application's font.
    heading->setFont(QFont(QApplication::font().family(), 14, QFont::Bold));

    // Left unthemed: the help keeps Qt's own text-area colours whatever the theme.
    help_text = new HelpTextView(help_lines, frame);
    // The view counts its lines in this font, so a larger font makes it ask for more height.
    help_text->setFont(QApplication::font());
    help_text->setPlainText(help_text_content());
    help_text->setAccessibleName(QStringLiteral("Texte de l'aide"));
    help_text->setAccessibleDescription(QStringLiteral("Raccourcis clavier, barre d'outils et conseils"));

    close_button = new QPushButton(QStringLiteral("Fermer"), frame);
    set_style(close_button, QStringLiteral("button"));
    close_button->setAutoDefault(false);
    close_button->setDefault(false);
    close_button->setAccessibleDescription(QStringLiteral("Fermer l'aide"));
    connect(close_button, &QPushButton::clicked, this, &HelpWindow::close);

    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);
    column->addWidget(heading, 0, Qt::AlignLeft);
    column->addSpacing(8);
    // The only stretch factor in the column: extra height goes to the text, while the heading and
    // the button keep theirs.
    column->addWidget(help_text, 1);
    column->addSpacing(8);
    column->addWidget(close_button, 0, Qt::AlignHCenter);
    column->addSpacing(8);

    resize(600, 400);
}

// Static and free of widgets, so the text can be read without opening a window. It is shown as
// plain text, so markup in it would appear literally. The long tips are split only in the source:
// adjacent literals join without a line break and the view wraps them.
QString HelpWindow::help_text_content()
{
    return QStringLiteral(
        "Raccourcis clavier:\n"
        "  \u2022 Ctrl+N : Nouveau fichier\n"
        "  \u2022 Ctrl+O : Ouvrir un fichier\n"
        "  \u2022 Ctrl+S : Enregistrer\n"
        "  \u2022 Ctrl+F : Trouver / Remplacer\n"
        "\n"
        "Barre d'outils :\n"
        "  \u2022 B / I / U : Gras, Italique, Soulign\u00e9 (s\u00e9lectionner le texte d'abord)\n"
        "  \u2022 \u2190 \u2194 \u2192 \u2261 : Alignement (s\u00e9lection ou ligne courante)\n"
        "  \u2022 Couleur : Choisir la couleur du texte s\u00e9lectionn\u00e9\n"
        "  \u2022 abc\u0336 / x\u00b2 / x\u2082 / H : Barr\u00e9, Exposant, Indice, Surlignage\n"
        "\n"
        "Conseils :\n"
        "  \u2022 Beaucoup de fonctionnalit\u00e9s utilisent des tags Qt; appliquer un nouveau style "
        "remplacera certains attributs seulement (par ex. la couleur n'affecte pas la police).\n"
        "  \u2022 Pour tout bug, relancer l'application et v\u00e9rifier la console pour les messages "
        "d'erreur.\n"
        "\n"
        "Pour tout probl\u00e8mes, contactez support@velmor.app.\n");
}
