#include "Friendships.h"

#include "Accounts.h"
#include "Counters.h"
#include "ServerDatabase.h"
#include "ServerLog.h"
#include "ServerStore.h"
#include "ServerTransaction.h"

#include <QMap>

namespace {
constexpr qint64 kMsPerDay = 86'400'000;

Friendships::Side loadSide(ServerDatabase& db, qint32 user, qint32 other)
{
    QSqlQuery& row = db.exec(QStringLiteral("SELECT added_event, deleted_event FROM friend_sides"
                                            " WHERE user_code = ? AND other_code = ?"),
                             {user, other});
    Friendships::Side side;
    if (row.next())
        side = {true, row.value(0).toLongLong(), row.value(1).toLongLong()};
    row.finish();
    return side;
}

bool counts(const Friendships::Side& side, const Friendships::Side& other)
{
    return side.added > side.deleted && side.added > other.deleted;
}

void writeSide(ServerDatabase& db, qint32 user, qint32 other, const Friendships::Side& side)
{
    if (side.exists)
        db.exec(QStringLiteral("UPDATE friend_sides SET added_event = ?, deleted_event = ?"
                               " WHERE user_code = ? AND other_code = ?"),
                {side.added, side.deleted, user, other});
    else
        db.exec(QStringLiteral("INSERT INTO friend_sides (user_code, other_code, added_event, deleted_event)"
                               " VALUES (?, ?, ?, ?)"),
                {user, other, side.added, side.deleted});
}
} // namespace

std::optional<qint16> Friendships::status(const Side& mine, const Side& theirs)
{
    const bool mineCounts = counts(mine, theirs);
    const bool theirsCount = counts(theirs, mine);
    if (mineCounts && theirsCount)
        return kStatusConfirmed;
    if (theirsCount)
        return kStatusRequest;
    if (mineCounts)
        return kStatusAsked;
    if (mine.exists || theirs.exists)
        return kStatusEnded;
    return std::nullopt;
}

FriendChangeResult Friendships::add(ServerDatabase& db, ServerStoreShared& shared, qint32 user, qint32 other)
{
    if (other == user)
        return {Outcome::NotAllowed, QStringLiteral("%1 cannot add himself").arg(user)};
    ServerTransaction transaction(db, ServerTransaction::Mode::Write);
    // The event number first: it holds friend changes one after the other, so what is read
    // below stays true until the commit (a change that is not made rolls the number back).
    const qint64 event = Counters::take(db, Counters::kFriendEvent);
    if (!Accounts::exists(db, other))
        return {Outcome::NotAllowed, QStringLiteral("%1 added the unknown code %2").arg(user).arg(other)};
    Side mine = loadSide(db, user, other);
    const Side theirs = loadSide(db, other, user);
    // Sent again while it still counts: nothing changes and nothing is counted.
    if (counts(mine, theirs))
        return {Outcome::Done, {}};

    const qint32 day = qint32(shared.now() / kMsPerDay);
    const QVariant sent = db.value(QStringLiteral("SELECT additions FROM friend_additions"
                                                  " WHERE user_code = ? AND utc_day = ?"),
                                   {user, day});
    const int limit = shared.options().dailyAdditionLimit;
    if (sent.isValid() && sent.toInt() >= limit)
        return {Outcome::NotAllowed, QStringLiteral("%1 reached %2 additions today").arg(user).arg(limit)};

    mine.added = event;
    writeSide(db, user, other, mine);
    if (sent.isValid())
        db.exec(QStringLiteral("UPDATE friend_additions SET additions = additions + 1"
                               " WHERE user_code = ? AND utc_day = ?"),
                {user, day});
    else
        db.exec(
            QStringLiteral("INSERT INTO friend_additions (user_code, utc_day, additions) VALUES (?, ?, 1)"),
            {user, day});
    // Earlier days are of no more use.
    db.exec(QStringLiteral("DELETE FROM friend_additions WHERE user_code = ? AND utc_day < ?"), {user, day});
    transaction.commit();
    return {Outcome::Done, {}};
}

FriendChangeResult Friendships::remove(ServerDatabase& db, qint32 user, qint32 other)
{
    if (other == user)
        return {Outcome::NotAllowed, QStringLiteral("%1 cannot delete himself").arg(user)};
    ServerTransaction transaction(db, ServerTransaction::Mode::Write);
    const qint64 event = Counters::take(db, Counters::kFriendEvent);
    Side mine = loadSide(db, user, other);
    const Side theirs = loadSide(db, other, user);
    // Nothing to end with someone never met (or no account at all): done, and nothing stored.
    if (!mine.exists && !theirs.exists)
        return {Outcome::Done, {}};
    mine.deleted = event;
    writeSide(db, user, other, mine);
    transaction.commit();
    return {Outcome::Done, {}};
}

ContactListResult Friendships::contactList(ServerDatabase& db, qint32 user)
{
    struct Pair {
        QString nickname;
        Side mine;
        Side theirs;
    };
    QMap<qint32, Pair> pairs;
    ServerTransaction transaction(db, ServerTransaction::Mode::Read);
    QSqlQuery& mine = db.exec(QStringLiteral("SELECT s.other_code, s.added_event, s.deleted_event, a.nickname"
                                             " FROM friend_sides s JOIN accounts a ON a.code = s.other_code"
                                             " WHERE s.user_code = ?"),
                              {user});
    while (mine.next()) {
        Pair& pair = pairs[mine.value(0).toInt()];
        pair.mine = {true, mine.value(1).toLongLong(), mine.value(2).toLongLong()};
        pair.nickname = mine.value(3).toString();
    }
    mine.finish();
    QSqlQuery& theirs =
        db.exec(QStringLiteral("SELECT s.user_code, s.added_event, s.deleted_event, a.nickname"
                               " FROM friend_sides s JOIN accounts a ON a.code = s.user_code"
                               " WHERE s.other_code = ?"),
                {user});
    while (theirs.next()) {
        Pair& pair = pairs[theirs.value(0).toInt()];
        pair.theirs = {true, theirs.value(1).toLongLong(), theirs.value(2).toLongLong()};
        pair.nickname = theirs.value(3).toString();
    }
    theirs.finish();
    transaction.commit();

    ContactListResult result;
    for (auto it = pairs.cbegin(); it != pairs.cend(); ++it)
        if (const auto reported = status(it->mine, it->theirs))
            result.entries.append({it.key(), it->nickname, *reported});
    return result;
}

bool Friendships::confirmed(ServerDatabase& db, qint32 user, qint32 other)
{
    return user != other && status(loadSide(db, user, other), loadSide(db, other, user)) == kStatusConfirmed;
}
