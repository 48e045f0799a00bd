#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

// Bounds the registrations one peer address may attempt within the last hour. Thread-safe.
class RegistrationLimit {
public:
    static constexpr qint64 kWindowMs = 60LL * 60 * 1000;

    explicit RegistrationLimit(int perHour);

    // Counts an attempt of `peer` at `nowMs` and says whether it may go on; a refused attempt
    // is not counted.
    bool take(const QString& peer, qint64 nowMs);

private:
    void sweep(qint64 nowMs);

    const int m_perHour;
    QMutex m_mutex;
    // Each peer's attempts within the window, oldest first.
    QHash<QString, QList<qint64>> m_peers;
};
