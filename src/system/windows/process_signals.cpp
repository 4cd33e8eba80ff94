#include "system/process_signals.h"

#include <cstdlib>

// Windows ends a program without signals: the end of the session reaches it as the toolkit's
// commitDataRequest, and nothing comes this way.
ProcessSignals::ProcessSignals(QObject *parent) : QObject(parent) {}

ProcessSignals::~ProcessSignals() = default;

void ProcessSignals::read_signals() {}

void ProcessSignals::end_by(int signal)
{
    std::_Exit(128 + signal);
}
