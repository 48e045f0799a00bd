#pragma once

#include "FilmList.h"

#include <QList>
#include <QString>

#include <cstdint>

// A row of the friends table that the friends list shows (states 0, 1 and 2).
struct ListedFriend {
    int32_t code = 0;
    QString nickname;
    int state = 0;
};

// The listed friends, in the engine's order.
QList<ListedFriend> readListedFriends();
// Creates the friend's row in state 0, or puts an existing row, whatever its state, back to 0.
void addFriendCode(int32_t code);
// Puts each friend's row into state 3 (a deletion not yet sent).
void markFriendsDeleted(const QList<int32_t>& codes);
// The present copies of the given friends with their titles and owners' names, in the
// engine's order; with no codes, the copies of every confirmed friend, never the user's own.
QList<FilmListRow> readFriendsFilmList(const QList<int32_t>& codes);
