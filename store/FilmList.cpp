#include "FilmList.h"

#include "CatalogueDatabase.h"
#include "NativeCursor.h"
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
    cBorrowerId,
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
    q.setSql(QStringLiteral(
        "select p.PROPERTIES_ID, p.ALL_FILMS_ID, p.FRIEND_ID_LNK, f.NAME_U, p.FILM_TYPE, p.QUALITY_RATING, "
        "p.DEVICE_COUNT, f.FILM_RATING, p.ACCESS_RIGHTS, p.MARKER, f.FILM_SEE, p.ADD_DATE, "
        "p.TAKE_FRIEND_ID, p.TAKE_FRIEND_NAME_U, p.TAKE_DATE, p.FOLDER_BASE_ID"));
    q.addSql(QStringLiteral("from FILM_PROPERTIES p, All_Films f where p.STATUS=0 AND p.All_Films_Id=f.ID "
                            "AND p.FRIEND_ID_LNK=:val1"));
    q.bind(0, owner);
    if (folderId != 0) {
        q.addSql(QStringLiteral("AND p.FOLDER_BASE_ID=:val2"));
        q.bind(1, folderId);
    }
    q.openUnfetched();
    QList<FilmListRow> rows;
    {
        NativeCursor cursor(q);
        while (cursor.next()) {
            FilmListRow& r = rows.emplace_back();
            r.propertiesId = cursor.integer(cPropertiesId);
            r.titleId = cursor.integer(cTitleId);
            r.owner = cursor.integer(cOwner);
            r.name = cursor.text(cName);
            r.filmType = static_cast<int16_t>(cursor.integer(cFilmType));
            r.quality = static_cast<int16_t>(cursor.integer(cQuality));
            r.mediaCount = static_cast<int16_t>(cursor.integer(cMediaCount));
            r.rating = static_cast<int16_t>(cursor.integer(cRating));
            r.accessRights = static_cast<int16_t>(cursor.integer(cAccess));
            r.marker = static_cast<int16_t>(cursor.integer(cMarker));
            r.seen = static_cast<int16_t>(cursor.integer(cSeen));
            r.dateAdded = cursor.dateTime(cAddDate);
            r.borrowerId = cursor.integer(cBorrowerId);
            r.borrowerName = cursor.text(cBorrower);
            r.dateLent = cursor.dateTime(cTakeDate);
            r.folderId = cursor.integer(cFolder);
        }
    }
    q.close();
    return rows;
}
