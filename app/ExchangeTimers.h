#pragma once

#include <QObject>
#include <QTimer>

class TMessagesDispatcher;

// The main window's three exchange timers: Timer2 lets the scheduler start the next worker,
// Timer3 counts pending friend changes and asks for an upload, Timer4 asks for the periodic
// fetches.
class ExchangeTimers : public QObject {
    Q_OBJECT

public:
    ExchangeTimers(TMessagesDispatcher& dispatcher, QObject* parent = nullptr);

    // Enabled together once the first catalogue file is open.
    void start();
    bool active() const { return Timer2.isActive() && Timer3.isActive() && Timer4.isActive(); }

    void Timer2Timer();
    void Timer3Timer();
    void Timer4Timer();

    QTimer Timer2;
    QTimer Timer3;
    QTimer Timer4;

private:
    TMessagesDispatcher& m_dispatcher;
};
