#include "FilmList.h"

#include "CatalogueDatabase.h"
#include "NativeCursor.h"
#include "TransactionGuard.h"
#include "core/CatalogueError.h"

#include <QStringList>

#include <algorithm>
#include <iterator>
#include <memory>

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

using Kind = NativeCursor::Kind;
constexpr Kind kColumnKinds[] = {
    Kind::Integer, Kind::Integer, Kind::Integer,  Kind::Text,    Kind::Integer, Kind::Integer,
    Kind::Integer, Kind::Integer, Kind::Integer,  Kind::Integer, Kind::Integer, Kind::DateTime,
    Kind::Integer, Kind::Text,    Kind::DateTime, Kind::Integer,
};
static_assert(std::size(kColumnKinds) == cFolder + 1);

// Fills a row from any reader with the cursor's accessors.
template <typename Reader> void readRow(const Reader& in, FilmListRow& r)
{
    r.propertiesId = in.integer(cPropertiesId);
    r.titleId = in.integer(cTitleId);
    r.owner = in.integer(cOwner);
    r.name = in.text(cName);
    r.filmType = static_cast<int16_t>(in.integer(cFilmType));
    r.quality = static_cast<int16_t>(in.integer(cQuality));
    r.mediaCount = static_cast<int16_t>(in.integer(cMediaCount));
    r.rating = static_cast<int16_t>(in.integer(cRating));
    r.accessRights = static_cast<int16_t>(in.integer(cAccess));
    r.marker = static_cast<int16_t>(in.integer(cMarker));
    r.seen = static_cast<int16_t>(in.integer(cSeen));
    r.dateAdded = in.dateTime(cAddDate);
    r.borrowerId = in.integer(cBorrowerId);
    r.borrowerName = in.text(cBorrower);
    r.dateLent = in.dateTime(cTakeDate);
    r.folderId = in.integer(cFolder);
}

// The same accessors over the query's values; NULL reads as 0 or empty.
struct QueryRow {
    const CatalogueQuery& q;
    qint32 integer(int column) const { return q.field(column).toInt(); }
    QString text(int column) const { return q.field(column).toString(); }
    PlatformDateTime dateTime(int column) const { return toPlatformDateTime(q.field(column).toDateTime()); }
};

void readThroughQuery(CatalogueQuery& q, QList<FilmListRow>& rows)
{
    for (q.next(); !q.eof(); q.next())
        readRow(QueryRow{q}, rows.emplace_back());
}

// The statement of a film list read, its parameters bound; more conditions may follow.
void selectFilmList(CatalogueQuery& q, int32_t owner, int32_t folderId)
{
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
}

} // namespace

QList<FilmListRow> readFilmList(int32_t owner, int32_t folderId)
{
    return readFilmList(owner, folderId, FilmListReader::Fastest);
}

QList<FilmListRow> readFilmList(int32_t owner, int32_t folderId, FilmListReader reader)
{
    Catalogue& c = catalogue();
    ScopedCommit commit(c.transaction);
    CatalogueQuery& q = c.query;
    // Only the columns a grid shows: the review would double the read.
    selectFilmList(q, owner, folderId);
    q.openUnfetched();
    QList<FilmListRow> rows;
    std::unique_ptr<NativeCursor> cursor;
    if (reader != FilmListReader::Query) {
        QString refusal;
        cursor = NativeCursor::open(q, kColumnKinds, &refusal);
        if (!cursor && reader == FilmListReader::Engine)
            throw CatalogueError(
                QStringLiteral("The film list cannot be read from the engine: %1.").arg(refusal));
        if (!cursor) {
            // Slower, never wrong: say so once, for whoever wonders why.
            static bool told = false;
            if (!told)
                qWarning("The film list is read through the SQL driver: %s", qUtf8Printable(refusal));
            told = true;
        }
    }
    if (cursor) {
        while (cursor->next())
            readRow(*cursor, rows.emplace_back());
        cursor.reset();
    } else {
        readThroughQuery(q, rows);
    }
    q.close();
    return rows;
}

QList<FilmListRow> readFilmListCopies(int32_t owner, int32_t folderId,
                                      const std::vector<int32_t>& propertiesIds)
{
    // Keys by the few hundred: a statement's text stays short.
    constexpr size_t kKeysPerRead = 200;
    Catalogue& c = catalogue();
    ScopedCommit commit(c.transaction);
    CatalogueQuery& q = c.query;
    QList<FilmListRow> rows;
    for (size_t from = 0; from < propertiesIds.size(); from += kKeysPerRead) {
        QStringList keys;
        for (size_t i = from; i < std::min(propertiesIds.size(), from + kKeysPerRead); ++i)
            keys << QString::number(propertiesIds[i]);
        selectFilmList(q, owner, folderId);
        q.addSql(QStringLiteral("AND p.PROPERTIES_ID in (%1)").arg(keys.join(QLatin1Char(','))));
        q.openUnfetched();
        readThroughQuery(q, rows);
        q.close();
    }
    return rows;
}
