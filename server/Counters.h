#pragma once

#include <QString>

class ServerDatabase;

// Named counters of the server's database: account codes, row identifiers, change numbers.
// Taking numbers updates the counter's row first, which holds that row locked until the
// transaction ends: two transactions that take numbers from one counter run one after the
// other, so numbers are committed in the order they were given out.
namespace Counters {
inline const QString kAccountCode = QStringLiteral("account_code");
inline const QString kRowId = QStringLiteral("row_id");
inline const QString kChange = QStringLiteral("change");
inline const QString kFriendEvent = QStringLiteral("friend_event");

// Reserves `count` numbers and returns the first; the others follow it. Inside a write transaction.
qint64 take(ServerDatabase& db, const QString& name, qint64 count = 1);
// The last number given out.
qint64 current(ServerDatabase& db, const QString& name);
} // namespace Counters
