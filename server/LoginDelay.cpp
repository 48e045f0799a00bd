#include "LoginDelay.h"

#include <algorithm>
#include <chrono>

LoginDelay::LoginDelay(int maxDelayMs, int maxWaiting)
    : m_maxDelayMs(std::max(maxDelayMs, 0))
    , m_maxWaiting(std::max(maxWaiting, 1))
{
}

bool LoginDelay::wait(int ms)
{
    ms = std::min(ms, m_maxDelayMs);
    if (ms <= 0)
        return true;
    std::unique_lock lock(m_mutex);
    if (m_stopping || m_waiting >= m_maxWaiting)
        return false;
    ++m_waiting;
    const bool woken = m_stopped.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopping; });
    --m_waiting;
    return !woken;
}

void LoginDelay::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_stopped.notify_all();
}

int LoginDelay::waiting()
{
    std::lock_guard lock(m_mutex);
    return m_waiting;
}
