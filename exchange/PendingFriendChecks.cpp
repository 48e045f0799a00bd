#include "PendingFriendChecks.h"

#include "TMessagesDispatcher.h"
#include "store/FriendCounts.h"

void CheckAdedAndNotSend(TMessagesDispatcher& dispatcher) noexcept
{
    dispatcher.runLogged(QStringLiteral("TMainForm.CheckAdedAndNotSend"), [&] {
        // The larger number wins: 2 pending and 3 rows give 3, not 5.
        dispatcher.raiseTo(TMessagesDispatcher::kAddFriend, pendingFriendAdditions());
    });
}

void CheckDeltedAndNotSend(TMessagesDispatcher& dispatcher) noexcept
{
    dispatcher.runLogged(QStringLiteral("TMainForm.CheckDeltedAndNotSend"), [&] {
        dispatcher.raiseTo(TMessagesDispatcher::kDeleteFriend, pendingFriendDeletions());
    });
}
