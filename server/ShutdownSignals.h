#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM and SIGINT delivered on the main thread as `received`: the handler only writes the
// signal's number to a pipe that the event loop watches. One instance at a time.
class ShutdownSignals : public QObject {
    Q_OBJECT

public:
    explicit ShutdownSignals(QObject* parent = nullptr);
    ~ShutdownSignals() override;

signals:
    void received(int signalNumber);

private:
    void readPending();

    QSocketNotifier* m_notifier = nullptr;
};
