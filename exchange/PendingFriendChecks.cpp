#include "PendingFriendChecks.h"

#include "CatalogueDatabase.h"
#include "TMessagesDispatcher.h"
#include "TransactionGuard.h"

namespace {

void raiseByCount(TMessagesDispatcher& dispatcher, const QString& sql, int kind)
{
    Catalogue& c = catalogue();
    ScopedCommit commit(c.transaction);
    CatalogueQuery& q = c.query;
    q.setSql(sql);
    q.open();
    if (!q.eof()) {
        const int count = q.field(QStringLiteral("COUNT")).toInt();
        if (count > 0)
            dispatcher.raise(kind, count);
    }
    q.close();
}

} // namespace

void CheckAdedAndNotSend(TMessagesDispatcher& dispatcher)
{
    raiseByCount(dispatcher,
                 QStringLiteral("select COUNT (*) from FRIEND_TABLE where FRIEND_ID<>0 AND ADDED=0"),
                 TMessagesDispatcher::kAddFriend);
}

void CheckDeltedAndNotSend(TMessagesDispatcher& dispatcher)
{
    raiseByCount(dispatcher,
                 QStringLiteral("select COUNT (*) from FRIEND_TABLE where FRIEND_ID<>0 AND ADDED=3"),
                 TMessagesDispatcher::kDeleteFriend);
}
