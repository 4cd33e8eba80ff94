#include "support/scripted_dialogs.h"

QString ScriptedDialogs::open_file_name(QWidget *)
{
    shown.append({QStringLiteral("open"), {}, {}});
    return open_answers.isEmpty() ? QString() : open_answers.dequeue();
}

QString ScriptedDialogs::save_file_name(QWidget *)
{
    shown.append({QStringLiteral("save"), {}, {}});
    return save_answers.isEmpty() ? QString() : save_answers.dequeue();
}

Dialogs::Answer ScriptedDialogs::ask_yes_no_cancel(QWidget *, const QString &title, const QString &message)
{
    shown.append({QStringLiteral("question"), title, message});
    return question_answers.isEmpty() ? Answer::Cancel : question_answers.dequeue();
}

void ScriptedDialogs::show_error(QWidget *, const QString &title, const QString &message)
{
    shown.append({QStringLiteral("error"), title, message});
}

void ScriptedDialogs::show_info(QWidget *, const QString &title, const QString &message)
{
    shown.append({QStringLiteral("info"), title, message});
}

QString ScriptedDialogs::choose_colour(QWidget *, const QString &title)
{
    shown.append({QStringLiteral("colour"), title, {}});
    return colour_answers.isEmpty() ? QString() : colour_answers.dequeue();
}

int ScriptedDialogs::count(const QString &kind) const
{
    return static_cast<int>(std::count_if(shown.begin(), shown.end(),
                                          [&](const Shown &s) { return s.kind == kind; }));
}
