/*
 * Configures FriendChangeWorker for additions; collecting, sending and applying are left to the
 * base class.
 */
#include "TAddonToContactList.h"

#include "ContactListOperations.h"
#include "TMessagesDispatcher.h"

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
