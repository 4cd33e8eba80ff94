#pragma once

#include "system/process_signals.h"

#include <QObject>
#include <QPointer>

class TextEditor;

// Keeps unsaved text from going with the process when the system or the desktop session ends
// it. A request to end (SIGTERM, SIGHUP) goes through the close request as "Quitter" does:
// with unsaved changes the question comes first, and Annuler keeps the editor. When nothing
// can be asked (a second request while the question waits, or the display gone, when the
// toolkit ends the process itself) the text goes to an emergency copy, named in one line on
// standard error. The session's end asks the same question, or makes the copy when the
// session manager lets nothing be asked.
//
// One per process, for its one main window.
class TerminationGuard : public QObject {
    Q_OBJECT

public:
    explicit TerminationGuard(TextEditor &editor);
    ~TerminationGuard() override;
    TerminationGuard(const TerminationGuard &) = delete;
    TerminationGuard &operator=(const TerminationGuard &) = delete;

    // The desktop session ends, and `may_ask` says whether the user may be asked. False when
    // the user chose to stay, which cancels the session's end.
    bool session_ends(bool may_ask);

private:
    void on_termination_requested(int signal);
    // Writes the unsaved text, if any, to an emergency copy and names it on standard error.
    void save_emergency_copy();
    static void at_exit();

    ProcessSignals signals;
    QPointer<TextEditor> editor;
    bool asking = false;
};
