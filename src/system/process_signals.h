#pragma once

#include <QObject>

class QSocketNotifier;

// What the process does with the signals the system sends it. A request to end (SIGTERM,
// from a closing session, a service manager or `kill`; SIGHUP, when its terminal goes)
// reaches the event loop as `termination_requested`, between two events, never in the middle
// of one; the handler itself only writes the signal's number to a socket the loop watches.
// SIGXFSZ, which a process gets for writing past its file-size limit (`ulimit -f`), is
// ignored, so that the write fails with its own error instead of ending the process.
//
// Windows has none of these signals: there nothing arrives here, and the end of the session
// comes through the toolkit (QGuiApplication::commitDataRequest).
//
// One at a time: the handlers are the process's own.
class ProcessSignals : public QObject {
    Q_OBJECT

public:
    explicit ProcessSignals(QObject *parent = nullptr);
    // The signals end the process again.
    ~ProcessSignals() override;
    ProcessSignals(const ProcessSignals &) = delete;
    ProcessSignals &operator=(const ProcessSignals &) = delete;

    // Ends the process by `signal`, as it would have ended had nothing handled it.
    [[noreturn]] static void end_by(int signal);

Q_SIGNALS:
    void termination_requested(int signal);

private:
    void read_signals();

    QSocketNotifier *notifier = nullptr;
};
