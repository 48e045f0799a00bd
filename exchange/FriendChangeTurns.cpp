/*
 * Picks the pending change whose last pick lies furthest back, using a counter that grows by one
 * with each pick.
 */
#include "FriendChangeTurns.h"

#include <QHash>

namespace {

struct Turns {
    quint64 clock = 0;
    // Key: catalogue file, kind and code; value: the clock when it was last picked.
    QHash<QString, quint64> lastTried;
};

Turns& turns()
{
    static Turns t;
    return t;
}

QString keyOf(const QString& file, int kind, int32_t code)
{
    // The separators keep kind 1 with code 23 apart from kind 12 with code 3.
    return file + QLatin1Char('\n') + QString::number(kind) + QLatin1Char('\n') + QString::number(code);
}

} // namespace

int32_t takeFriendChangeTurn(const QString& catalogueFile, int kind, const QList<int32_t>& codes)
{
    Turns& t = turns();
    int32_t best = -1;
    quint64 bestTried = 0;
    for (int32_t code : codes) {
        // Never picked counts as 0, below every real turn. With codes 7 and 9 the picks go 7 (turn
        // 1), 9 (turn 2), then 7 again.
        const quint64 tried = t.lastTried.value(keyOf(catalogueFile, kind, code), 0);
        if (best == -1 || tried < bestTried) {
            best = code;
            bestTried = tried;
        }
    }
    if (best != -1)
        t.lastTried.insert(keyOf(catalogueFile, kind, best), ++t.clock);
    return best;
}
