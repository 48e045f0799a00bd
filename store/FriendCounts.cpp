#include "FriendCounts.h"

#include "CatalogueDatabase.h"
#include "TransactionGuard.h"

namespace {

// A count as the last read found it: it holds while nothing is written to that file.
struct Counted {
    QString file;
    quint64 writeSerial = 0;
    int count = 0;
    bool known = false;
};

int countOf(const QString& sql, Counted& last)
{
    Catalogue& c = catalogue();
    if (last.known && last.file == c.currentFile && last.writeSerial == c.writeSerial())
        return last.count;
    const quint64 serial = c.writeSerial();
    ScopedCommit commit(c.transaction);
    CatalogueQuery& q = c.query;
    q.setSql(sql);
    q.open();
    const int count = q.eof() ? 0 : q.field(QStringLiteral("COUNT")).toInt();
    q.close();
    last = {c.currentFile, serial, count, true};
    return count;
}

} // namespace

int pendingFriendAdditions()
{
    static Counted last;
    return countOf(QStringLiteral("select COUNT (*) from FRIEND_TABLE where FRIEND_ID<>0 AND ADDED=0"), last);
}

int pendingFriendDeletions()
{
    static Counted last;
    return countOf(QStringLiteral("select COUNT (*) from FRIEND_TABLE where FRIEND_ID<>0 AND ADDED=3"), last);
}
