#pragma once

#include <QHash>
#include <QMutex>
#include <QString>

// Slows down repeated login failures from one peer address. After the first two failures in a
// row each further one makes the peer wait, twice as long as the time before, up to a bound;
// while it waits its attempts are refused without being checked. A success clears the count.
class LoginThrottle {
public:
    static constexpr int kFreeFailures = 2;
    static constexpr int kFirstDelayMs = 500;
    static constexpr int kMaxDelayMs = 30000;

    // Time left before `peer` may try again; 0 when it may now.
    int waitMs(const QString& peer, qint64 nowMs) const;
    // Counts a failure; returns the failures in a row so far.
    int recordFailure(const QString& peer, qint64 nowMs);
    void recordSuccess(const QString& peer);

    static int delayAfter(int failures);

private:
    struct Entry {
        int failures = 0;
        qint64 lastFailureMs = 0;
        qint64 blockedUntilMs = 0;
    };
    void sweep(qint64 nowMs);

    mutable QMutex m_mutex;
    QHash<QString, Entry> m_peers;
};
