#pragma once

#include <QByteArray>
#include <QRandomGenerator>

// Incompressible test payloads, the same for the same seed.
inline QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QByteArray out(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    for (char& c : out)
        c = static_cast<char>(random.bounded(256));
    return out;
}
