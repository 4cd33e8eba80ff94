#include "ui/qt_dialogs.h"

#include "ui/locale_file_model.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QTreeView>

namespace {

QStringList file_types()
{
    // Qt's own dialog matches "*.*" literally, on Windows too, and would hide names without a
    // dot: all files means "*".
    return {QStringLiteral("Texte (*.txt)"), QStringLiteral("Tous les fichiers (*)")};
}

// The list's name column takes the room the others leave, and they are as wide as what they
// show: a size, a type or a date is never cut short.
void fit_columns(QFileDialog &dialog)
{
    auto *list = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!list)
        return;
    QHeaderView *header = list->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
}

// Room for the side panel, a long name and the size, type and date columns beside it, on any
// screen that has it.
void fit_size(QFileDialog &dialog)
{
    const QFontMetrics metrics = dialog.fontMetrics();
    QSize size(metrics.averageCharWidth() * 110, metrics.height() * 30);
    if (const QScreen *screen = dialog.screen())
        size = size.boundedTo(screen->availableSize() * 9 / 10);
    dialog.resize(size.expandedTo(dialog.sizeHint()));
}

} // namespace

QtDialogs::QtDialogs()
{
    // A desktop's own dialogs (GTK's under QT_QPA_PLATFORMTHEME=gtk3) would speak the
    // system's language and go untitled: Qt's are used everywhere, and the desktop's are never
    // even prepared.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    // Qt's file dialog keeps its history and last folder in the user's settings
    // (~/.config/QtProject.conf), read again at the next run. The editor keeps nothing between
    // runs: that file is looked for where none can be, and the memory lives here instead.
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
        QSettings::setPath(format, QSettings::SystemScope, QStringLiteral("/dev/null"));
    }
}

QString QtDialogs::run_file_dialog(QWidget *parent, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent);
    dialog.setIconProvider(&file_icons);
    dialog.setProxyModel(new LocaleFileModel(&dialog));
    if (!file_dialog_state.isEmpty())
        dialog.restoreState(file_dialog_state);
    dialog.setAcceptMode(mode);
    dialog.setNameFilters(file_types());
    if (mode == QFileDialog::AcceptSave) {
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(QStringLiteral("txt"));
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    fit_columns(dialog);
    fit_size(dialog);
    const bool chosen = dialog.exec() == QDialog::Accepted;
    file_dialog_state = dialog.saveState();
    return chosen ? dialog.selectedFiles().value(0) : QString();
}

QString QtDialogs::open_file_name(QWidget *parent)
{
    return run_file_dialog(parent, QFileDialog::AcceptOpen);
}

QString QtDialogs::save_file_name(QWidget *parent)
{
    return run_file_dialog(parent, QFileDialog::AcceptSave);
}

Dialogs::Answer QtDialogs::ask_yes_no_cancel(QWidget *parent, const QString &title, const QString &message)
{
    QMessageBox box(QMessageBox::Question, title, message, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                    parent);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

bool QtDialogs::ask_yes_no(QWidget *parent, const QString &title, const QString &message)
{
    QMessageBox box(QMessageBox::Question, title, message, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void QtDialogs::show_error(QWidget *parent, const QString &title, const QString &message)
{
    QMessageBox::critical(parent, title, message);
}

void QtDialogs::show_info(QWidget *parent, const QString &title, const QString &message)
{
    QMessageBox::information(parent, title, message);
}

QString QtDialogs::choose_colour(QWidget *parent, const QString &title)
{
    const QColor colour = QColorDialog::getColor(QColor(Qt::white), parent, title);
    return colour.isValid() ? colour.name(QColor::HexRgb) : QString();
}
