#include "LoginThrottle.h"

#include <QMutexLocker>

namespace {
// A count quiet for this long starts again from no failures.
constexpr qint64 kForgetAfterMs = 60LL * 60 * 1000;
constexpr qsizetype kSweepAbove = 10000;
constexpr qsizetype kMaxAddressesKept = 1000;

QString pairKey(qint32 account, const QString& peer)
{
    return QStringLiteral("%1 %2").arg(account).arg(peer);
}

QString accountKey(qint32 account)
{
    return QString::number(account);
}

int remaining(qint64 untilMs, qint64 nowMs)
{
    return untilMs > nowMs ? static_cast<int>(untilMs - nowMs) : 0;
}
} // namespace

int LoginThrottle::delayAfter(int failures, int freeFailures)
{
    if (failures <= freeFailures)
        return 0;
    const int doublings = std::min(failures - freeFailures - 1, 16);
    return static_cast<int>(std::min<qint64>(qint64(kFirstDelayMs) << doublings, kMaxDelayMs));
}

LoginThrottle::Wait LoginThrottle::waitMs(qint32 account, const QString& peer, qint64 nowMs) const
{
    QMutexLocker lock(&m_mutex);
    Wait wait;
    if (const auto it = m_accounts.constFind(accountKey(account)); it != m_accounts.constEnd()) {
        wait.ms = remaining(it->blockedUntilMs, nowMs);
        wait.account = wait.ms > 0;
    }
    if (const auto it = m_pairs.constFind(pairKey(account, peer)); it != m_pairs.constEnd()) {
        const int pairWait = remaining(it->blockedUntilMs, nowMs);
        if (pairWait > wait.ms)
            wait = Wait{pairWait, false};
    }
    return wait;
}

LoginThrottle::Entry& LoginThrottle::counted(QHash<QString, Entry>& entries, const QString& key, qint64 nowMs)
{
    if (entries.size() > kSweepAbove)
        sweep(entries, nowMs);
    Entry& entry = entries[key];
    if (entry.failures > 0 && nowMs - entry.lastFailureMs > kForgetAfterMs)
        entry = Entry();
    entry.failures = std::min(entry.failures + 1, 1000);
    entry.lastFailureMs = nowMs;
    return entry;
}

LoginThrottle::Failure LoginThrottle::recordFailure(qint32 account, const QString& peer, qint64 nowMs)
{
    QMutexLocker lock(&m_mutex);
    Failure failure;
    Entry& pair = counted(m_pairs, pairKey(account, peer), nowMs);
    pair.blockedUntilMs = nowMs + delayAfter(pair.failures);
    failure.failures = pair.failures;
    failure.waitMs = delayAfter(pair.failures);

    Entry& byAccount = counted(m_accounts, accountKey(account), nowMs);
    if (byAccount.addresses.size() < kMaxAddressesKept)
        byAccount.addresses.insert(peer);
    failure.accountFailures = byAccount.failures;
    failure.accountAddresses = int(byAccount.addresses.size());
    failure.accountWaitMs = delayAfter(byAccount.failures, kAccountFreeFailures);
    byAccount.blockedUntilMs = nowMs + failure.accountWaitMs;

    Entry& byAddress = counted(m_addresses, peer, nowMs);
    failure.addressFailures = byAddress.failures;
    failure.addressDelayMs = delayAfter(byAddress.failures, kAddressFreeFailures);
    return failure;
}

void LoginThrottle::recordSuccess(qint32 account, const QString& peer)
{
    QMutexLocker lock(&m_mutex);
    // The address has shown it knows this account: its failures there no longer count against
    // it; those at other accounts still do.
    const int proven = m_pairs.take(pairKey(account, peer)).failures;
    if (const auto it = m_addresses.find(peer); it != m_addresses.end()) {
        it->failures -= std::min(it->failures, proven);
        if (it->failures == 0)
            m_addresses.erase(it);
    }
    m_accounts.remove(accountKey(account));
}

void LoginThrottle::sweep(QHash<QString, Entry>& entries, qint64 nowMs)
{
    entries.removeIf([nowMs](const QHash<QString, Entry>::iterator& it) {
        return nowMs - it->lastFailureMs > kForgetAfterMs && it->blockedUntilMs <= nowMs;
    });
}
