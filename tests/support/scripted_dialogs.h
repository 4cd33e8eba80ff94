#pragma once

#include "ui/dialogs.h"

#include <QQueue>
#include <QStringList>
#include <functional>

// Answers the editor's questions from queues filled by the test, and records what was asked.
// An empty queue answers as a dismissed dialog (or Cancel).
class ScriptedDialogs : public Dialogs {
public:
    struct Shown {
        QString kind; // "error", "info", "question", "open", "save", "colour"
        QString title;
        QString message;
    };

    QQueue<QString> open_answers;
    QQueue<QString> save_answers;
    QQueue<Answer> question_answers;
    QQueue<QString> colour_answers;
    QList<Shown> shown;
    // When set, each box and dialog is a real window that takes the keyboard focus from the
    // main window while it is asked, as the platform's do, and `while_shown` runs then.
    bool take_focus = false;
    std::function<void()> while_shown;

    QString open_file_name(QWidget *parent) override;
    QString save_file_name(QWidget *parent) override;
    Answer ask_yes_no_cancel(QWidget *parent, const QString &title, const QString &message) override;
    // Answered from `question_answers` too: Yes is true, anything else false.
    bool ask_yes_no(QWidget *parent, const QString &title, const QString &message) override;
    void show_error(QWidget *parent, const QString &title, const QString &message) override;
    void show_info(QWidget *parent, const QString &title, const QString &message) override;
    QString choose_colour(QWidget *parent, const QString &title) override;

    int count(const QString &kind) const;

private:
    void show(QWidget *parent, const QString &kind, const QString &title, const QString &message);
};
