/*
 * Counts friend rows by their ADDED state for the two pending totals, through one helper.
 */
#include "FriendCounts.h"

#include "CatalogueDatabase.h"
#include "TransactionGuard.h"

namespace {

int countOf(const QString& sql)
{
    Catalogue& c = catalogue();
    ScopedCommit commit(c.transaction);
    CatalogueQuery& q = c.query;
    q.setSql(sql);
    q.open();
    // Firebird names an unaliased count column COUNT; a result without a row counts as 0.
    const int count = q.eof() ? 0 : q.field(QStringLiteral("COUNT")).toInt();
    q.close();
    return count;
}

} // namespace

int pendingFriendAdditions()
{
    return countOf(QStringLiteral("select COUNT (*) from FRIEND_TABLE where FRIEND_ID<>0 AND ADDED=0"));
}

int pendingFriendDeletions()
{
    return countOf(QStringLiteral("select COUNT (*) from FRIEND_TABLE where FRIEND_ID<>0 AND ADDED=3"));
}
