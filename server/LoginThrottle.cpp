/*
 * Keeps for each peer its failures in a row and the time until which it is blocked, under one
 * mutex. Callers pass in the time, so every call must use the same clock.
 */
#include "LoginThrottle.h"

#include <QMutexLocker>

#include <algorithm>

namespace {
// A peer quiet for this long starts again from no failures.
constexpr qint64 kForgetAfterMs = 60LL * 60 * 1000;
constexpr qsizetype kSweepAbove = 10000;
} // namespace

int LoginThrottle::delayAfter(int failures)
{
    if (failures <= kFreeFailures)
        return 0;
    // The capped shift cannot overflow before the bound applies: failure 3 gives 500 ms, failure 4
    // gives 1000, and failure 9 gives 32000, cut to 30000.
    const int doublings = std::min(failures - kFreeFailures - 1, 16);
    return static_cast<int>(std::min<qint64>(qint64(kFirstDelayMs) << doublings, kMaxDelayMs));
}

int LoginThrottle::waitMs(const QString& peer, qint64 nowMs) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_peers.constFind(peer);
    if (it == m_peers.constEnd() || it->blockedUntilMs <= nowMs)
        return 0;
    return static_cast<int>(it->blockedUntilMs - nowMs);
}

int LoginThrottle::recordFailure(const QString& peer, qint64 nowMs)
{
    QMutexLocker lock(&m_mutex);
    // Quiet peers are dropped only once the table is large, so most failures cost no full scan.
    if (m_peers.size() > kSweepAbove)
        sweep(nowMs);
    Entry& entry = m_peers[peer];
    if (entry.failures > 0 && nowMs - entry.lastFailureMs > kForgetAfterMs)
        entry.failures = 0;
    entry.failures = std::min(entry.failures + 1, 1000);
    entry.lastFailureMs = nowMs;
    entry.blockedUntilMs = nowMs + delayAfter(entry.failures);
    return entry.failures;
}

void LoginThrottle::recordSuccess(const QString& peer)
{
    QMutexLocker lock(&m_mutex);
    m_peers.remove(peer);
}

void LoginThrottle::sweep(qint64 nowMs)
{
    m_peers.removeIf([nowMs](const QHash<QString, Entry>::iterator& it) {
        return nowMs - it->lastFailureMs > kForgetAfterMs && it->blockedUntilMs <= nowMs;
    });
}
