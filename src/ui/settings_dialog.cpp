/*
 * Shows the settings as a form over a private copy. The constructor first sets the controls from
 * that copy and only then connects them, so filling the form triggers no handler. From there each
 * toggle writes its own field, and saving hands the whole copy to the callback. Both buttons close
 * the window, which deletes it.
 */
#include "ui/settings_dialog.h"

#include "ui/accessibility.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {

// These must stay the values the rest of the program uses for a theme: the settings start from
// "light" and the palette choice compares with "dark".
const QString light_theme = QStringLiteral("light");
const QString dark_theme = QStringLiteral("dark");

// Grid cells have no spacing of their own: each control sits in a holder whose margins
// are its padding, `across` pixels left and right, `down` above and below.
QWidget *padded(QWidget *control, int across, int down, Qt::Alignment place, QWidget *parent)
{
    // Adding the control to the holder's layout gives it the holder as parent, so controls made
    // without one are owned from here on.
    auto *holder = new QWidget(parent);
    auto *box = new QHBoxLayout(holder);
    box->setContentsMargins(across, down, across, down);
    box->setSpacing(0);
    box->addWidget(control, 0, place);
    return holder;
}

// The button has no parent until it is put in a holder.
QPushButton *plain_button(const QString &label)
{
    auto *button = new QPushButton(label);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

} // namespace

SettingsDialog::SettingsDialog(const Settings &settings, std::function<void(const Settings &)> save_to, QWidget *parent)
    : QWidget(parent, Qt::Dialog), save(std::move(save_to)), working(settings)
{
    setWindowTitle(QStringLiteral("Param\u00e8tres"));
    setWindowModality(Qt::ApplicationModal);
    // The window's own close button deletes it too, so the public control pointers are valid only
    // while it is open.
    setAttribute(Qt::WA_DeleteOnClose);
    Accessibility::set_role(this, QAccessible::Dialog);

    light_radio = new QRadioButton(QStringLiteral("Clair"));
    dark_radio = new QRadioButton(QStringLiteral("Sombre"));
    autosave_check = new QCheckBox(QStringLiteral("Autosave (enregistrer automatiquement si un fichier est ouvert)"));
    show_position_check = new QCheckBox(QStringLiteral("Afficher la position (ligne, colonne)"));
    show_words_check = new QCheckBox(QStringLiteral("Afficher le nombre de mots"));
    save_button = plain_button(QStringLiteral("Enregistrer"));
    cancel_button = plain_button(QStringLiteral("Annuler"));
    light_radio->setAccessibleDescription(QStringLiteral("Th\u00e8me clair"));
    dark_radio->setAccessibleDescription(QStringLiteral("Th\u00e8me sombre"));
    save_button->setAccessibleDescription(QStringLiteral("Appliquer ces param\u00e8tres et fermer"));
    cancel_button->setAccessibleDescription(QStringLiteral("Fermer sans rien changer"));

    // Qt makes radio buttons exclusive among siblings only, and each of these sits in its own
    // holder. Without the group, both could be checked at once.
    auto *themes = new QButtonGroup(this);
    themes->setExclusive(true);
    themes->addButton(light_radio);
    themes->addButton(dark_radio);
    // A theme that is neither value leaves both unchecked.
    light_radio->setChecked(working.theme == light_theme);
    // If both stay unchecked and the user picks neither, saving hands the unknown theme back as it
    // came.
    dark_radio->setChecked(working.theme == dark_theme);
    autosave_check->setChecked(working.autosave);
    show_position_check->setChecked(working.show_position);
    show_words_check->setChecked(working.show_words);

    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(padded(new QLabel(QStringLiteral("Th\u00e8me :")), 8, 8, left, this), 0, 0);
    grid->addWidget(padded(light_radio, 8, 8, left, this), 0, 1);
    grid->addWidget(padded(dark_radio, 8, 8, left, this), 0, 2);
    grid->addWidget(padded(new QLabel(QStringLiteral("Options :")), 8, 4, left, this), 1, 0);
    // Spans columns 1 and 2 beside the "Options" label; the two options below start at column 0
    // and span all three.
    grid->addWidget(padded(autosave_check, 8, 4, left, this), 1, 1, 1, 2);
    grid->addWidget(padded(show_position_check, 8, 4, left, this), 2, 0, 1, 3);
    grid->addWidget(padded(show_words_check, 8, 4, left, this), 3, 0, 1, 3);
    grid->addWidget(padded(save_button, 0, 10, Qt::AlignCenter, this), 4, 1);
    grid->addWidget(padded(cancel_button, 0, 10, Qt::AlignCenter, this), 4, 2);
    // The window keeps the size its contents ask for and cannot be resized by the user.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    // Changing theme fires both radios, one of them with false. Testing `on` lets only the newly
    // checked one write, whichever signal comes first.
    connect(light_radio, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            working.theme = light_theme;
    });
    connect(dark_radio, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            working.theme = dark_theme;
    });
    connect(autosave_check, &QCheckBox::toggled, this, [this](bool on) { working.autosave = on; });
    connect(show_position_check, &QCheckBox::toggled, this, [this](bool on) { working.show_position = on; });
    connect(show_words_check, &QCheckBox::toggled, this, [this](bool on) { working.show_words = on; });
    connect(save_button, &QPushButton::clicked, this, &SettingsDialog::save_settings);
    connect(cancel_button, &QPushButton::clicked, this, &SettingsDialog::cancel);
}

// The callback runs before the window closes and gets every field, changed or not. It must not be
// empty, since calling an empty std::function throws.
void SettingsDialog::save_settings()
{
    save(working);
    close();
}

// The working copy goes away with the window, so nothing has to be undone.
void SettingsDialog::cancel()
{
    close();
}
