#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP delivered on the main thread as the Qt signal `received`. The
// handler only writes the signal's number to a socket pair that the event loop watches. From
// the first instance on, the engine's client library is refused its own reaction to these
// signals (shutting every attachment of the process down, on a thread of its own), so the
// program can close in order; the refusal lasts to the exit, which that thread would race.
// One instance at a time; make it before the first catalogue is attached so that the engine
// chains this handler behind its own.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // The last signal received, 0 while none came. A signal that came before anyone was
    // connected to `received` can be acted on late with this.
    int lastReceived() const { return m_last; }
    // How often the engine asked to shut down on a signal and was refused.
    static int engineShutdownsRefused();

signals:
    void received(int signalNumber);

private:
    void readPending();

    QSocketNotifier* m_notifier = nullptr;
    int m_last = 0;
};
