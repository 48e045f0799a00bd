#pragma once

#include <QHash>
#include <QMutex>
#include <QString>

#include <optional>

// Lets one log line per key through within a window (a minute unless told), so that a flood of
// the same event from one source costs one line. Thread-safe.
class LogLimiter {
public:
    static constexpr qint64 kDefaultWindowMs = 60LL * 1000;

    explicit LogLimiter(qint64 windowMs = kDefaultWindowMs);

    // When a line for `key` may be written at `nowMs`: how many were held back since the last
    // one. Nothing while the key's window is still open (the event is counted for later).
    std::optional<int> take(const QString& key, qint64 nowMs);

private:
    struct Entry {
        qint64 writtenMs = 0;
        int heldBack = 0;
    };
    void sweep(qint64 nowMs);

    const qint64 m_windowMs;
    QMutex m_mutex;
    QHash<QString, Entry> m_keys;
};
