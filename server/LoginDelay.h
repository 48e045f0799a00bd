#pragma once

#include <atomic>

// How long the answer to a refused login is held back. The messaging server holds the answer
// on its connection, so a delay costs no worker thread; its length is bounded, and stop() ends
// the delays, so that a stopping server answers its requests in flight at once.
class LoginDelay {
public:
    explicit LoginDelay(int maxDelayMs);

    // The delay for a refusal whose peer must wait `ms`: at most the bound, none after stop().
    int delayFor(int ms) const;
    void stop();

    int maxDelayMs() const { return m_maxDelayMs; }

private:
    const int m_maxDelayMs;
    std::atomic<bool> m_stopping = false;
};
