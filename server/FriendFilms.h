#pragma once

#include "ServerRecords.h"

class ServerDatabase;

// Parts of a friend's list for a confirmed friend.
namespace FriendFilms {
// The part after (lastId, updateDate) as the previous reply gave them (0 and 0 the first time);
// at most partSize copies with their titles. Anyone but a confirmed friend gets NotAllowed and
// nothing else.
FriendListPart part(ServerDatabase& db, qint32 user, qint32 friendCode, qint32 lastId, double updateDate,
                    int partSize);
} // namespace FriendFilms
