/*
 * Writes single friend and archive rows through the shared query, each under a ScopedCommit on the
 * shared transaction; CreateNewBase seeds a new file with both.
 */
#include "CatalogueSeeds.h"

#include "CatalogueDatabase.h"
#include "TransactionGuard.h"

bool SaveFriend(int32_t code, const QString& nickName)
{
    Catalogue& c = catalogue();
    ScopedCommit commit(c.transaction);
    CatalogueQuery& q = c.query;
    q.setSql(QStringLiteral("Select * from Friend_Table Where FRIEND_ID=:Val1"));
    q.bind(0, code);
    q.open();
    const bool exists = !q.eof();
    q.close();
    // The select decides between insert and update, so a code already stored is renamed instead of
    // inserted twice.
    if (!exists) {
        q.setSql(QStringLiteral("Insert into Friend_Table(FRIEND_ID,NICNAME_U) VALUES(:Val1,:Val2)"));
        q.bind(0, code);
        q.bind(1, nickName);
    } else {
        q.setSql(QStringLiteral("update Friend_Table set NICNAME_U=:Val1 where FRIEND_ID=:Val2"));
        // Binding is by position, so the nick name goes first here, the reverse of the insert.
        q.bind(0, nickName);
        q.bind(1, code);
    }
    q.execute();
    q.close();
    commit.commit();
    return true;
}

void InsertArchive(int32_t id, const QString& name, const QString& url)
{
    Catalogue& c = catalogue();
    ScopedCommit commit(c.transaction);
    CatalogueQuery& q = c.query;
    q.setSql(QStringLiteral(
        "Insert into ARCHIV_BASE(ARCHIV_ID,ARCHIV_NAME_U,ARCHIV_URL) VALUES(:Val1,:Val2,:Val3)"));
    q.bind(0, id);
    q.bind(1, name);
    q.bind(2, url);
    q.execute();
    q.close();
    commit.commit();
}
