#include "ui/qt_dialogs.h"

#include "ui/locale_file_model.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace {

QStringList file_types()
{
    // "*.*" would hide names without a dot outside Windows, so all files means "*" there.
#ifdef Q_OS_WIN
    const QString all = QStringLiteral("Tous les fichiers (*.*)");
#else
    const QString all = QStringLiteral("Tous les fichiers (*)");
#endif
    return {QStringLiteral("Texte (*.txt)"), all};
}

QString run_file_dialog(QWidget *parent, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent);
    dialog.setProxyModel(new LocaleFileModel(&dialog));
    dialog.setAcceptMode(mode);
    dialog.setNameFilters(file_types());
    if (mode == QFileDialog::AcceptSave) {
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(QStringLiteral("txt"));
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

} // namespace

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
