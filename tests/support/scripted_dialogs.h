#pragma once

#include "ui/dialogs.h"

#include <QQueue>
#include <QStringList>

// Answers the editor's questions from queues filled by the test, and records what was asked.
// An empty queue answers as a dismissed dialog (or Cancel).
class ScriptedDialogs : public Dialogs {
public:
    struct Shown {
        QString kind;  // "error", "info", "question", "open", "save", "colour"
        QString title;
        QString message;
    };

    QQueue<QString> open_answers;
    QQueue<QString> save_answers;
    QQueue<Answer> question_answers;
    QQueue<QString> colour_answers;
    QList<Shown> shown;

    QString open_file_name(QWidget *parent) override;
    QString save_file_name(QWidget *parent) override;
    Answer ask_yes_no_cancel(QWidget *parent, const QString &title, const QString &message) override;
    void show_error(QWidget *parent, const QString &title, const QString &message) override;
    void show_info(QWidget *parent, const QString &title, const QString &message) override;
    QString choose_colour(QWidget *parent, const QString &title) override;

    int count(const QString &kind) const;
};
