#pragma once

#include "ui/dialogs.h"

// The standard Qt dialogs.
class QtDialogs : public Dialogs {
public:
    QString open_file_name(QWidget *parent) override;
    QString save_file_name(QWidget *parent) override;
    Answer ask_yes_no_cancel(QWidget *parent, const QString &title, const QString &message) override;
    bool ask_yes_no(QWidget *parent, const QString &title, const QString &message) override;
    void show_error(QWidget *parent, const QString &title, const QString &message) override;
    void show_info(QWidget *parent, const QString &title, const QString &message) override;
    QString choose_colour(QWidget *parent, const QString &title) override;
};
