/*
 * Reads the ID and nickname of each friend in state 2; the user's own row, ID 0, is left out, and
 * no match gives an empty list.
 */
#include "FriendList.h"

#include "CatalogueDatabase.h"
#include "TransactionGuard.h"

QList<TFriend> readConfirmedFriends()
{
    Catalogue& c = catalogue();
    ScopedCommit commit(c.transaction);
    CatalogueQuery& q = c.query;
    q.setSql(QStringLiteral("select * from Friend_Table where FRIEND_ID<>0 AND Added=2"));
    q.open();
    QList<TFriend> friends;
    while (!q.eof()) {
        friends.append(
            {q.field(QStringLiteral("FRIEND_ID")).toInt(), q.field(QStringLiteral("NICNAME_U")).toString()});
        q.next();
    }
    q.close();
    commit.commit();
    return friends;
}
