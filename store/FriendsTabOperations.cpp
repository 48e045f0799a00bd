#include "FriendsTabOperations.h"

#include "CatalogueDatabase.h"
#include "ContactListOperations.h"
#include "FilmListChanges.h"
#include "TransactionGuard.h"

#include <QHash>
#include <QSet>

QList<ListedFriend> readListedFriends()
{
    Catalogue& c = catalogue();
    ScopedCommit commit(c.transaction);
    CatalogueQuery& q = c.query;
    q.setSql(QStringLiteral("select FRIEND_ID, NICNAME_U, ADDED from FRIEND_TABLE where FRIEND_ID<>0"));
    q.open();
    QList<ListedFriend> friends;
    while (!q.eof()) {
        const int state = q.field(2).toInt();
        // A NULL state reads as 0 and is listed; a test for ADDED<3 in the SQL would drop it.
        if (state < 3)
            friends.append({q.field(0).toInt(), q.field(1).toString(), state});
        q.next();
    }
    q.close();
    commit.commit();
    return friends;
}

void addFriendCode(int32_t code)
{
    noteFilmListChange();
    Catalogue& c = catalogue();
    ScopedCommit commit(c.transaction);
    CatalogueQuery& q = c.query;
    q.setSql(QStringLiteral("select FRIEND_ID from FRIEND_TABLE where FRIEND_ID=:Val1"));
    q.bind(0, code);
    q.open();
    const bool exists = !q.eof();
    q.close();
    q.setSql(exists ? QStringLiteral("UPDATE FRIEND_TABLE SET Added=0 where FRIEND_ID=:Val1")
                    : QStringLiteral("INSERT INTO FRIEND_TABLE (FRIEND_ID) VALUES (:Val1)"));
    q.bind(0, code);
    q.execute();
    commit.commit();
}

void markFriendsDeleted(const QList<int32_t>& codes)
{
    noteFilmListChange();
    Catalogue& c = catalogue();
    ScopedCommit commit(c.transaction);
    CatalogueQuery& q = c.query;
    for (const int32_t code : codes) {
        q.setSql(QStringLiteral("UPDATE FRIEND_TABLE SET ADDED=3 where FRIEND_ID=:val1"));
        q.bind(0, code);
        q.execute();
    }
    commit.commit();
}

QList<FilmListRow> readFriendsFilmList(const QList<int32_t>& codes)
{
    Catalogue& c = catalogue();
    ScopedCommit commit(c.transaction);
    CatalogueQuery& q = c.query;
    // The owners' names, read once: each row shares its owner's.
    q.setSql(QStringLiteral("select FRIEND_ID, NICNAME_U, ADDED from FRIEND_TABLE where FRIEND_ID<>0"));
    q.open();
    QHash<int32_t, QString> ownerNames;
    QSet<int32_t> wanted(codes.begin(), codes.end());
    const bool confirmedOnly = wanted.isEmpty(); // every friend's films: the confirmed friends' ones
    while (!q.eof()) {
        const int32_t code = q.field(0).toInt();
        const QString nick = q.field(1).toString();
        ownerNames.insert(code, nick.isEmpty() ? QString::number(code) : nick);
        if (confirmedOnly && q.field(2).toInt() == FriendState::kConfirmed)
            wanted.insert(code);
        q.next();
    }
    q.close();

    q.setSql(QStringLiteral(
        "select p.PROPERTIES_ID, p.ALL_FILMS_ID, p.FRIEND_ID_LNK, f.NAME_U, p.FILM_TYPE, p.QUALITY_RATING, "
        "p.DEVICE_COUNT, f.FILM_RATING, p.MARKER, f.FILM_SEE, p.ADD_DATE"));
    q.addSql(QStringLiteral("from FILM_PROPERTIES p, All_Films f where p.STATUS=0 AND p.All_Films_Id=f.ID "
                            "AND p.FRIEND_ID_LNK>=1"));
    q.open();
    QList<FilmListRow> rows;
    while (!q.eof()) {
        const int32_t owner = q.field(2).toInt();
        if (wanted.contains(owner)) {
            FilmListRow& r = rows.emplace_back();
            r.propertiesId = q.field(0).toInt();
            r.titleId = q.field(1).toInt();
            r.owner = owner;
            r.ownerName = ownerNames.value(owner);
            r.name = q.field(3).toString();
            r.filmType = static_cast<int16_t>(q.field(4).toInt());
            r.quality = static_cast<int16_t>(q.field(5).toInt());
            r.mediaCount = static_cast<int16_t>(q.field(6).toInt());
            r.rating = static_cast<int16_t>(q.field(7).toInt());
            r.marker = static_cast<int16_t>(q.field(8).toInt());
            r.seen = static_cast<int16_t>(q.field(9).toInt());
            r.dateAdded = toPlatformDateTime(q.field(10).toDateTime());
        }
        q.next();
    }
    q.close();
    commit.commit();
    return rows;
}
