#include "app/termination_guard.h"
#include "app/text_editor.h"
#include "ui/qt_french.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    // The editor takes no command-line arguments: Qt is not shown any either.
    int qt_argc = argc > 0 ? 1 : 0;
    QApplication app(qt_argc, argv);
    // Ties the windows to the installed launcher entry and gives them its icon: Wayland by the
    // entry's name, X11 by the window class, which the entry names as its StartupWMClass
    // whatever the program file is called.
    QGuiApplication::setDesktopFileName(QStringLiteral(VELMOR_ID));
    QCoreApplication::setApplicationName(QStringLiteral("velmor"));
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/velmor-%1.png").arg(size));
    QApplication::setWindowIcon(icon);

    // The standard dialogs speak French like the rest of the window.
    QtFrench::install(app);

    auto *editor = new TextEditor;
    QObject::connect(editor, &QObject::destroyed, &app, &QCoreApplication::quit);
    // Neither a signal to end, a lost display nor the session's end takes unsaved text away.
    const TerminationGuard guard(*editor);
    editor->show();
    return QApplication::exec();
}
