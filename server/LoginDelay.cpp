/*
 * Cuts a refused login's wait to between zero and the bound, or zero once stopped.
 */
#include "LoginDelay.h"

#include <algorithm>

LoginDelay::LoginDelay(int maxDelayMs)
    : m_maxDelayMs(std::max(maxDelayMs, 0))
{
}

int LoginDelay::delayFor(int ms) const
{
    if (m_stopping.load())
        return 0;
    return std::clamp(ms, 0, m_maxDelayMs);
}

void LoginDelay::stop()
{
    m_stopping = true;
}
