#pragma once

#include <QString>

class QWidget;

// Every modal question the editor asks goes through here, so that tests can answer it.
class Dialogs {
public:
    enum class Answer { Yes, No, Cancel };

    virtual ~Dialogs() = default;

    // The chosen path, or an empty text when the dialog was dismissed.
    virtual QString open_file_name(QWidget *parent) = 0;
    virtual QString save_file_name(QWidget *parent) = 0;
    // Yes is the default; Escape and closing the box answer Cancel.
    virtual Answer ask_yes_no_cancel(QWidget *parent, const QString &title, const QString &message) = 0;
    // True for Yes; No is the default, and Escape and closing the box answer No.
    virtual bool ask_yes_no(QWidget *parent, const QString &title, const QString &message) = 0;
    virtual void show_error(QWidget *parent, const QString &title, const QString &message) = 0;
    virtual void show_info(QWidget *parent, const QString &title, const QString &message) = 0;
    // "#rrggbb", or an empty text when dismissed.
    virtual QString choose_colour(QWidget *parent, const QString &title) = 0;
};
