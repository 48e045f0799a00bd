#include "LogLimiter.h"

#include <QMutexLocker>

#include <algorithm>
#include <utility>

namespace {
constexpr qsizetype kSweepAbove = 10000;
} // namespace

LogLimiter::LogLimiter(qint64 windowMs)
    : m_windowMs(std::max<qint64>(windowMs, 1))
{
}

std::optional<int> LogLimiter::take(const QString& key, qint64 nowMs)
{
    QMutexLocker lock(&m_mutex);
    if (m_keys.size() > kSweepAbove)
        sweep(nowMs);
    const auto it = m_keys.find(key);
    if (it == m_keys.end()) {
        m_keys.insert(key, Entry{nowMs, 0});
        return 0;
    }
    if (nowMs - it->writtenMs < m_windowMs) {
        it->heldBack = std::min(it->heldBack + 1, 1'000'000'000);
        return std::nullopt;
    }
    const int heldBack = std::exchange(it->heldBack, 0);
    it->writtenMs = nowMs;
    return heldBack;
}

// A key whose window has passed starts again from nothing (what it held back goes untold).
void LogLimiter::sweep(qint64 nowMs)
{
    m_keys.removeIf([this, nowMs](const QHash<QString, Entry>::iterator& it) {
        return nowMs - it->writtenMs >= m_windowMs;
    });
}
