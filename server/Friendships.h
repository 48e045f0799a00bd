#pragma once

#include "ServerRecords.h"

#include <optional>

class ServerDatabase;
class ServerStoreShared;

// Friendship as two sides, each user's own: when he last added the other and when he last
// deleted (or refused) him. A side counts while its addition is later than its own deletion
// and later than the other's deletion, so a deletion ends the friendship for both, and a
// refused request comes back only with a new addition.
namespace Friendships {
struct Side {
    bool exists = false;
    qint64 added = 0;
    qint64 deleted = 0;
};

inline constexpr qint16 kStatusAsked = 0;     // the user's addition awaits the other
inline constexpr qint16 kStatusRequest = 1;   // the other asks the user
inline constexpr qint16 kStatusConfirmed = 3; // both have added each other
inline constexpr qint16 kStatusEnded = 4;     // deleted or refused

// The status the user's contact list reports for the other; none when they never met.
std::optional<qint16> status(const Side& mine, const Side& theirs);

FriendChangeResult add(ServerDatabase& db, ServerStoreShared& shared, qint32 user, qint32 other);
FriendChangeResult remove(ServerDatabase& db, qint32 user, qint32 other);
ContactListResult contactList(ServerDatabase& db, qint32 user);
bool confirmed(ServerDatabase& db, qint32 user, qint32 other);
} // namespace Friendships
