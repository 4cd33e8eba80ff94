#include "app/termination_guard.h"

#include "app/text_editor.h"
#include "document/file/emergency_copy.h"

#include <QDir>
#include <QGuiApplication>
#include <QSessionManager>

#include <cstdio>
#include <cstdlib>

namespace {

// The guard the process's exit must ask, while there is one.
TerminationGuard *armed = nullptr;

} // namespace

TerminationGuard::TerminationGuard(TextEditor &text_editor) : editor(&text_editor)
{
    connect(&signals, &ProcessSignals::termination_requested, this, &TerminationGuard::on_termination_requested);
#if QT_CONFIG(sessionmanager)
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &manager) {
        const bool may_ask = manager.allowsInteraction();
        if (!session_ends(may_ask))
            manager.cancel();
        if (may_ask)
            manager.release();
    });
#endif
    // A display that goes away takes the toolkit with it, which ends the process through
    // exit(): the text is still there to be kept.
    static const bool registered = std::atexit(&TerminationGuard::at_exit) == 0;
    Q_UNUSED(registered);
    armed = this;
}

TerminationGuard::~TerminationGuard()
{
    armed = nullptr;
}

bool TerminationGuard::session_ends(bool may_ask)
{
    TextEditor *window = editor.data();
    if (!window || !window->is_modified)
        return true;
    if (may_ask)
        return window->_maybe_save();
    save_emergency_copy();
    return true;
}

void TerminationGuard::on_termination_requested(int signal)
{
    TextEditor *window = editor.data();
    if (asking || !window) {
        save_emergency_copy();
        ProcessSignals::end_by(signal);
    }
    asking = true;
    window->on_quit();
    asking = false;
    // Quitting went ahead: the loops of any dialog still open end too.
    if (editor.isNull() || window->isHidden())
        QCoreApplication::exit(0);
}

void TerminationGuard::save_emergency_copy()
{
    const TextEditor *window = editor.data();
    if (!window || !window->is_modified)
        return;
    const EmergencyCopy::Result copy =
        EmergencyCopy::write(window->text->document().view(), window->current_file, QDir::homePath());
    std::fprintf(stderr, "%s\n", EmergencyCopy::report(copy).toLocal8Bit().constData());
    std::fflush(stderr);
    armed = nullptr;
}

void TerminationGuard::at_exit()
{
    if (!armed)
        return;
    armed->save_emergency_copy();
    // The rest of exit() would tear down the toolkit's statics under its still living windows,
    // which can crash once the text is safe: end here, with the status the toolkit gives when
    // its display is lost.
    std::_Exit(EXIT_FAILURE);
}
