#include "CopyTitles.h"

#include "CatalogueDatabase.h"
#include "TransactionGuard.h"

QHash<int32_t, int32_t> readCopyTitles()
{
    QHash<int32_t, int32_t> titles;
    Catalogue& c = catalogue();
    CatalogueQuery& q = c.query;
    ScopedCommit commit(c.transaction);
    q.setSql(QStringLiteral("select PROPERTIES_ID, ALL_FILMS_ID from FILM_PROPERTIES "
                            "where STATUS=0 AND FRIEND_ID_LNK=0"));
    q.open();
    while (!q.eof()) {
        titles.insert(q.field(0).toInt(), q.field(1).toInt());
        q.next();
    }
    q.close();
    commit.commit();
    return titles;
}
