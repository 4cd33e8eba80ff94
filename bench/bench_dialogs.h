/*
 * Lets editor code that asks the user something run without a window. The two paths must be set
 * before a file dialog is asked for: left empty, they are returned empty. Questions get No or
 * false, and show_info drops its message.
 */
#pragma once

#include "ui/dialogs.h"

// Answers the editor's file dialogs with fixed paths; every other question is dismissed.
class BenchDialogs : public Dialogs {
public:
    QString open_path;
    QString save_path;

    QString open_file_name(QWidget *) override { return open_path; }
    QString save_file_name(QWidget *) override { return save_path; }
    Answer ask_yes_no_cancel(QWidget *, const QString &, const QString &) override { return Answer::No; }
    bool ask_yes_no(QWidget *, const QString &, const QString &) override { return false; }
    void show_error(QWidget *, const QString &, const QString &message) override;
    void show_info(QWidget *, const QString &, const QString &) override {}
    QString choose_colour(QWidget *, const QString &) override { return {}; }
};
