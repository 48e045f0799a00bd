#include "FriendFilmsOperations.h"

#include "CatalogueDatabase.h"
#include "FilmListChanges.h"
#include "TitleRows.h"
#include "TransactionGuard.h"
#include "core/CatalogueError.h"
#include "core/ReplaceableTexts.h"

#include <QHash>

#include <optional>

namespace {

// At most `units` UTF-16 units, never half a surrogate pair.
QString cutAtCharacter(const QString& text, int units)
{
    if (text.size() <= units)
        return text;
    // The text is longer than units here. With units 300, a high surrogate at index 299 would lose
    // its partner, so only 299 units are kept.
    qsizetype end = units;
    if (text[end - 1].isHighSurrogate())
        --end;
    return text.left(end);
}

QVariant dateParam(PlatformDateTime value)
{
    // 0 means no date and is written as NULL; ReadFriendsToDownload turns a NULL back into 0.
    if (value == 0)
        return QVariant(QMetaType(QMetaType::QDateTime));
    return fromPlatformDateTime(value);
}

QString textParam(const QString& text)
{
    return text.isNull() ? QString(u""_qs) : text;
}

// A title stored for a server identifier.
struct StoredTitle {
    int32_t id = 0;
    bool own = false; // one of the user's copies uses it
    TFilm values;     // as stored, with the server's identifier
    bool sent = false;
};

std::optional<StoredTitle> findTitle(CatalogueQuery& q, int32_t globalId)
{
    q.setSql(QStringLiteral("select f.ID, f.NAME_U, f.STATUS, f.ARCHIV_ID, f.ID_IN_ARCHIV, f.FILM_SEE, "
                            "f.FILM_RATING, f.FILM_REVIEW_U, f.SEND_STATUS,"));
    q.addSql(QStringLiteral(" (select first 1 1 from FILM_PROPERTIES p where p.ALL_FILMS_ID=f.ID"));
    q.addSql(QStringLiteral(
        " and coalesce(p.FRIEND_ID_LNK, 0)=0) as OWN from All_Films f where f.Unick_Global_ID=:val1"));
    q.bind(0, globalId);
    q.open();
    std::optional<StoredTitle> found;
    if (!q.eof()) {
        StoredTitle t;
        t.id = q.field(0).toInt();
        t.values.id = globalId;
        t.values.name = q.field(1).toString();
        t.values.status = static_cast<int16_t>(q.field(2).toInt());
        t.values.archiveId = q.field(3).toInt();
        t.values.numberInArchive = q.field(4).toInt();
        t.values.seen = static_cast<int16_t>(q.field(5).toInt());
        t.values.rating = static_cast<int16_t>(q.field(6).toInt());
        t.values.review = q.field(7).toString();
        t.sent = !q.field(8).isNull() && q.field(8).toInt() == 1;
        t.own = !q.field(9).isNull();
        found = t;
    }
    q.close();
    return found;
}

// The values a received title is stored with.
TFilm asStored(const TFilm& title)
{
    TFilm stored = title;
    stored.name = textParam(cutAtCharacter(title.name, kTitleChars));
    stored.review = textParam(title.review);
    return stored;
}

// Writes the server identifier as well: this is what lets findTitle find a title that createTitle
// has just made.
void updateTitle(CatalogueQuery& q, int32_t localId, const TFilm& title)
{
    q.setSql(QStringLiteral("UPDATE All_Films SET UNICK_GLOBAL_ID=:val1, NAME_U=:val2, STATUS=:val3, "
                            "ARCHIV_ID=:val4, ID_IN_ARCHIV=:val5,"));
    q.addSql(QStringLiteral(
        " FILM_SEE=:val6, FILM_RATING=:val7, FILM_REVIEW_U=:val8, SEND_STATUS=1 where Id=:val"));
    q.bind(0, title.id);
    q.bind(1, textParam(cutAtCharacter(title.name, kTitleChars)));
    q.bind(2, title.status);
    q.bind(3, title.archiveId);
    q.bind(4, title.numberInArchive);
    q.bind(5, title.seen);
    q.bind(6, title.rating);
    q.bind(7, textParam(title.review));
    q.bind(8, localId);
    q.execute();
    q.close();
}

struct StoredCopy {
    int32_t propertiesId = 0;
    int32_t owner = 0;
    TFilmProperties values; // the columns a received copy writes, but its dates
    QVariant added;
    QVariant lent;
    bool sent = false;
};

std::optional<StoredCopy> findCopy(CatalogueQuery& q, int32_t globalId)
{
    q.setSql(QStringLiteral("select PROPERTIES_ID, FRIEND_ID_LNK, STATUS, FILM_TYPE, MARKER, ACCESS_RIGHTS, "
                            "QUALITY_RATING, ADD_DATE, TAKE_DATE, DEVICE_COUNT, SEND_STATUS"));
    q.addSql(QStringLiteral(" from FILM_PROPERTIES where Unick_Global_ID=:val1"));
    q.bind(0, globalId);
    q.open();
    std::optional<StoredCopy> found;
    if (!q.eof()) {
        StoredCopy c;
        c.propertiesId = q.field(0).toInt();
        c.owner = q.field(1).toInt();
        c.values.status = static_cast<int16_t>(q.field(2).toInt());
        c.values.filmType = static_cast<int16_t>(q.field(3).toInt());
        c.values.marker = static_cast<int16_t>(q.field(4).toInt());
        c.values.accessRights = static_cast<int16_t>(q.field(5).toInt());
        c.values.quality = static_cast<int16_t>(q.field(6).toInt());
        c.added = q.field(7);
        c.lent = q.field(8);
        c.values.mediaCount = static_cast<int16_t>(q.field(9).toInt());
        c.sent = !q.field(10).isNull() && q.field(10).toInt() == 1;
        found = c;
    }
    q.close();
    return found;
}

bool sameDate(const QVariant& stored, PlatformDateTime received)
{
    if (received == 0 || stored.isNull())
        return received == 0 && stored.isNull();
    return stored.toDateTime() == fromPlatformDateTime(received);
}

// Whether writing `received` over `stored` would change nothing.
bool unchanged(const StoredCopy& stored, const TFilmProperties& received)
{
    const TFilmProperties& s = stored.values;
    return stored.sent && s.status == received.status && s.filmType == received.filmType &&
           s.marker == received.marker && s.accessRights == received.accessRights &&
           s.quality == received.quality && s.mediaCount == received.mediaCount &&
           sameDate(stored.added, received.dateAdded) && sameDate(stored.lent, received.dateLent);
}

// propertiesId is the server's identifier here and goes to UNICK_GLOBAL_ID; the title is given by
// its local ID.
void insertCopy(CatalogueQuery& q, int32_t localTitle, int32_t friendCode, const TFilmProperties& p)
{
    q.setSql(
        QStringLiteral("INSERT INTO FILM_PROPERTIES (ALL_FILMS_ID, UNICK_GLOBAL_ID, FRIEND_ID_LNK, STATUS, "
                       "FILM_TYPE, MARKER, ACCESS_RIGHTS, QUALITY_RATING, ADD_DATE, TAKE_DATE, "
                       "DEVICE_COUNT, SEND_STATUS)"));
    q.addSql(
        QStringLiteral(" VALUES(:val1,:val2,:val3,:val4,:val5,:val6,:val7,:val8,:val9,:val10,:val11,1)"));
    q.bind(0, localTitle);
    q.bind(1, p.propertiesId);
    q.bind(2, friendCode);
    q.bind(3, p.status);
    q.bind(4, p.filmType);
    q.bind(5, p.marker);
    q.bind(6, p.accessRights);
    q.bind(7, p.quality);
    q.bind(8, dateParam(p.dateAdded));
    q.bind(9, dateParam(p.dateLent));
    q.bind(10, p.mediaCount);
    q.execute();
    q.close();
}

// The copy keeps its title, owner and server identifier; only the facts about it change.
void updateCopy(CatalogueQuery& q, int32_t propertiesId, const TFilmProperties& p)
{
    q.setSql(QStringLiteral("update FILM_PROPERTIES SET STATUS=:val1, FILM_TYPE=:val2, MARKER=:val3, "
                            "ACCESS_RIGHTS=:val4, QUALITY_RATING=:val5,"));
    q.addSql(QStringLiteral(" ADD_DATE=:val6, TAKE_DATE=:val7, DEVICE_COUNT=:val8, SEND_STATUS=1 where "
                            "PROPERTIES_ID=:val"));
    q.bind(0, p.status);
    q.bind(1, p.filmType);
    q.bind(2, p.marker);
    q.bind(3, p.accessRights);
    q.bind(4, p.quality);
    q.bind(5, dateParam(p.dateAdded));
    q.bind(6, dateParam(p.dateLent));
    q.bind(7, p.mediaCount);
    q.bind(8, propertiesId);
    q.execute();
    q.close();
}

} // namespace

QList<FriendToDownload> ReadFriendsToDownload()
{
    Catalogue& c = catalogue();
    CatalogueQuery& q = c.query;
    ScopedCommit commit(c.transaction);
    q.setSql(QStringLiteral("select FRIEND_ID, LAST_ID, UPDATE_DATE from Friend_Table where FRIEND_ID<>0 AND "
                            "Added=2"));
    // A friend with LAST_ID 40 sorts as 0, one with 0 or NULL as 1, so an unfinished download goes
    // first even when its date is later.
    q.addSql(QStringLiteral(" Order by case when Last_ID>0 then 0 else 1 end, UPDATE_DATE, FRIEND_ID"));
    q.open();
    QList<FriendToDownload> friends;
    while (!q.eof()) {
        FriendToDownload f;
        f.code = q.field(0).toInt();
        f.lastId = std::max(0, q.field(1).toInt());
        const QVariant date = q.field(2);
        f.updateDate = date.isNull() ? 0.0 : toPlatformDateTime(date.toDateTime());
        friends.append(f);
        q.next();
    }
    q.close();
    commit.commit();
    return friends;
}

void ApplyFriendPart(int32_t friendCode, const ReceivedFriendPart& part)
{
    noteFilmListChange();
    Catalogue& c = catalogue();
    CatalogueQuery& q = c.query;
    ScopedRollback transaction(c.transaction);

    QHash<int32_t, int32_t> localTitle; // server identifier -> ID
    localTitle.reserve(part.titles.size());
    for (const TFilm& title : part.titles) {
        if (title.id <= 0)
            continue;
        const std::optional<StoredTitle> stored = findTitle(q, title.id);
        if (!stored) {
            const int32_t id = createTitle(q, cutAtCharacter(title.name, kTitleChars));
            localTitle.insert(title.id, id);
            updateTitle(q, id, title);
            continue;
        }
        localTitle.insert(title.id, stored->id);
        // A title the user's own copies show keeps what the user gave it. A row left as it
        // was is not written: each page written costs a write at the commit.
        if (!stored->own && !(stored->sent && stored->values == asStored(title)))
            updateTitle(q, stored->id, title);
    }

    for (const TFilmProperties& copy : part.copies) {
        if (copy.propertiesId <= 0)
            continue;
        const std::optional<StoredCopy> stored = findCopy(q, copy.propertiesId);
        if (!stored) {
            const auto title = localTitle.constFind(copy.titleId);
            if (title != localTitle.constEnd())
                insertCopy(q, *title, friendCode, copy);
        } else if (stored->owner != 0 && !unchanged(*stored, copy)) {
            updateCopy(q, stored->propertiesId, copy);
        }
    }

    q.setSql(
        QStringLiteral("Update Friend_Table SET UPDATE_DATE=:val1, Last_ID=:val2 where FRIEND_ID=:val3"));
    q.bind(0, dateParam(part.updateDate));
    q.bind(1, std::max(0, part.lastId));
    q.bind(2, friendCode);
    q.execute();
    q.close();
    transaction.commit();
}
