#include "FilmList.h"

#include "CatalogueDatabase.h"
#include "TransactionGuard.h"

namespace {

enum Column {
    cPropertiesId,
    cTitleId,
    cOwner,
    cName,
    cFilmType,
    cQuality,
    cMediaCount,
    cRating,
    cAccess,
    cMarker,
    cSeen,
    cAddDate,
    cBorrower,
    cTakeDate,
    cFolder,
};

} // namespace

QList<FilmListRow> readFilmList(int32_t owner, int32_t folderId)
{
    Catalogue& c = catalogue();
    ScopedCommit commit(c.transaction);
    CatalogueQuery& q = c.query;
    // Only the columns a grid shows: the review would double the read.
    q.setSql(
        QStringLiteral("select p.PROPERTIES_ID, p.ALL_FILMS_ID, p.FRIEND_ID_LNK, f.NAME_U, p.FILM_TYPE, "
                       "p.QUALITY_RATING, "
                       "p.DEVICE_COUNT, f.FILM_RATING, p.ACCESS_RIGHTS, p.MARKER, f.FILM_SEE, p.ADD_DATE, "
                       "p.TAKE_FRIEND_NAME_U, p.TAKE_DATE, p.FOLDER_BASE_ID"));
    q.addSql(QStringLiteral("from FILM_PROPERTIES p, All_Films f where p.STATUS=0 AND p.All_Films_Id=f.ID "
                            "AND p.FRIEND_ID_LNK=:val1"));
    q.bind(0, owner);
    if (folderId != 0) {
        q.addSql(QStringLiteral("AND p.FOLDER_BASE_ID=:val2"));
        q.bind(1, folderId);
    }
    q.open();
    QList<FilmListRow> rows;
    while (!q.eof()) {
        FilmListRow& r = rows.emplace_back();
        r.propertiesId = q.field(cPropertiesId).toInt();
        r.titleId = q.field(cTitleId).toInt();
        r.owner = q.field(cOwner).toInt();
        r.name = q.field(cName).toString();
        r.filmType = static_cast<int16_t>(q.field(cFilmType).toInt());
        r.quality = static_cast<int16_t>(q.field(cQuality).toInt());
        r.mediaCount = static_cast<int16_t>(q.field(cMediaCount).toInt());
        r.rating = static_cast<int16_t>(q.field(cRating).toInt());
        r.accessRights = static_cast<int16_t>(q.field(cAccess).toInt());
        r.marker = static_cast<int16_t>(q.field(cMarker).toInt());
        r.seen = static_cast<int16_t>(q.field(cSeen).toInt());
        r.dateAdded = toPlatformDateTime(q.field(cAddDate).toDateTime());
        r.borrowerName = q.field(cBorrower).toString();
        const QVariant taken = q.field(cTakeDate);
        r.lent = !taken.isNull();
        r.dateLent = r.lent ? toPlatformDateTime(taken.toDateTime()) : 0;
        r.folderId = q.field(cFolder).toInt();
        q.next();
    }
    q.close();
    return rows;
}
