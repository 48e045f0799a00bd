#include "RegistrationLimit.h"

#include <QMutexLocker>

namespace {
constexpr qsizetype kSweepAbove = 10000;
} // namespace

RegistrationLimit::RegistrationLimit(int perHour)
    : m_perHour(perHour)
{
}

bool RegistrationLimit::take(const QString& peer, qint64 nowMs)
{
    QMutexLocker lock(&m_mutex);
    if (m_peers.size() > kSweepAbove)
        sweep(nowMs);
    QList<qint64>& attempts = m_peers[peer];
    while (!attempts.isEmpty() && nowMs - attempts.first() >= kWindowMs)
        attempts.removeFirst();
    if (attempts.size() >= m_perHour)
        return false;
    attempts.append(nowMs);
    return true;
}

void RegistrationLimit::sweep(qint64 nowMs)
{
    m_peers.removeIf([nowMs](const QHash<QString, QList<qint64>>::iterator& it) {
        return it->isEmpty() || nowMs - it->last() >= kWindowMs;
    });
}
