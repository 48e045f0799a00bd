#include "TDeleteFriend.h"

#include "TMessagesDispatcher.h"
#include "store/ContactListOperations.h"

// The pending state must precede the deleted one, as the values go by position.
TDeleteFriend::TDeleteFriend(TMessagesDispatcher& dispatcher, LoginBlock login, QString serverAddress)
    : FriendChangeWorker(dispatcher,
                         {"TDeleteFriend", "GetDeleteFriendCode", "UpdateDeleteStatus",
                          TMessagesDispatcher::kDeleteFriend, kMessageCode, FriendState::kDeletionPending,
                          FriendState::kDeleted},
                         std::move(login), std::move(serverAddress))
{
}
