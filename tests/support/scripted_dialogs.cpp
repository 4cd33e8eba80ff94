/*
 * Stands in for the dialogs a person would answer: a request is recorded, may put up a real
 * window, and then takes the next answer from its queue if it wants one. The answer is taken only
 * after that window has gone, so `while_shown` can still add it. Both kinds of question share one
 * queue, so their answers must be queued in the order they are asked.
 */
#include "support/scripted_dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QTest>

void ScriptedDialogs::show(QWidget *parent, const QString &kind, const QString &title, const QString &message)
{
    shown.append({kind, title, message});
    if (!take_focus)
        return;
    // Shown without exec(), so no answer from a person is waited for, and the box goes when this
    // method returns.
    QDialog box(parent);
    box.setWindowTitle(title);
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    box.activateWindow();
    // A window transient for the active one counts as active already: wait for the focus.
    if (!QTest::qWaitFor([&box] { return QApplication::activeWindow() == &box; })) {
        // Marks the test as failed without leaving it: the caller still goes on to its queued
        // answer.
        QTest::qFail("a box never took the focus", __FILE__, __LINE__);
        return;
    }
    if (while_shown)
        while_shown();
}

QString ScriptedDialogs::open_file_name(QWidget *parent)
{
    show(parent, QStringLiteral("open"), {}, {});
    return open_answers.isEmpty() ? QString() : open_answers.dequeue();
}

QString ScriptedDialogs::save_file_name(QWidget *parent)
{
    show(parent, QStringLiteral("save"), {}, {});
    return save_answers.isEmpty() ? QString() : save_answers.dequeue();
}

Dialogs::Answer ScriptedDialogs::ask_yes_no_cancel(QWidget *parent, const QString &title, const QString &message)
{
    show(parent, QStringLiteral("question"), title, message);
    return question_answers.isEmpty() ? Answer::Cancel : question_answers.dequeue();
}

bool ScriptedDialogs::ask_yes_no(QWidget *parent, const QString &title, const QString &message)
{
    show(parent, QStringLiteral("question"), title, message);
    // An empty queue gives false with nothing dequeued; a No or a Cancel gives false too, but is
    // used up.
    return !question_answers.isEmpty() && question_answers.dequeue() == Answer::Yes;
}

void ScriptedDialogs::show_error(QWidget *parent, const QString &title, const QString &message)
{
    show(parent, QStringLiteral("error"), title, message);
}

void ScriptedDialogs::show_info(QWidget *parent, const QString &title, const QString &message)
{
    show(parent, QStringLiteral("info"), title, message);
}

QString ScriptedDialogs::choose_colour(QWidget *parent, const QString &title)
{
    show(parent, QStringLiteral("colour"), title, {});
    return colour_answers.isEmpty() ? QString() : colour_answers.dequeue();
}

int ScriptedDialogs::count(const QString &kind) const
{
    return static_cast<int>(std::count_if(shown.begin(), shown.end(), [&](const Shown &s) { return s.kind == kind; }));
}
