#pragma once

#include <QList>
#include <QPixmap>

// The friends list's pictures, by fixed index: add, delete, unconfirmed friend, all friends,
// confirmed friend.
namespace FriendPictures {
enum : int { Add = 0, Delete = 1, Unconfirmed = 2, AllFriends = 3, Confirmed = 4 };
const QList<QPixmap>& images();
} // namespace FriendPictures
