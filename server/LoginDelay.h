#pragma once

#include <condition_variable>
#include <mutex>

// Holds back the answer to a refused login. The messaging server's handlers answer on the
// thread that runs them, so a delay holds a worker thread: it is bounded in length, and at most
// `maxWaiting` threads wait at once (a flood of bad logins cannot take every thread; the ones
// past the bound are answered at once, refused all the same). stop() ends every wait, so that a
// stopping server answers its requests in flight without delay.
class LoginDelay {
public:
    LoginDelay(int maxDelayMs, int maxWaiting);

    // Waits `ms`, at most the bound; returns at once while `maxWaiting` threads wait or after
    // stop(). True when it waited the whole time.
    bool wait(int ms);
    void stop();

    int maxDelayMs() const { return m_maxDelayMs; }
    int maxWaiting() const { return m_maxWaiting; }
    // Threads waiting now.
    int waiting();

private:
    const int m_maxDelayMs;
    const int m_maxWaiting;
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    int m_waiting = 0;
    bool m_stopping = false;
};
