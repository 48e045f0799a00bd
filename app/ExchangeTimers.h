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
    // While no catalogue is attached (a file being opened, made or copied, and the error box
    // that may follow) the timers stand still; resume() restarts them once they were started.
    void pause();
    void resume();
    bool paused() const { return m_paused; }

    void Timer2Timer();
    void Timer3Timer();
    void Timer4Timer();

    QTimer Timer2;
    QTimer Timer3;
    QTimer Timer4;

private:
    // A tick does nothing while paused or without an attached catalogue.
    bool mayTouchCatalogue() const;

    TMessagesDispatcher& m_dispatcher;
    bool m_started = false;
    bool m_paused = false;
};
