#pragma once

#include "core/Records.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// The catalogue side of the friendship states (FRIEND_TABLE.ADDED). None of these touches the
// user's own row (FRIEND_ID 0). Each runs in the shared transaction and commits also when an
// error passes.

namespace FriendState {
inline constexpr int16_t kAdditionPending = 0;
inline constexpr int16_t kAdditionSent = 1;
inline constexpr int16_t kConfirmed = 2;
inline constexpr int16_t kDeletionPending = 3;
inline constexpr int16_t kDeleted = 4;
inline constexpr int16_t kRequested = 5;
} // namespace FriendState

// The codes of the friends in `state`, in the order the catalogue returns them.
QList<int32_t> ReadFriendCodesInState(int16_t state);
// Sets `to` on the friend's row only while it is still in `from`; true when it moved. A friend
// moved to state 4 loses the films received from them (removeFriendFilms) in the same step.
bool MoveFriendState(int32_t code, int16_t from, int16_t to);
std::optional<int16_t> ReadFriendState(int32_t code);
// Applies one entry of the server's contact list whose status stands for `mappedState`: a code
// not in the table is inserted with it; a row with an unsent change of the user's own (0 or
// 3), or an entry standing for 0, gets only the nickname; any other row gets both. A code of 0
// or less is left alone. An entry that sets state 4 takes the friend's films out with it.
void ApplyContactEntry(int32_t code, const QString& nickName, int16_t mappedState);
// The friendship requests (state 5) that wait for the user's answer.
QList<TFriend> ReadFriendRequests();
