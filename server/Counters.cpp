#include "Counters.h"

#include "ServerDatabase.h"
#include "ServerError.h"

qint64 Counters::take(ServerDatabase& db, const QString& name, qint64 count)
{
    db.exec(QStringLiteral("UPDATE counters SET value = value + ? WHERE name = ?"), {count, name});
    return current(db, name) - count + 1;
}

qint64 Counters::current(ServerDatabase& db, const QString& name)
{
    const QVariant value = db.value(QStringLiteral("SELECT value FROM counters WHERE name = ?"), {name});
    if (!value.isValid())
        throw ServerError(QStringLiteral("Counter %1 is missing").arg(name));
    return value.toLongLong();
}
