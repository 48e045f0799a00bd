#pragma once

#include "core/Records.h"

#include <QList>

#include <cstdint>

// The catalogue side of the friends' films download. Received rows carry the friend's code in
// FRIEND_ID_LNK and the server's identifier in UNICK_GLOBAL_ID.

// A confirmed friend that can be downloaded.
struct FriendToDownload {
    int32_t code = 0;
    int32_t lastId = 0;
    PlatformDateTime updateDate = 0; // 0: never downloaded
};

// Confirmed friends in the order they are served: those with a download under way first, then
// the one updated longest ago (never downloaded ones before all others).
QList<FriendToDownload> ReadFriendsToDownload();

// One part of a friend's list: identifiers are the server's (copies' propertiesId and titleId,
// titles' id).
struct ReceivedFriendPart {
    int32_t lastId = 0;
    PlatformDateTime updateDate = 0;
    QList<TFilmProperties> copies;
    QList<TFilm> titles;
};

// Longest texts the columns hold, in characters.
inline constexpr int kTitleChars = 300;

// Stores a part whole or not at all (an error undoes it and goes on) and moves the friend's
// position and date on. Records with identifier 0 or below are skipped; a received record
// never changes a copy of the user's own nor a title one of the user's copies uses; a new copy
// is stored only when its title came in the same part.
void ApplyFriendPart(int32_t friendCode, const ReceivedFriendPart& part);
