#include "FriendFilmsRemoval.h"

#include "CatalogueDatabase.h"
#include "FilmListChanges.h"

#include <QList>

void removeFriendFilms(int32_t friendCode)
{
    noteFilmListChange();
    // 0 is the user's own row.
    if (friendCode <= 0)
        return;
    CatalogueQuery& q = catalogue().query;
    q.setSql(QStringLiteral("select distinct ALL_FILMS_ID from FILM_PROPERTIES where FRIEND_ID_LNK=:val1 "
                            "and ALL_FILMS_ID is not null"));
    q.bind(0, friendCode);
    q.open();
    QList<int32_t> titles;
    while (!q.eof()) {
        titles.append(q.field(0).toInt());
        q.next();
    }
    q.close();

    q.setSql(QStringLiteral("delete from FILM_PROPERTIES where FRIEND_ID_LNK=:val1"));
    q.bind(0, friendCode);
    q.execute();
    q.close();

    // Both lookups go through the keys' indexes: the title's primary key and the copies'
    // reference to their title.
    for (const int32_t title : titles) {
        q.setSql(QStringLiteral("delete from ALL_FILMS f where f.ID=:val1 and not exists "
                                "(select 1 from FILM_PROPERTIES p where p.ALL_FILMS_ID=f.ID)"));
        q.bind(0, title);
        q.execute();
        q.close();
    }

    q.setSql(QStringLiteral("update FRIEND_TABLE set LAST_ID=0, UPDATE_DATE=null where FRIEND_ID=:val1"));
    q.bind(0, friendCode);
    q.execute();
    q.close();
}

bool hasFriendFilms(int32_t friendCode)
{
    CatalogueQuery& q = catalogue().query;
    q.setSql(QStringLiteral("select first 1 1 from FILM_PROPERTIES where FRIEND_ID_LNK=:val1"));
    q.bind(0, friendCode);
    q.open();
    const bool found = !q.eof();
    q.close();
    return found;
}
