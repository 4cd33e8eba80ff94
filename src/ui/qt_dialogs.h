#pragma once

#include "ui/dialogs.h"
#include "ui/file_kind_icon_provider.h"

#include <QByteArray>
#include <QFileDialog>

// The standard Qt dialogs, Qt's own whatever the desktop, so they are French and titled like
// the rest of the program. The file dialogs remember their folder, history and columns for as
// long as this lives, and write none of it to disk.
class QtDialogs : public Dialogs {
public:
    QtDialogs();

    QString open_file_name(QWidget *parent) override;
    QString save_file_name(QWidget *parent) override;
    Answer ask_yes_no_cancel(QWidget *parent, const QString &title, const QString &message) override;
    bool ask_yes_no(QWidget *parent, const QString &title, const QString &message) override;
    void show_error(QWidget *parent, const QString &title, const QString &message) override;
    void show_info(QWidget *parent, const QString &title, const QString &message) override;
    QString choose_colour(QWidget *parent, const QString &title) override;

private:
    QString run_file_dialog(QWidget *parent, QFileDialog::AcceptMode mode);

    FileKindIconProvider file_icons;
    QByteArray file_dialog_state;
};
