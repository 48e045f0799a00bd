#include "TAddonToContactList.h"

#include "TMessagesDispatcher.h"
#include "store/ContactListOperations.h"

// The braced values are matched by position: the state to collect comes before the state set on
// acceptance.
TAddonToContactList::TAddonToContactList(TMessagesDispatcher& dispatcher, LoginBlock login,
                                         QString serverAddress)
    : FriendChangeWorker(dispatcher,
                         {"TAddonToContactList", "GetFriendCode", "UpdateStatus",
                          TMessagesDispatcher::kAddFriend, kMessageCode, FriendState::kAdditionPending,
                          FriendState::kAdditionSent},
                         std::move(login), std::move(serverAddress))
{
}
